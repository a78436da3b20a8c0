/*
 * Turns the records of a command stream into page bitmaps and hands each finished page to a
 * callback. ReadPages pulls records from the Reader and passes them to a PageBuilder, which keeps
 * the open page, the band size and the plane whose turn it is. A page needs its set-up first, then
 * a band format, then raster and skip records, then a page end. Growth is checked against the line
 * and memory limits before a plane is enlarged, and the first failure ends the reading.
 */
#include "gd/stream/page_planes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gd/stream/raster_decode.h"
#include "outside/di/zrt45di.h"

namespace ktr::stream {

// Letters are case-sensitive, so 'c' and 'C' are different planes; if a letter occurs twice, the
// first plane is returned.
int PageBitmaps::PlaneIndex(char letter) const {
    for (std::size_t i = 0; i < planes.size(); ++i) {
        if (planes[i].letter == letter) return static_cast<int>(i);
    }
    return -1;
}

namespace {

// Lays the records of one stream in order. A handler that returns false has set error_, except
// when the callback asked to stop, which sets stopped_ instead. The callback, error and options
// are held by reference and must outlive the builder.
class PageBuilder {
public:
    PageBuilder(const std::function<bool(PageBitmaps&)>& onPage, Error& error, const PageReadOptions& options)
        : onPage_(onPage), error_(error), options_(options) {}

    // False when reading must stop: `stopped_` tells a wanted stop from an error.
    bool Take(const Record& r) {
        switch (r.letter) {
        case difm::kLetterPrintSetup: return PrintSetupRecord(r);
        case difm::kLetterPageSetup: return PageSetupRecord(r);
        case difm::kLetterBandFormat: return BandFormatRecord(r);
        case difm::kLetterRaster:
        case difm::kLetterRasterLong: return RasterRecord(r);
        case difm::kLetterSkipLines: return SkipLinesRecord(r);
        case difm::kLetterSkipPlanes: return SkipPlanesRecord(r);
        case difm::kLetterSetting: return SettingRecord(r);
        case difm::kLetterEnd: return EndRecord(r);
        default: return true; // nothing to lay down
        }
    }

    // A stream may end only between pages; an open page is reported at the offset where the data
    // run out.
    bool Finish(std::size_t streamEnd) {
        if (inPage_)
            return Fail(streamEnd, "stream ends inside page " + std::to_string(page_.number) + " (no page end)");
        return true;
    }

    bool stopped() const { return stopped_; }

private:
    bool Fail(std::size_t offset, std::string message) {
        error_ = {offset, std::move(message)};
        return false;
    }

    bool NeedPage(const Record& r) {
        if (inPage_) return true;
        return Fail(r.offset, std::string("\"") + static_cast<char>(r.letter) + "\" record outside a page");
    }

    // Planes that are not empty prove that a band format was accepted for this page, so cursor_ is
    // a valid index and the modulo in NextPlane does not divide by zero.
    bool NeedBandFormat(const Record& r) {
        if (!NeedPage(r)) return false;
        if (!page_.planes.empty()) return true;
        return Fail(r.offset, std::string("\"") + static_cast<char>(r.letter) + "\" record before any band format");
    }

    bool PrintSetupRecord(const Record& r) {
        PrintSetup setup;
        if (!DecodePrintSetup(r, setup, error_)) return false;
        // Refusing an unknown mode here means RasterRecord only ever passes DecodeRaster a mode it
        // knows. The mode stays in force over later pages until another print set-up replaces it.
        if (!KnownCompression(setup.compression)) {
            return Fail(r.offset, "compression mode " + std::to_string(setup.compression) + " is not supported");
        }
        compression_ = setup.compression;
        return true;
    }

    bool PageSetupRecord(const Record& r) {
        if (inPage_) return Fail(r.offset, "page " + std::to_string(page_.number) + " has no page end");
        PageBitmaps page;
        if (!DecodePageSetup(r, page.setup, error_)) return false;
        // Both limits are tested before page_ or pages_ changes, which is why the messages name
        // the page as pages_ + 1.
        if (page.setup.printedWidth > options_.maxPageWidth) {
            return Fail(r.offset, "page " + std::to_string(pages_ + 1) + " is " +
                                      std::to_string(page.setup.printedWidth) + " dots wide; the head has " +
                                      std::to_string(options_.maxPageWidth));
        }
        if (page.setup.printedLength > options_.maxPageLines) {
            return Fail(r.offset, "page " + std::to_string(pages_ + 1) + " is " +
                                      std::to_string(page.setup.printedLength) + " dots long; at most " +
                                      std::to_string(options_.maxPageLines) + " are read");
        }
        page.number = ++pages_;
        page.offset = r.offset;
        page.width = page.setup.ImageWidth();
        // The division drops a remainder, so the width must be a multiple of 8 for Dot to find
        // each dot in its own line.
        page.bytesPerLine = page.width / 8;
        page_ = std::move(page);
        // Band size and plane turn do not carry over: the new page has no planes, so raster
        // records are refused until its own band format arrives.
        bandBytes_ = 0;
        cursor_ = 0;
        usedBytes_ = 0;
        inPage_ = true;
        return true;
    }

    bool BandFormatRecord(const Record& r) {
        if (!NeedPage(r)) return false;
        BandFormat format;
        if (!DecodeBandFormat(r, format, error_)) return false;
        const std::uint32_t n = format.Planes();
        if (n == 0) return Fail(r.offset, "band format names no plane"); // refused by the decoder already
        // The first band format of a page creates its planes; a later one may change the band size
        // but not the letters or their order.
        if (page_.planes.empty()) {
            for (std::uint32_t i = 0; i < n; ++i) page_.planes.push_back({format.letters[i], SpareBits()});
            // Room for the printed length at once, so that the planes do not
            // move as they grow band by band; a malformed set-up asks for no
            // more than the page limit.
            const std::size_t expected =
                std::min(std::size_t{page_.setup.printedLength} * page_.bytesPerLine, options_.maxPageBytes / n);
            for (auto& plane : page_.planes) plane.bits.reserve(expected);
        } else {
            // The count is compared first, so that the loop does not index past the page's planes.
            bool same = page_.planes.size() == n;
            for (std::uint32_t i = 0; same && i < n; ++i) same = page_.planes[i].letter == format.letters[i];
            if (!same)
                return Fail(r.offset, std::string("band format changes the planes of the page to ") + format.letters);
        }
        // The zero test must come before the remainder. Accepting whole lines only keeps each
        // plane's size a multiple of bytesPerLine, which makes the line counts in EndRecord exact.
        if (page_.bytesPerLine == 0 || format.planeBandBytes % page_.bytesPerLine != 0) {
            return Fail(r.offset, "band format of " + std::to_string(format.planeBandBytes) +
                                      " bytes is not a whole number of " + std::to_string(page_.bytesPerLine) +
                                      "-byte lines");
        }
        bandBytes_ = format.planeBandBytes;
        return true;
    }

    // Room for `perPlane` more bytes in the longest plane: no plane grows
    // past the longest page.
    bool FitsLength(const Record& r, std::size_t perPlane) {
        const std::size_t longest = std::size_t{options_.maxPageLines} * page_.bytesPerLine;
        for (const auto& plane : page_.planes) {
            // The min stops the subtraction from wrapping below zero, and comparing with the room
            // left avoids a sum that could overflow.
            if (perPlane > longest - std::min(longest, plane.bits.size())) {
                return Fail(r.offset, "page " + std::to_string(page_.number) + " runs past " +
                                          std::to_string(options_.maxPageLines) + " lines");
            }
        }
        return true;
    }

    // Room for `bytes` more bytes in the page's planes.
    bool Reserve(const Record& r, std::size_t bytes) {
        // usedBytes_ starts at 0 for each page and grows only after this test, so it never exceeds
        // the limit and the subtraction cannot wrap.
        if (bytes > options_.maxPageBytes - usedBytes_) {
            return Fail(r.offset, "page " + std::to_string(page_.number) + " needs more than " +
                                      std::to_string(options_.maxPageBytes) + " bytes of planes");
        }
        usedBytes_ += bytes;
        return true;
    }

    void NextPlane() { cursor_ = (cursor_ + 1) % page_.planes.size(); }

    bool RasterRecord(const Record& r) {
        if (!NeedBandFormat(r)) return false;
        // Both limits are tested before the plane grows, so an oversized record allocates nothing.
        if (!FitsLength(r, bandBytes_) || !Reserve(r, bandBytes_)) return false;
        auto& bits = page_.planes[cursor_].bits;
        const std::size_t at = bits.size();
        bits.resize(at + bandBytes_);
        // The data are decoded straight into the new tail of the plane; the pointer is taken after
        // the resize, which may have moved the storage.
        const std::ptrdiff_t n = DecodeRaster(compression_, r.data, {bits.data() + at, bandBytes_});
        // Too few bytes are an error as well: 1196 bytes for a 1200-byte plane-band would leave
        // part of the band undefined by the stream.
        if (n < 0 || static_cast<std::size_t>(n) != bandBytes_) {
            return Fail(r.offset, n < 0 ? "raster data are malformed or larger than the " + std::to_string(bandBytes_) +
                                              "-byte plane-band"
                                        : "raster data give " + std::to_string(n) + " bytes for a " +
                                              std::to_string(bandBytes_) + "-byte plane-band");
        }
        ++page_.rasterRecords;
        NextPlane();
        return true;
    }

    bool SkipLinesRecord(const Record& r) {
        std::uint16_t lines = 0;
        if (!DecodeCount(r, lines, error_) || !NeedBandFormat(r)) return false;
        const std::size_t bytes = std::size_t{lines} * page_.bytesPerLine;
        // The length test takes the growth of one plane, the memory test that of all: 50 lines of
        // 600 bytes are 30000 bytes per plane and 120000 for four planes. The plane turn does not
        // move.
        if (!FitsLength(r, bytes) || !Reserve(r, bytes * page_.planes.size())) return false;
        for (auto& plane : page_.planes) plane.bits.resize(plane.bits.size() + bytes, 0);
        return true;
    }

    bool SkipPlanesRecord(const Record& r) {
        std::uint16_t count = 0;
        if (!DecodeCount(r, count, error_) || !NeedBandFormat(r)) return false;
        // Rounded up, this is the most bands one plane receives: 6 blank bands over 4 planes give
        // (6 + 3) / 4 = 2. The memory test uses the exact count of 6.
        const std::size_t turns = (std::size_t{count} + page_.planes.size() - 1) / page_.planes.size();
        if (!FitsLength(r, turns * bandBytes_) || !Reserve(r, std::size_t{count} * bandBytes_)) return false;
        for (std::uint16_t i = 0; i < count; ++i) {
            // The turn advances as for raster records, so after 6 blank bands from plane 0 of 4,
            // the next raster record fills plane 2.
            auto& bits = page_.planes[cursor_].bits;
            bits.resize(bits.size() + bandBytes_, 0);
            NextPlane();
        }
        return true;
    }

    bool SettingRecord(const Record& r) {
        std::vector<SettingBlock> blocks;
        if (!DecodeBlocks(r, blocks, error_)) return false;
        PagePeaks peaks;
        // False means either a setting of another kind or malformed peaks; only the latter leaves
        // a message. Peaks need an open page, other settings may stand anywhere.
        if (DecodePagePeaks(blocks, peaks, error_)) {
            if (!NeedPage(r)) return false;
            page_.peaks = std::move(peaks);
            return true;
        }
        return error_.message.empty();
    }

    bool EndRecord(const Record& r) {
        End end;
        if (!DecodeEnd(r, end, error_)) return false;
        if (end.phase == difm::kPhaseJobEnd) {
            if (inPage_) return Fail(r.offset, "job end inside page " + std::to_string(page_.number));
            return true;
        }
        // Phases other than job end and page end are passed over.
        if (end.phase != difm::kPhasePageEnd) return true;
        if (!NeedPage(r)) return false;
        page_.end = end;
        std::size_t lengthBytes = page_.planes.empty() ? 0 : page_.planes[0].bits.size();
        for (const auto& plane : page_.planes) {
            // Dot tests one line count for all planes, so planes of different length would let it
            // read past the shorter one.
            if (plane.bits.size() != lengthBytes) {
                return Fail(r.offset, std::string("planes of page ") + std::to_string(page_.number) +
                                          " end at different lines (" + page_.planes[0].letter + " " +
                                          std::to_string(lengthBytes / page_.bytesPerLine) + ", " + plane.letter + " " +
                                          std::to_string(plane.bits.size() / page_.bytesPerLine) + ")");
            }
        }
        // A page without a band format may have zero bytes per line; it is still delivered, with
        // no planes and zero lines.
        page_.lines = page_.bytesPerLine ? static_cast<std::uint32_t>(lengthBytes / page_.bytesPerLine) : 0;
        inPage_ = false;
        // The callback gets the page itself, not a copy, and may move the planes out. What it
        // leaves is recycled and then cleared, so a reference kept beyond the call no longer shows
        // the page.
        const bool goOn = onPage_(page_);
        GiveBackPlanes();
        page_ = {};
        if (!goOn) stopped_ = true;
        return goOn;
    }

    std::vector<std::uint8_t> SpareBits() {
        std::vector<std::uint8_t> bits;
        if (options_.spare != nullptr && !options_.spare->empty()) {
            bits = std::move(options_.spare->back().bits);
            options_.spare->pop_back();
            // Clearing keeps the capacity, so the reserve that follows allocates only if the old
            // storage is too small. The size must be 0 because planes grow from their current end.
            bits.clear();
        }
        return bits;
    }

    // The letter 0 marks an entry that carries storage only. A page cut short by an error does not
    // reach this point, so its storage is not returned.
    void GiveBackPlanes() {
        if (options_.spare == nullptr) return;
        for (auto& plane : page_.planes) options_.spare->push_back({0, std::move(plane.bits)});
    }

    const std::function<bool(PageBitmaps&)>& onPage_;
    Error& error_;
    const PageReadOptions& options_;
    // Without a print set-up the printer's own mode, PackBits, applies.
    std::uint8_t compression_ = kCompressionPackBits;
    std::uint32_t pages_ = 0;
    bool inPage_ = false;
    bool stopped_ = false;
    PageBitmaps page_;
    // Bytes that a raster record or blank plane-band adds to one plane.
    std::size_t bandBytes_ = 0;
    // Index in page_.planes of the plane that the next raster record or blank plane-band goes to.
    std::size_t cursor_ = 0;
    // Bytes laid so far in all planes of the open page together.
    std::size_t usedBytes_ = 0;
};

} // namespace

bool ReadPages(std::span<const std::uint8_t> bytes, const std::function<bool(PageBitmaps&)>& onPage, Error& error,
               const PageReadOptions& options) {
    // SettingRecord reads an empty message as "no error", so an old one must not remain.
    error = {};
    Reader reader(bytes);
    PageBuilder builder(onPage, error, options);
    Record r;
    for (;;) {
        switch (reader.Next(r)) {
        // A reader error inside the data is kept as it is. For one at the very end, Finish is
        // asked first: it reports an open page itself, and only if none is open does the reader's
        // error count.
        case Reader::Step::Failed:
            // At the end of the stream an open page is the closer cause.
            if (reader.error().offset < bytes.size() || builder.Finish(bytes.size())) error = reader.error();
            return false;
        case Reader::Step::End: return builder.Finish(bytes.size());
        case Reader::Step::Record: break;
        }
        // Take also returns false when the callback wants to stop; stopped() turns that into
        // success.
        if (!builder.Take(r)) return builder.stopped();
    }
}

} // namespace ktr::stream
