// The framing of the printer's replies as the port library reads them off
// the wire: any bytes are taken as whole replies, an unfinished one, or no
// reply, and a data block found lies inside the replies taken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "outside/printer/printer_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ktr::printer;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto complete = CompleteReplyBytes(bytes);
    if (!complete) return 0;
    if (*complete > size) std::abort();
    const auto done = bytes.first(*complete);
    for (int request = 0; request < 256; request += 7) {
        const auto block = FindDataBlock(done, static_cast<std::uint8_t>(request));
        if (block && (block->data() < done.data() || block->data() + block->size() > done.data() + done.size())) {
            std::abort();
        }
    }
    if (const auto at = FindTag(done, "STA:"); at && *at + 4 > done.size()) std::abort();
    return 0;
}
