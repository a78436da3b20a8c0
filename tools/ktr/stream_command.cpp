// ktr dump and ktr preview: reading a printer command stream (a job's
// output or a form file) back.
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "gd/stream/label_preview.h"
#include "gd/stream/page_planes.h"
#include "gd/stream/page_preview.h"
#include "gd/stream/stream_dump.h"
#include "platform/image_codec.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"

namespace ktr::tool {

namespace {

// Streams above this size are not read.
constexpr std::uintmax_t kMaxStreamBytes = std::uintmax_t{2} << 30;

// Loads the whole file into out, or returns false with a complete message in error that already
// names the path. On failure out may have been resized, so callers must not use it.
bool ReadStream(const std::string& path, std::vector<std::uint8_t>& out, std::string& error) {
    std::error_code ec;
    // Asked first because on some platforms a folder opens like a file and fails only later, with
    // a less helpful message. The error_code form does not throw when the path is missing; the
    // open below reports that.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + " is a folder, not a printer command stream";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    // tellg gives -1 when the position cannot be found, as for a pipe, so such input is refused as
    // unreadable. A file of exactly the maximum size is still accepted.
    const auto size = static_cast<std::streamoff>(in.tellg());
    if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxStreamBytes) {
        error = "cannot read " + path + (size < 0 ? "" : ": too large");
        return false;
    }
    // An empty file gets its own message here, so the stream readers are not called with no bytes.
    if (size == 0) {
        error = path + " is empty: it holds no printer commands";
        return false;
    }
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

// Counts the set bits of a plane, one bit being one dot.
std::uint64_t DotsOf(const std::vector<std::uint8_t>& bits) {
    std::uint64_t dots = 0;
    for (std::uint8_t b : bits) {
        // b & (b - 1) clears the lowest set bit, so the loop runs once per dot: 0xB0 becomes 0xA0,
        // then 0x80, then 0, which makes three.
        for (; b != 0; b &= static_cast<std::uint8_t>(b - 1)) ++dots;
    }
    return dots;
}

constexpr std::string_view kDumpHelp =
    "usage: ktr dump FILE [--summary]\n"
    "\n"
    "Lists the commands of a printer command stream (a job's output or a form\n"
    "file), one line each: offset in hex, letter, decoded fields. A stream that is\n"
    "cut short (a print job without its job end) or malformed ends the list with\n"
    "an error naming the offset, and the command fails.\n"
    "\n"
    "  --summary  instead, one line per page: its size in dots, planes, raster\n"
    "             records and the dots of each plane\n";

// Either lists the commands one by one or sums up the pages. In both forms, what was decoded
// before a fault is printed first, and the fault then decides the exit code.
int Dump(Arguments args) {
    static constexpr OptionSpec options[] = {{"summary", false}};
    int code = 0;
    const auto parsed = ParseCommandLine("dump", kDumpHelp, args, options, 1, 1, code);
    if (!parsed) return code;
    const std::string path(parsed->positional[0]);
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadStream(path, bytes, error)) return Failure("dump", error);
    stream::Error fault;
    if (!parsed->Has("summary")) {
        const bool ok = stream::DumpStream(
            bytes, [](const std::string& line) { std::cout << line << "\n"; }, fault);
        // The listing is flushed before a failure is reported, so the error comes after the last
        // listed command when both outputs share a terminal.
        std::cout.flush();
        return ok ? kExitOk : Failure("dump", path + ": " + fault.Text());
    }
    std::size_t pages = 0;
    // The callback gets one page at a time and returns true to go on to the next. page is used
    // only inside it; what outlasts the call is the count in pages.
    const bool ok = stream::ReadPages(
        bytes,
        [&](stream::PageBitmaps& page) {
            ++pages;
            std::cout << "page " << page.number << ": " << page.setup.printedWidth << " x " << page.setup.printedLength
                      << " dots at " << page.setup.Dpi() << " dpi, " << page.lines << " lines of " << page.width
                      << " dots fed, " << page.rasterRecords << " raster records, dots";
            for (const auto& plane : page.planes) std::cout << " " << plane.letter << " " << DotsOf(plane.bits);
            std::cout << ", end value " << page.end.value << ", cut flags " << int(page.end.flags) << "\n";
            return true;
        },
        fault);
    // Printed after a fault as well, so the total then counts only the pages that were handed to
    // the callback.
    std::cout << pages << (pages == 1 ? " page, " : " pages, ") << bytes.size() << " bytes\n";
    std::cout.flush();
    return ok ? kExitOk : Failure("dump", path + ": " + fault.Text());
}

constexpr std::string_view kPreviewHelp =
    "usage: ktr preview FILE -o PAGE.png [--page N] [--dots]\n"
    "\n"
    "Draws one page of a printer command stream, one pixel per dot cell, as it\n"
    "will look on the label: each printed dot spreads to a round dot 2.4 cells\n"
    "across (the dot gain the duty tables count on: at the factory duty about\n"
    "46 % of the cells carry a dot and a solid area is solid), and overlapping\n"
    "inks mix. The picture is as wide as the printed width rounded up to the\n"
    "page's line unit and as long as the printed length. A stream cut short or\n"
    "malformed fails the command, though a whole page before the fault is still\n"
    "drawn.\n"
    "\n"
    "  -o, --output PAGE.png  the picture to write\n"
    "  --page N               the page to draw (default 1)\n"
    "  --dots                 the exact dot map instead: black where black ink\n"
    "                         falls, else the colour of the cyan, magenta and\n"
    "                         yellow combination, white where no ink falls\n";

// Three results are kept apart: found says the wanted page was drawn, error holds a drawing
// failure, and ok with fault tells whether the stream itself was whole. A page can be drawn and
// written while the command still fails.
int Preview(Arguments args) {
    static constexpr OptionSpec options[] = {{"output", true}, {"page", true}, {"dots", false}};
    int code = 0;
    const auto parsed = ParseCommandLine("preview", kPreviewHelp, args, options, 1, 1, code);
    if (!parsed) return code;
    const auto output = parsed->Value("output");
    // The picture's file is mandatory although it is given as an option, so its absence is a usage
    // error, found before the stream is read.
    if (!output || output->empty()) return UsageError("preview", "give the picture's file with -o PAGE.png");
    std::uint32_t wanted = 1;
    if (const auto page = parsed->Value("page")) {
        const auto [end, ec] = std::from_chars(page->data(), page->data() + page->size(), wanted);
        // All the text must be consumed and the number must fit: "2x" stops early, "-1" has no
        // digits for an unsigned number, 4294967296 overflows, and 0 is refused because pages
        // count from 1.
        if (ec != std::errc() || end != page->data() + page->size() || wanted == 0) {
            return UsageError("preview", "option --page needs a page number from 1");
        }
    }
    const std::string path(parsed->positional[0]);
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadStream(path, bytes, error)) return Failure("preview", error);
    stream::Error fault;
    port::Image image;
    bool found = false;
    std::uint32_t pages = 0;
    // The whole stream is read, so that one cut short is reported even when
    // the page drawn is whole.
    const bool ok = stream::ReadPages(
        bytes,
        [&](stream::PageBitmaps& page) {
            // Remembers the number of the last page seen, for the message about a page that does
            // not exist.
            pages = page.number;
            if (page.number != wanted) return true;
            found = parsed->Has("dots") ? stream::RenderPreview(page, image, error)
                                        : stream::RenderLabelPreview(page, image, error);
            if (!found) error = path + ": " + error;
            // A page that could not be drawn returns false, which asks the reader to stop; a drawn
            // one returns true, so reading continues to the stream's end.
            return found;
        },
        fault);
    // The order of these tests matters. A drawing error is the most exact cause, then a stream
    // fault that may have hidden the page, and only a whole stream proves the page absent: two
    // pages with --page 3 gives "has 2 pages, not 3".
    if (!found) {
        if (!error.empty()) return Failure("preview", error);
        if (!ok) return Failure("preview", path + ": " + fault.Text());
        return Failure("preview", path + " has " + std::to_string(pages) + (pages == 1 ? " page" : " pages") +
                                      ", not " + std::to_string(wanted));
    }
    if (!port::EncodePng(*output, image, error)) return Failure("preview", error);
    std::cout << "page " << wanted << ": " << image.width << " x " << image.height << " pixels to " << *output << "\n";
    // Tested after the picture is written, so a fault behind the drawn page gives both a PNG file
    // and a failing exit code.
    if (!ok) return Failure("preview", path + ": " + fault.Text());
    return kExitOk;
}

} // namespace

// Without the extern declaration the const objects would be visible in this source file only.
extern const Command kDumpCommand;
const Command kDumpCommand = {"dump", "list the commands of a printer command stream", kDumpHelp, Dump};
extern const Command kPreviewCommand;
const Command kPreviewCommand = {"preview", "draw a page of a command stream as a PNG picture", kPreviewHelp, Preview};

} // namespace ktr::tool
