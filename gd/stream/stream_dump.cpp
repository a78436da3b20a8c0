/*
 * Writes a command stream as readable text, one line per record with offset, letter and meaning.
 * DumpStream takes records from the Reader and has a Dumper describe each one. The Dumper
 * remembers the page number, line width and plane letters from earlier records, because raster
 * records do not name their plane. Unknown letters are listed by size only, while a record that
 * fails to decode ends the dump; lines already passed to `onLine` stand.
 */
#include "gd/stream/stream_dump.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "gd/page_end.h"
#include "gd/stream/stream_fields.h"
#include "outside/di/zrt45di.h"
#include "platform/text.h"

namespace ktr::stream {

namespace {

// Text beyond 255 characters is cut off without notice, so parts of open length are appended to
// the result instead of being passed in. The arguments go through C varargs: strings must be given
// as char pointers, and the types must match the format.
std::string Format(const char* format, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

const char* CompressionName(std::uint8_t mode) {
    switch (mode) {
    case kCompressionNone: return "none";
    case kCompressionPackBits: return "PackBits";
    case kCompressionPackBits4: return "PackBits in 4-byte units";
    case kCompressionPackBitsGroups: return "PackBits of 4-byte groups";
    default: return "unknown";
    }
}

// Shows the raw value first, so that bits without a name remain visible; the bracket appears only
// if a named bit is set.
std::string CutFlagsText(std::uint8_t flags) {
    std::string text = Format("0x%02x", flags);
    std::string names;
    auto add = [&](std::uint8_t bit, const char* name) {
        if (!(flags & bit)) return;
        names += names.empty() ? "" : ", ";
        names += name;
    };
    add(gd::kCutFlagFirstPage, "first page");
    add(gd::kCutFlagCut, "cut");
    add(gd::kCutFlagMarkEnds, "mark ends");
    return names.empty() ? text : text + " (" + names + ")";
}

// Follows the plane assignment of raster records and blank plane-bands.
class Dumper {
public:
    // Returns false with `error` set when a known record cannot be decoded. Unlike the page
    // builder it does not check the order of records, so a stream with misplaced ones can still be
    // listed.
    bool Describe(const Record& r, std::string& text, Error& error) {
        switch (r.letter) {
        case difm::kLetterJobStart: {
            JobStart s;
            if (!DecodeJobStart(r, s, error)) return false;
            text = Format("job start: kind %u, version %u", s.kind, s.version);
            return true;
        }
        case difm::kLetterPrintSetup: {
            PrintSetup s;
            if (!DecodePrintSetup(r, s, error)) return false;
            text = Format("print set-up: compression %u (%s)", s.compression, CompressionName(s.compression));
            return true;
        }
        case difm::kLetterPageSetup: return PageSetupText(r, text, error);
        case difm::kLetterCopies: {
            std::uint16_t n = 0;
            if (!DecodeCount(r, n, error)) return false;
            text = Format("copies %u", n);
            return true;
        }
        case difm::kLetterBandFormat: return BandFormatText(r, text, error);
        case difm::kLetterRaster:
        case difm::kLetterRasterLong: return RasterText(r, text);
        case difm::kLetterSkipLines: {
            std::uint16_t n = 0;
            if (!DecodeCount(r, n, error)) return false;
            text = Format("skip %u blank lines", n);
            return true;
        }
        case difm::kLetterSkipPlanes: return SkipPlanesText(r, text, error);
        case difm::kLetterSetting: return SettingText(r, text, error);
        case difm::kLetterEnd: {
            End e;
            if (!DecodeEnd(r, e, error)) return false;
            const char* phase = e.phase == difm::kPhasePageEnd  ? "page end"
                                : e.phase == difm::kPhaseJobEnd ? "job end"
                                                                : "unknown";
            text = Format("end: value %u, phase %u (%s), flags ", e.value, e.phase, phase) + CutFlagsText(e.flags);
            return true;
        }
        case difm::kLetterUtility:
            // The first four data bytes are shown as one number; with fewer than four only the
            // size is given, as Be32 would read past the data.
            text = r.data.size() >= 4 ? Format("utility command 0x%08x", Be32(r.data.data()))
                                      : Format("utility command, %zu data bytes", r.data.size());
            return true;
        default: text = Format("%zu data bytes", r.data.size()); return true;
        }
    }

private:
    bool PageSetupText(const Record& r, std::string& text, Error& error) {
        PageSetup s;
        if (!DecodePageSetup(r, s, error)) return false;
        // Counts page set-ups that decode, so the first page is 1.
        ++page_;
        width_ = s.ImageWidth();
        // The planes belong to one page: until the next band format, raster records show "?" as
        // their plane.
        letters_.clear();
        cursor_ = 0;
        text = Format(
            "page set-up: page %u, paper kind %u, format %u, %u dpi, paper %u x %u, top margin %u, "
            "left margin %u, printed %u x %u (lines of %u dots), stored page %04x",
            page_, s.paperKind, s.format, s.Dpi(), s.paperWidth, s.paperLength, s.topMargin, s.leftMargin,
            s.printedWidth, s.printedLength, width_, s.storedPage);
        return true;
    }

    bool BandFormatText(const Record& r, std::string& text, Error& error) {
        BandFormat f;
        if (!DecodeBandFormat(r, f, error)) return false;
        letters_ = f.letters;
        cursor_ = 0;
        text = Format("band format: planes %s, %u bytes per plane-band", f.letters, f.planeBandBytes);
        // Without a page set-up the width is 0, and the test for zero below prevents a division by
        // it. The line count is added only if it comes out whole: 76800 bytes at 600 per line are
        // 128 lines.
        const std::uint32_t lineBytes = width_ / 8;
        if (lineBytes != 0 && f.planeBandBytes % lineBytes == 0) {
            text += Format(" (%u lines of %u bytes)", f.planeBandBytes / lineBytes, lineBytes);
        }
        return true;
    }

    // Returns the letter whose turn it is and moves on, wrapping after the last. Each call uses up
    // a turn, so it must be called exactly once per plane-band.
    std::string NextPlane() {
        if (letters_.empty()) return "?";
        const char letter = letters_[cursor_ % letters_.size()];
        cursor_ = (cursor_ + 1) % letters_.size();
        return std::string(1, letter);
    }

    bool RasterText(const Record& r, std::string& text) {
        text = Format("raster %zu bytes, plane ", r.data.size()) + NextPlane();
        if (!r.counters.empty()) {
            std::uint64_t dots = 0;
            std::size_t busiest = 0;
            std::uint16_t most = 0;
            // Each column's count takes two bytes; the bound leaves out an odd byte at the end.
            // The total is 64 bits wide because many 16-bit counts are added.
            for (std::size_t i = 0; i + 1 < r.counters.size(); i += 2) {
                const std::uint16_t n = Le16(r.counters.data() + i);
                dots += n;
                // The strict comparison keeps the first column when counts are equal: 5, 9, 9 give
                // 23 dots with the most in column 1.
                if (n > most) most = n, busiest = i / 2;
            }
            text += Format(", counter block of %zu columns, %llu dots", r.counters.size() / 2,
                           static_cast<unsigned long long>(dots));
            // With all counts zero there is no busiest column to name.
            if (most > 0) text += Format(", most in column %zu (%u)", busiest, most);
        }
        return true;
    }

    bool SkipPlanesText(const Record& r, std::string& text, Error& error) {
        std::uint16_t n = 0;
        if (!DecodeCount(r, n, error)) return false;
        std::string planes;
        // Listing every plane of a very long skip says nothing more.
        for (std::uint16_t i = 0; i < std::min<std::uint16_t>(n, 12); ++i) planes += NextPlane();
        // The unlisted bands must still take their turns, or the following raster records would
        // show the wrong plane. Of 14 bands, 12 are listed and 2 only advance the cursor.
        for (std::uint16_t i = 12; i < n; ++i) NextPlane();
        text = Format("skip %u blank plane-bands (", n) + planes + (n > 12 ? "...)" : ")");
        return true;
    }

    bool SettingText(const Record& r, std::string& text, Error& error) {
        std::vector<SettingBlock> blocks;
        if (!DecodeBlocks(r, blocks, error)) return false;
        PagePeaks peaks;
        // False with an empty message means the blocks are not page end peaks, and they are then
        // listed plainly; false with a message is a real error.
        if (DecodePagePeaks(blocks, peaks, error)) {
            text = Format("page end peaks: %u planes%s, %u blocks;", peaks.planes, peaks.extraPlane ? " + extra" : "",
                          peaks.blocks);
            for (const auto& plane : peaks.slots) {
                // For an empty slot this is the end iterator, which must not be read; the maximum
                // is then shown as 0 and no block is named. Equal maxima name the first block,
                // counted from 0.
                const auto top = std::max_element(plane.values.begin(), plane.values.end());
                const auto used =
                    std::count_if(plane.values.begin(), plane.values.end(), [](auto v) { return v != 0; });
                text += Format(" slot %u max %u", plane.slot, top == plane.values.end() ? 0u : *top);
                if (top != plane.values.end()) text += Format(" (block %td)", top - plane.values.begin());
                text += Format(" in %td blocks;", used);
            }
            // Takes off the semicolon that ends the last part, whether or not any slot was listed.
            text.pop_back();
            return true;
        }
        if (!error.message.empty()) return false;
        text = Format("setting: %zu blocks", blocks.size());
        // Any number of blocks can follow, so each is formatted by itself and appended, clear of
        // the length limit in Format.
        for (const auto& b : blocks) text += Format(" [0x%04x, %zu bytes]", b.id, b.data.size());
        return true;
    }

    std::uint32_t page_ = 0;
    std::uint32_t width_ = 0;
    std::string letters_;
    std::size_t cursor_ = 0;
};

} // namespace

bool DumpStream(std::span<const std::uint8_t> bytes, const std::function<void(const std::string&)>& onLine,
                Error& error) {
    error = {};
    Reader reader(bytes);
    // Form data exist only for some streams and are shown once, before the records, at offset 0.
    // The name is joined outside Format, so a long one is not cut.
    if (const auto& form = reader.form()) {
        onLine(Format("%08x  form file \"", 0u) + ToUtf8(form->name) +
               Format("\", %u column counters per raster record", form->counters));
    }
    Dumper dumper;
    Record r;
    for (;;) {
        switch (reader.Next(r)) {
        case Reader::Step::Failed: error = reader.error(); return false;
        case Reader::Step::End: return true;
        case Reader::Step::Record: break;
        }
        std::string text;
        // The Dumper has already filled in `error`, and no line is written for the record that
        // failed.
        if (!dumper.Describe(r, text, error)) return false;
        // Control characters, the space and bytes from 0x7F up show as "?", which keeps the column
        // readable.
        const char letter = r.letter >= 0x21 && r.letter < 0x7F ? static_cast<char>(r.letter) : '?';
        onLine(Format("%08zx  %c  ", r.offset, letter) + text);
    }
}

} // namespace ktr::stream
