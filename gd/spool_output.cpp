#include "gd/spool_output.h"

#include <algorithm>
#include <limits>

namespace ktr::gd {

bool WriteAll(port::PrinterHandle printer, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto chunk =
            static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), std::numeric_limits<std::uint32_t>::max()));
        std::uint32_t written = 0;
        // A write that accepts nothing would loop for ever: treat it as failed.
        if (!port::WriteDocument(printer, bytes.data(), chunk, &written) || written == 0) return false;
        bytes = bytes.subspan(std::min<std::size_t>(written, bytes.size()));
    }
    return true;
}

} // namespace ktr::gd
