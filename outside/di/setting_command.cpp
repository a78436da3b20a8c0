// The parameter-block command "m": a 16-bit count of blocks, then blocks of
// a big-endian identifier, a big-endian length and the data.
//
// It carries one of two 128-byte parameter blocks:
// - the page-end block (byte 36 = 2): a header block and one block of peak
//   dot counts per reported plane, big-endian 32-bit values;
// - a setting block: one block per setting group that the caller filled in.
#include <cstring>

#include "outside/di/escapes.h"

namespace ktr::difm {

namespace {

// Page-end parameter block offsets.
constexpr std::size_t kPageEndMarkOffset = 36;
constexpr std::uint8_t kPageEndMark = 2;
constexpr std::size_t kPeakBlocksOffset = 38;
constexpr std::size_t kPeakPointerOffset = 40;
constexpr std::size_t kExtraPointerOffset = 72;
constexpr std::size_t kExtraFlagOffset = 80;
constexpr std::size_t kPlaneCountOffset = 84;

constexpr std::uint32_t kPeakSlots = 6;       // slots of the page's peak table
constexpr std::uint32_t kSinglePlaneSlot = 3; // a one-plane job counts into the black slot
constexpr std::uint32_t kExtraPlaneSlot = 6;

// Page-end block identifiers.
constexpr std::uint16_t kIdPageEnd = 0x0001;    // planes, extra plane, peak blocks (BE16)
constexpr std::uint16_t kIdPeakValues = 0x0100; // | slot: that plane's peak values

// Setting group identifiers: 0x1000 plus the group's offset in the block.
constexpr std::uint16_t kIdSettingBase = 0x1000;
constexpr std::size_t kCountOffset = 0;
constexpr std::uint16_t kMaxSettingCount = 3;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
const std::uint32_t* Pointer(const std::uint8_t* p) {
    const std::uint32_t* value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void BlockHeader(CommandWriter& w, std::uint16_t id, std::uint16_t dataLength) {
    w.U16Be(id);
    w.U16Be(dataLength);
}

void PeakBlock(CommandWriter& w, std::uint32_t slot, const std::uint32_t* values, std::uint16_t peakBlocks) {
    BlockHeader(w, static_cast<std::uint16_t>(kIdPeakValues | slot), static_cast<std::uint16_t>(peakBlocks * 4));
    for (std::uint32_t b = 0; b < peakBlocks; ++b) w.U32Be(values[b]);
}

std::int32_t PageEnd(CommandWriter& w, const std::uint8_t* block, std::uint32_t* length) {
    const std::uint16_t peakBlocks = Le16(block + kPeakBlocksOffset);
    const std::uint32_t planes = block[kPlaneCountOffset];
    const std::uint32_t* peaks = Pointer(block + kPeakPointerOffset);
    const bool extra = Le32(block + kExtraFlagOffset) == 1;
    const std::uint32_t* extraPeaks = Pointer(block + kExtraPointerOffset);
    // A block length is 16 bits: at most 16383 values per plane.
    if (peakBlocks == 0 || peakBlocks > 0xFFFF / 4) return 0;
    if (planes == 0 || planes > kPeakSlots || peaks == nullptr) return 0;
    if (extra && extraPeaks == nullptr) return 0;

    w.U16Le(static_cast<std::uint16_t>(1 + planes + (extra ? 1 : 0)));
    BlockHeader(w, kIdPageEnd, 4);
    w.U8(static_cast<std::uint8_t>(planes));
    w.U8(extra ? 1 : 0);
    w.U16Be(peakBlocks);
    if (planes == 1) {
        PeakBlock(w, kSinglePlaneSlot, peaks + kSinglePlaneSlot * peakBlocks, peakBlocks);
    } else {
        for (std::uint32_t slot = 0; slot < planes; ++slot) PeakBlock(w, slot, peaks + slot * peakBlocks, peakBlocks);
    }
    if (extra) PeakBlock(w, kExtraPlaneSlot, extraPeaks, peakBlocks);
    return w.Finish(length);
}

// One setting group: sent when the byte range [gate, gate + gateBytes) is
// not all zero; its data are the listed fields, each big-endian in its width.
struct Field {
    std::uint8_t offset;
    std::uint8_t width; // 1, 2, 4, or 0 to end the list
};
struct Group {
    std::uint8_t gate;
    std::uint8_t gateBytes;
    Field fields[13];
};

constexpr Group kGroups[] = {
    // sleep timer / power setting: 32-bit switch at 4, value at 8
    {4, 4, {{8, 4}}},
    // head registration: switch at 12, paper type and positions at 16-28
    {12,
     4,
     {{16, 1},
      {17, 1},
      {18, 1},
      {19, 1},
      {20, 1},
      {21, 1},
      {22, 1},
      {23, 1},
      {24, 1},
      {25, 1},
      {26, 1},
      {27, 1},
      {28, 1}}},
    // special settings: switch at 48, the three special bytes
    {48, 4, {{52, 1}, {121, 1}, {127, 1}}},
    // store in the printer: switch at 56, the job parameter bytes
    {56, 4, {{64, 1}, {65, 1}}},
    // registration paper type: switch at 88, value at 92
    {88, 4, {{92, 2}}},
    // adjustment code at 94
    {94, 2, {{94, 2}}},
    // cut positions: switch at 96, stop position and cut position
    {96, 4, {{100, 1}, {101, 1}}},
    // maintenance request at 104
    {104, 4, {{104, 4}}},
    // printer setting item at 112 with its value at 116
    {112, 4, {{112, 4}, {116, 4}}},
    // single-byte requests
    {120, 1, {{120, 1}}},
    {122, 1, {{122, 1}}},
    {123, 1, {{123, 1}}},
    {124, 1, {{124, 1}}},
    {125, 1, {{125, 1}}},
    {126, 1, {{126, 1}}},
};

bool GateSet(const std::uint8_t* block, const Group& g) {
    for (std::uint32_t i = 0; i < g.gateBytes; ++i) {
        if (block[g.gate + i] != 0) return true;
    }
    return false;
}

std::int32_t Settings(CommandWriter& w, const std::uint8_t* block, std::uint32_t* length) {
    const std::uint16_t declared = Le16(block + kCountOffset);
    if (declared == 0 || declared > kMaxSettingCount) return 0;
    const std::uint32_t countAt = w.Position();
    w.U16Le(0);
    std::uint16_t count = 0;
    for (const Group& g : kGroups) {
        if (!GateSet(block, g)) continue;
        std::uint16_t bytes = 0;
        for (const Field& f : g.fields) bytes = static_cast<std::uint16_t>(bytes + f.width);
        BlockHeader(w, static_cast<std::uint16_t>(kIdSettingBase + g.gate), bytes);
        for (const Field& f : g.fields) {
            if (f.width == 1) w.U8(block[f.offset]);
            if (f.width == 2) w.U16Be(Le16(block + f.offset));
            if (f.width == 4) w.U32Be(Le32(block + f.offset));
        }
        ++count;
    }
    if (count == 0) return 0;
    w.PatchU16Le(countAt, count);
    return w.Finish(length);
}

} // namespace

} // namespace ktr::difm

using namespace ktr::difm;

KTR_EXPORT std::int32_t DifmGetEsc_m(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, const void* block128) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!CanWrite(handle, out, length) || block128 == nullptr) return 0;
        std::uint8_t block[kSettingBlockBytes];
        std::memcpy(block, block128, sizeof block);
        CommandWriter w(out, capacity);
        w.U8(kEsc);
        w.U8(kLetterSetting);
        if (block[kPageEndMarkOffset] == kPageEndMark) return PageEnd(w, block, length);
        return Settings(w, block, length);
    });
}
