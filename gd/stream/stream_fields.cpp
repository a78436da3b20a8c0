/*
 * Turns the data bytes of records cut out by Reader into typed fields. The decoders check the
 * letter and a minimum size before they index the data, mostly through Expect, and report faults
 * at offsets in the file. A setting record takes two steps: DecodeBlocks splits it into blocks,
 * then DecodePagePeaks reads that list as a page end. The blocks are views into the stream's
 * bytes, so those bytes must outlive them.
 */
#include "gd/stream/stream_fields.h"

#include <cstdio>

#include "outside/di/zrt45di.h"

namespace ktr::stream {

namespace {

// Page set-up data bytes.
constexpr std::size_t kSetupKind = 0;
constexpr std::size_t kSetupFormat = 1;
constexpr std::size_t kSetupPaperLength = 2;
constexpr std::size_t kSetupPaperWidth = 4;
constexpr std::size_t kSetupTopMargin = 6;
constexpr std::size_t kSetupPrintedLength = 8;
constexpr std::size_t kSetupLeftMargin = 10;
constexpr std::size_t kSetupPrintedWidth = 12;
constexpr std::size_t kSetupSideLiners = 24;
constexpr std::size_t kSetupNoGap = 25;
constexpr std::size_t kSetupStoredPage = 28; // little-endian
// The last field read: bytes 30 and 31 make up the 32 of kPageSetupFieldBytes. A field placed
// further on needs that minimum raised, because DecodePageSetup checks the size only once.
constexpr std::size_t kSetupResolution = 30;
constexpr std::uint8_t kFormatUtility = 2;
constexpr std::uint32_t kUtilityLineUnit = 32;
constexpr std::uint32_t kPrintLineUnit = 64;

// Blocks of a page end, as the device-information library writes them: a
// header (planes, extra plane flag, big-endian block count), then one block
// of big-endian 32-bit peak values per plane slot.
constexpr std::uint16_t kIdPageEnd = 0x0001;
// The low byte of the identifier carries the slot, so 0x0103 holds the peak values of slot 3.
constexpr std::uint16_t kIdPeakValues = 0x0100; // | slot
constexpr std::uint16_t kPeakSlotMask = 0x00FF;
constexpr std::uint32_t kMaxSlot = 6;

// Four digits are enough for 16 bits, so the text takes seven bytes with its NUL and fits the
// buffer.
std::string Hex16(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", v);
    return text;
}

// The size is a lower bound: a longer record passes and its extra bytes are ignored. Once this
// returns true, bytes 0 to minimum - 1 can be indexed.
bool Expect(const Record& r, std::uint8_t letter, std::size_t minimum, Error& error) {
    if (r.letter != letter) {
        error = {r.offset, std::string("not a \"") + static_cast<char>(letter) + "\" record"};
        return false;
    }
    if (r.data.size() < minimum) {
        error = {r.offset, std::string("\"") + static_cast<char>(letter) + "\" record holds " +
                               std::to_string(r.data.size()) + " data bytes, needs " + std::to_string(minimum)};
        return false;
    }
    return true;
}

} // namespace

std::uint32_t PageSetup::ImageWidth() const {
    const std::uint32_t unit = format == kFormatUtility ? kUtilityLineUnit : kPrintLineUnit;
    // Integer division rounds up: 1116 dots give (1116 + 63) / 64 = 18 units, or 1152 dots; with
    // unit 32 they give 35 units, or 1120. The sum is 32-bit because 65535 rounds up to 65536,
    // which no longer fits the field's type.
    return (std::uint32_t{printedWidth} + unit - 1) / unit * unit;
}

std::uint32_t BandFormat::Planes() const {
    std::uint32_t n = 0;
    while (n < kBandFormatLetters && letters[n] != 0) ++n;
    return n;
}

bool DecodeJobStart(const Record& r, JobStart& out, Error& error) {
    if (!Expect(r, difm::kLetterJobStart, 2, error)) return false;
    out.kind = r.data[0];
    out.version = r.data[1];
    return true;
}

bool DecodePrintSetup(const Record& r, PrintSetup& out, Error& error) {
    if (!Expect(r, difm::kLetterPrintSetup, 1, error)) return false;
    out.compression = r.data[0];
    return true;
}

bool DecodePageSetup(const Record& r, PageSetup& out, Error& error) {
    if (!Expect(r, difm::kLetterPageSetup, kPageSetupFieldBytes, error)) return false;
    const std::uint8_t* d = r.data.data();
    out.paperKind = d[kSetupKind];
    out.format = d[kSetupFormat];
    out.paperLength = Be16(d + kSetupPaperLength);
    out.paperWidth = Be16(d + kSetupPaperWidth);
    out.topMargin = Be16(d + kSetupTopMargin);
    out.printedLength = Be16(d + kSetupPrintedLength);
    out.leftMargin = Be16(d + kSetupLeftMargin);
    out.printedWidth = Be16(d + kSetupPrintedWidth);
    out.sideLiners = d[kSetupSideLiners];
    out.noGap = d[kSetupNoGap];
    // Unlike the other two-byte fields here, this one has its low byte first: 1A 00 reads as
    // 0x001A.
    out.storedPage = Le16(d + kSetupStoredPage);
    out.resolution = Be16(d + kSetupResolution);
    return true;
}

bool DecodeBandFormat(const Record& r, BandFormat& out, Error& error) {
    if (!Expect(r, difm::kLetterBandFormat, kBandFormatLetters + 4, error)) return false;
    // Filled locally and copied at the end, so a record that names no plane leaves the caller's
    // value as it was.
    BandFormat f;
    // Unused planes are zero bytes; a letter after a zero is not a plane.
    std::size_t n = 0;
    while (n < kBandFormatLetters && r.data[n] != 0) {
        f.letters[n] = static_cast<char>(r.data[n]);
        ++n;
    }
    if (n == 0) {
        error = {r.offset, "band format names no plane"};
        return false;
    }
    // The size follows the full eight letter bytes however many are used, so it is at offset 8
    // even for a single plane.
    f.planeBandBytes = Be32(r.data.data() + kBandFormatLetters);
    out = f;
    return true;
}

bool DecodeCount(const Record& r, std::uint16_t& out, Error& error) {
    if (r.letter != difm::kLetterCopies && r.letter != difm::kLetterSkipLines && r.letter != difm::kLetterSkipPlanes) {
        error = {r.offset, "not a count record"};
        return false;
    }
    // The letter is already known to be one of the three, so passing it back leaves just the size
    // check and lets the message name the right command.
    if (!Expect(r, r.letter, 2, error)) return false;
    out = Be16(r.data.data());
    return true;
}

bool DecodeEnd(const Record& r, End& out, Error& error) {
    if (!Expect(r, difm::kLetterEnd, 4, error)) return false;
    out.value = Be16(r.data.data());
    out.phase = r.data[2];
    out.flags = r.data[3];
    return true;
}

bool DecodeBlocks(const Record& r, std::vector<SettingBlock>& out, Error& error) {
    if (r.letter != difm::kLetterSetting) {
        error = {r.offset, "not an \"m\" record"};
        return false;
    }
    // Cleared first so a reused vector starts empty. After a failure it holds the blocks that came
    // before the fault.
    out.clear();
    std::size_t q = 0;
    // For this letter declaredLength counts blocks, not bytes.
    for (std::uint32_t b = 0; b < r.declaredLength; ++b) {
        // The reader has checked the blocks against the data already.
        if (r.data.size() - q < 4) {
            error = {r.offset, "\"m\" blocks cut short"};
            return false;
        }
        SettingBlock block;
        // A file offset: in a record at 100 with a 4-byte header, a first block of 6 data bytes
        // puts the second block at 100 + 4 + 10 = 114.
        block.offset = r.offset + r.headerBytes + q;
        block.id = Be16(r.data.data() + q);
        const std::size_t length = Be16(r.data.data() + q + 2);
        // The check above guarantees at least 4 bytes after q, so this unsigned subtraction cannot
        // wrap.
        if (r.data.size() - q - 4 < length) {
            error = {block.offset, "\"m\" block data cut short"};
            return false;
        }
        block.data = r.data.subspan(q + 4, length);
        out.push_back(block);
        q += 4 + length;
    }
    return true;
}

bool DecodePagePeaks(const std::vector<SettingBlock>& blocks, PagePeaks& out, Error& error) {
    // Must come before the first return: an empty error is how the caller tells a setting command
    // from a malformed page end.
    error = {};
    if (blocks.empty() || blocks[0].id != kIdPageEnd) return false;
    const SettingBlock& head = blocks[0];
    if (head.data.size() < 4) {
        error = {head.offset, "page end block holds " + std::to_string(head.data.size()) + " bytes, needs 4"};
        return false;
    }
    PagePeaks peaks;
    peaks.planes = head.data[0];
    peaks.extraPlane = head.data[1] != 0;
    peaks.blocks = Be16(head.data.data() + 2);
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        const SettingBlock& b = blocks[i];
        // The high byte must match and the slot may be at most 6: 0x0106 passes, 0x0107 and 0x0200
        // do not.
        if ((b.id & ~kPeakSlotMask) != kIdPeakValues || (b.id & kPeakSlotMask) > kMaxSlot) {
            error = {b.offset, "unexpected block " + Hex16(b.id) + " in a page end"};
            return false;
        }
        // An exact match, which also bounds the reads below: 3 head blocks need 12 bytes, and 0
        // need an empty block.
        if (b.data.size() != std::size_t{peaks.blocks} * 4) {
            error = {b.offset, "peak block holds " + std::to_string(b.data.size()) + " bytes for " +
                                   std::to_string(peaks.blocks) + " peak values"};
            return false;
        }
        PagePeaks::Plane plane;
        plane.slot = b.id & kPeakSlotMask;
        plane.values.reserve(peaks.blocks);
        for (std::size_t v = 0; v < peaks.blocks; ++v) plane.values.push_back(Be32(b.data.data() + 4 * v));
        // Slots are kept in the order recorded, so an index into this list is not a slot number.
        peaks.slots.push_back(std::move(plane));
    }
    out = std::move(peaks);
    return true;
}

const char* PlaneName(char letter) {
    // Case matters: 'C' and 'c' are different inks. Every path returns a string literal, so the
    // result is never null and needs no freeing.
    switch (letter) {
    case 'C': return "cyan";
    case 'M': return "magenta";
    case 'Y': return "yellow";
    case 'K': return "black";
    case 'c': return "light cyan";
    case 'm': return "light magenta";
    case 'N': return "extra";
    default: return "unknown";
    }
}

} // namespace ktr::stream
