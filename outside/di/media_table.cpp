#include "outside/di/media_table.h"

#include <cstring>
#include <vector>

#include "outside/di/handles.h"
#include "outside/di/zrt45di.h"

namespace ktr::difm {

namespace {

// Presets carry the duty percentages of their kind at 600 dpi, in the order
// group 1 black, cyan, magenta, yellow, group 2 black, cyan, magenta, yellow.
struct MediaPreset {
    std::uint32_t number;
    const char16_t* name;
    std::uint32_t kind;
    std::uint32_t duty[8];
};

constexpr MediaPreset kPresets[] = {
    {1, u"Plain paper label", kMediaPlain, {46, 50, 50, 50, 40, 40, 40, 40}},
    {2, u"Glossy film label", kMediaFilm, {46, 50, 50, 50, 40, 40, 40, 40}},
    {257, u"Matte coated label", kMediaMatte, {55, 59, 61, 59, 52, 52, 54, 52}},
    {258, u"Glossy paper label", kMediaGlossy, {85, 80, 80, 80, 85, 75, 75, 75}},
    {261, u"Synthetic label", kMediaSynthetic, {77, 77, 77, 77, 64, 68, 64, 77}},
};

MediaRecord MakeRecord(const MediaPreset& s) {
    MediaRecord r;
    std::memset(&r, 0, sizeof r);
    r.mediaNumber = s.number;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&r);
    // Stops after 63 characters, so the last of the 64 name slots keeps its zero from the memset
    // and a longer name is cut but still terminated. Characters go in low byte first.
    for (std::size_t i = 0; s.name[i] != 0 && i + 1 < kMediaNameChars; ++i) {
        const auto c = static_cast<std::uint16_t>(s.name[i]);
        bytes[kMediaNameOffset + 2 * i] = static_cast<std::uint8_t>(c);
        bytes[kMediaNameOffset + 2 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    }
    std::memcpy(bytes + kMediaKindOffset, &s.kind, sizeof s.kind);
    for (std::size_t i = 0; i < 8; ++i) r.inkDuty[i] = s.duty[i];
    return r;
}

} // namespace

std::span<const MediaRecord> MediaTable() {
    static const std::vector<MediaRecord> table = [] {
        std::vector<MediaRecord> records;
        for (const auto& preset : kPresets) records.push_back(MakeRecord(preset));
        return records;
    }();
    return table;
}

} // namespace ktr::difm

KTR_EXPORT std::int32_t DifmGetMediaDataCnt(std::uint64_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        using namespace ktr::difm;
        if (!IsLive(handle)) return 0;
        return static_cast<std::int32_t>(MediaTable().size());
    });
}

KTR_EXPORT std::int32_t DifmGetMediaData(std::uint64_t handle, void* buffer) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        using namespace ktr::difm;
        if (!IsLive(handle)) return 0;
        const auto table = MediaTable();
        if (buffer != nullptr) std::memcpy(buffer, table.data(), table.size_bytes());
        return static_cast<std::int32_t>(table.size());
    });
}
