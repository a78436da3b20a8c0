// Feeds arbitrary bytes to the readers of form files: the validity walk,
// the information text of the first page set-up, and the first-page
// preview. None may read outside the input, loop for ever or take
// unbounded memory.
//
// The seeds in form_corpus/ are forms registered with `ktr form register`
// (a 64 x 64 sample label on paper 306: black and colour, 1-bit and through
// the engine, one and two pages).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "gd/stream/form_information.h"
#include "gd/stream/form_preview.h"
#include "gd/stream/form_walk.h"

namespace {
constexpr std::size_t kMaxPageBytes = std::size_t{2} << 20;
constexpr std::uint64_t kMaxPreviewPixels = std::uint64_t{1} << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ktr::stream;
    const std::span<const std::uint8_t> bytes(data, size);

    const FormWalk walk = WalkFormFile(bytes);
    if (walk.valid && !walk.error.message.empty()) __builtin_trap();
    if (!walk.valid && walk.error.offset > size) __builtin_trap();
    for (const StoredPage& page : walk.pages) {
        if (page.offset >= size) __builtin_trap();
    }
    if (walk.firstPage) {
        const std::u16string text = FormInformationText(*walk.firstPage, size % 2 == 0, [](std::uint32_t id) {
            return id == kTextMillimetres ? std::u16string(u"%.1f mm\r\n") : std::u16string(u"x");
        });
        if (text.empty()) __builtin_trap();
    }

    // Pictures of large pages take long to fill and say nothing new.
    if (walk.firstPage &&
        std::uint64_t{walk.firstPage->ImageWidth()} * walk.firstPage->printedLength > kMaxPreviewPixels) {
        return 0;
    }
    const FormPreview preview = RenderFormPreview(bytes, kMaxPageBytes);
    if (preview.rendered &&
        preview.image.pixels.size() != std::size_t{preview.image.width} * preview.image.height * 3) {
        __builtin_trap();
    }
    return 0;
}
