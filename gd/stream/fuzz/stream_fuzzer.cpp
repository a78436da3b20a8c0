// Feeds arbitrary bytes to every reader of command streams: the record walk,
// the dump, the page planes and the preview, with the limits `ktr dump` and
// `ktr preview` use (the readers' defaults). None may read outside the
// input, loop for ever or take unbounded memory. Empty input is tried with
// a null pointer, as a caller with nothing to read may pass.
//
// The seeds in corpus/ are real jobs of `ktr print -o` (a 64 x 64 sample
// label on paper 306, in both band layouts, 1-bit and through the test
// engine, black and colour, 600 and 1200 dpi) and one of them wrapped as a
// form file with a counter block after its raster record.
// bomb-wide-page.prn is a 94-byte job whose page is 65472 dots wide with a
// skip of 16000 lines, once 1 GB of planes; it is refused at its page set-up.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "gd/stream/page_planes.h"
#include "gd/stream/page_preview.h"
#include "gd/stream/stream_dump.h"
#include "gd/stream/stream_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ktr::stream;
    const std::span<const std::uint8_t> bytes(size == 0 ? nullptr : data, size);

    Reader reader(bytes);
    Record record;
    std::size_t last = 0;
    while (reader.Next(record) == Reader::Step::Record) {
        // Records follow each other and stay inside the input.
        if (record.offset < last || record.End() > size) __builtin_trap();
        last = record.End();
    }

    Error error;
    std::size_t lines = 0;
    DumpStream(
        bytes, [&](const std::string&) { ++lines; }, error);

    ReadPages(
        bytes,
        [](PageBitmaps& page) {
            ktr::port::Image image;
            std::string why;
            RenderPreview(page, image, why);
            return true;
        },
        error);
    return 0;
}
