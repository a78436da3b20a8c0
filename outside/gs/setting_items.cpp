/*
 * Ties each setting item to the printer data block that carries it and turns that block's bytes
 * into the caller's value. A caller looks the item up with SourceOfSettingItem, fetches the block,
 * checks its length against `atLeast`, then lets DecodeSettingItem write the value. The two
 * switches must agree, because the decoder checks no lengths itself.
 */
#include "outside/gs/setting_items.h"

#include <cstring>
#include <initializer_list>

#include "outside/gs/zrt45gs.h"

namespace ktr::gs {

namespace {

using printer::DataBlock;

// Highest byte first: 0, 0, 1, 44 gives 300. The caller must make sure that at + 3 lies inside
// `d`.
std::uint32_t Be32(std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint32_t{d[at]} << 24 | std::uint32_t{d[at + 1]} << 16 | std::uint32_t{d[at + 2]} << 8 | d[at + 3];
}

// Packs the values back to back in the machine's own byte order; memcpy lets the caller's buffer
// have any alignment.
void PutValues(void* buffer, std::initializer_list<std::uint32_t> values) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint32_t v : values) {
        std::memcpy(out, &v, sizeof v);
        out += sizeof v;
    }
}

} // namespace

std::optional<SettingItemSource> SourceOfSettingItem(std::int32_t item) {
    switch (item) {
    case kItemSleepTimes: return SettingItemSource{DataBlock::SleepTimes, 4, 8};
    case kItemSpecial:
    case kItemSpecial2:
    case kItemSpecial3: return SettingItemSource{DataBlock::SpecialSettings, 3, 1};
    case kItemRegistration:
        return SettingItemSource{DataBlock::Registration, printer::kRegistrationBytes, printer::kRegistrationBytes};
    case kItemRegistrationClass: return SettingItemSource{DataBlock::Registration, printer::kRegistrationBytes + 1, 1};
    case kItemCapabilities: return SettingItemSource{DataBlock::Capabilities, 36, 36};
    // One length serves all three items, so even the one-byte stop and position are refused when
    // the block is shorter than 8 bytes.
    case kItemCutStop:
    case kItemCutPosition:
    case kItemCutFlags: return SettingItemSource{DataBlock::CutPositions, 8, 4};
    case kItemTearOff: return SettingItemSource{DataBlock::TearOff, 4, 4};
    case kItemDensity: return SettingItemSource{DataBlock::Density, 8, 8};
    default: return std::nullopt;
    }
}

void DecodeSettingItem(std::int32_t item, std::span<const std::uint8_t> d, void* buffer) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    switch (item) {
    // Bytes 1, 0, 1, 44 become the values 1 and 300 (1 * 256 + 44); the second byte is skipped.
    case kItemSleepTimes: PutValues(buffer, {d[0], std::uint32_t{d[2]} << 8 | d[3]}); break;
    case kItemSpecial:
    case kItemSpecial2:
    case kItemSpecial3: bytes[0] = d[item == kItemSpecial ? 0 : item == kItemSpecial2 ? 1 : 2]; break;
    case kItemRegistration: std::memcpy(buffer, d.data(), printer::kRegistrationBytes); break;
    case kItemRegistrationClass: bytes[0] = d[printer::kRegistrationBytes]; break;
    case kItemCapabilities:
        for (std::size_t i = 0; i < 9; ++i) PutValues(bytes + 4 * i, {Be32(d, 4 * i)});
        break;
    case kItemCutStop:
    case kItemCutPosition:
    case kItemCutFlags:
        PutValues(buffer, {item == kItemCutStop ? d[0] : item == kItemCutPosition ? d[1] : Be32(d, 4)});
        break;
    case kItemTearOff: PutValues(buffer, {Be32(d, 0)}); break;
    case kItemDensity: PutValues(buffer, {Be32(d, 0), Be32(d, 4)}); break;
    default: break;
    }
}

} // namespace ktr::gs
