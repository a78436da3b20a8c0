// The fields of the command records that a reader of the stream needs:
// job start, print and page set-up, band format, skips, end, and the
// blocks of the setting command with the page's peak dot counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gd/stream/stream_reader.h"

namespace ktr::stream {

inline constexpr std::size_t kPageSetupFieldBytes = 32; // bytes 0-31 are read
inline constexpr std::size_t kBandFormatLetters = 8;
inline constexpr std::uint32_t kFineDpi = 1200;
inline constexpr std::uint32_t kNormalDpi = 600;

// Raster compression modes of the print set-up.
inline constexpr std::uint8_t kCompressionNone = 0;
inline constexpr std::uint8_t kCompressionPackBits = 1;
inline constexpr std::uint8_t kCompressionPackBits4 = 2;      // lengths in 4-byte units
inline constexpr std::uint8_t kCompressionPackBitsGroups = 4; // runs repeat a 4-byte group

struct JobStart {
    std::uint8_t kind = 0;
    std::uint8_t version = 0;
};

struct PrintSetup {
    std::uint8_t compression = 0;
};

// Page set-up; lengths in dots.
struct PageSetup {
    std::uint8_t paperKind = 0;
    std::uint8_t format = 0; // 2 or 3
    std::uint16_t paperLength = 0;
    std::uint16_t paperWidth = 0;
    std::uint16_t topMargin = 0;
    std::uint16_t printedLength = 0;
    std::uint16_t leftMargin = 0;
    std::uint16_t printedWidth = 0;
    std::uint8_t sideLiners = 0; // 1: liners at the sides
    std::uint8_t noGap = 0;      // 1: no gap or mark
    std::uint16_t storedPage = 0;
    std::uint16_t resolution = 0; // as recorded

    // 1200, any other value is taken as 600.
    std::uint32_t Dpi() const { return resolution == kFineDpi ? kFineDpi : kNormalDpi; }
    // Printed width rounded up to the format's line unit: 32 dots for
    // format 2, 64 for format 3 (and any other).
    std::uint32_t ImageWidth() const;
};

struct BandFormat {
    char letters[kBandFormatLetters + 1] = {}; // the plane letters in use, NUL-terminated
    std::uint32_t planeBandBytes = 0;
    std::uint32_t Planes() const;
};

struct End {
    std::uint16_t value = 0;
    std::uint8_t phase = 0; // 1 page end, 2 job end
    std::uint8_t flags = 0; // cutter flags
};

struct SettingBlock {
    std::size_t offset = 0; // of the block's identifier
    std::uint16_t id = 0;
    std::span<const std::uint8_t> data;
};

// Peak dot counts of one page end: per reported plane slot, the largest
// column count in each block of head columns.
struct PagePeaks {
    std::uint32_t planes = 0;
    bool extraPlane = false;
    std::uint16_t blocks = 0;
    struct Plane {
        std::uint32_t slot = 0; // 0-5 ink planes, 6 the stored-form extra plane
        std::vector<std::uint32_t> values;
    };
    std::vector<Plane> slots;
};

// Each decoder checks the record's letter and size; false with `error` set.
bool DecodeJobStart(const Record& r, JobStart& out, Error& error);
bool DecodePrintSetup(const Record& r, PrintSetup& out, Error& error);
bool DecodePageSetup(const Record& r, PageSetup& out, Error& error);
bool DecodeBandFormat(const Record& r, BandFormat& out, Error& error);
bool DecodeCount(const Record& r, std::uint16_t& out, Error& error); // "n", "e", "E"
bool DecodeEnd(const Record& r, End& out, Error& error);
bool DecodeBlocks(const Record& r, std::vector<SettingBlock>& out, Error& error);
// True with `out` filled when the blocks are a page end's; false with
// `error` empty when they are a setting command, with it set when a page
// end's blocks are malformed.
bool DecodePagePeaks(const std::vector<SettingBlock>& blocks, PagePeaks& out, Error& error);

// Plane letter names ("C" cyan, ...).
const char* PlaneName(char letter);

} // namespace ktr::stream
