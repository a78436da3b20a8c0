#include "outside/di/paper_table.h"

#include <cstring>
#include <vector>

#include "outside/di/handles.h"
#include "outside/di/zrt45di.h"
#include "platform/text.h"

namespace ktr::difm {

namespace {

// One preset, lengths in 0.1 mm. Margins are label-relative; liners lie
// outside the label width. Every side (margin, plus liner for liner kinds)
// is at least 2.7 mm so that no preset is marked as not printable.
struct PaperPreset {
    std::uint32_t number;
    const char16_t* name;
    std::uint32_t kind;
    std::uint32_t width, length;
    std::uint32_t top, bottom, left, right;
    std::uint32_t gap, leftLiner, rightLiner;
    std::uint32_t inch;
    std::uint32_t fieldMask;
};

constexpr PaperPreset kPresets[] = {
    {300, u"Die-cut label 50 x 30 mm", kKindDieCut, 500, 300, 15, 15, 15, 15, 30, 15, 15, 0, 0},
    {301, u"Die-cut label 100 x 50 mm", kKindDieCut, 1000, 500, 15, 15, 15, 15, 30, 15, 15, 0, 0},
    {302, u"Die-cut label 100 x 150 mm", kKindDieCut, 1000, 1500, 15, 15, 15, 15, 30, 15, 15, 0, 0},
    {303, u"Die-cut label 3 x 2 in", kKindDieCut, 762, 508, 15, 15, 15, 15, 32, 15, 15, 1, 0},
    {304, u"Die-cut label 4 x 6 in", kKindDieCut, 1016, 1524, 15, 15, 15, 15, 32, 15, 15, 1, 0},
    {305, u"Label on liner 100 x 60 mm", kKindDieCutLiner, 1000, 600, 0, 0, 0, 0, 30, 30, 30, 0, 0},
    {306, u"Label on liner 2 x 1 in", kKindDieCutLiner, 508, 254, 0, 0, 0, 0, 30, 30, 30, 1, 0},
    {307, u"Continuous 4 x 6 in", kKindContinuous, 1016, 1524, 15, 15, 27, 27, 0, 0, 0, 1, 0},
    {308, u"Continuous 50 x 100 mm", kKindContinuous, 500, 1000, 15, 15, 27, 27, 0, 0, 0, 0, 0},
    {309, u"Continuous 100 x 100 mm", kKindContinuous, 1000, 1000, 15, 15, 27, 27, 0, 0, 0, 0, 0},
    // The head prints 108.7 mm at most: on the widest roll the right margin
    // takes the rest.
    {310, u"Continuous 120 x 100 mm", kKindContinuous, 1200, 1000, 15, 15, 27, 113, 0, 0, 0, 0, 0},
    {311, u"Black mark 100 x 50 mm", kKindMarkContinuous, 1000, 500, 15, 15, 27, 27, 40, 0, 0, 0, 0},
    {312, u"Black mark 4 x 3 in", kKindMarkContinuous, 1016, 762, 15, 15, 27, 27, 40, 0, 0, 1, 0},
    {313, u"Black mark label 100 x 75 mm", kKindMarkLabel, 1000, 750, 15, 15, 27, 27, 40, 0, 0, 0, 0},
    {314, u"Tag stock 80 x 120 mm", kKindTag, 800, 1200, 15, 15, 27, 27, 0, 0, 0, 0, 0},
    {315, u"Black mark tag 50 x 100 mm", kKindMarkTag, 500, 1000, 8, 8, 27, 27, 30, 0, 0, 0, 0},
    {316, u"Clear die-cut label 50 x 30 mm", kKindClearDieCut, 500, 300, 15, 15, 15, 15, 30, 15, 15, 0, 0},
    {317, u"Clear black mark 100 x 50 mm", kKindClearMarkContinuous, 1000, 500, 15, 15, 27, 27, 40, 0, 0, 0, 0},
    {318, u"Perforated tag 50 x 100 mm", kKindPerforated, 500, 1000, 15, 15, 27, 27, 30, 0, 0, 0, 0},
    {319, u"Clear mark label 100 x 75 mm", kKindClearMarkLabel, 1000, 750, 15, 15, 27, 27, 40, 0, 0, 0, 0},
    // The template of user-defined sizes. Its values are also what a repair
    // falls back to, so they lie inside the limits of nearly every kind:
    // side margins 2.7 mm, top and bottom 1.5 mm, a 3.0 mm gap, 1.5 mm liners.
    {kCustomSizePaper, u"Customize", kKindDieCut, 1000, 1000, 15, 15, 27, 27, 30, 15, 15, 0,
     kMaskGap | kMaskLeftLiner | kMaskRightLiner},
};

PaperRecord MakeRecord(const PaperPreset& s) {
    PaperRecord r;
    std::memset(&r, 0, sizeof r);
    r.paperTag = s.number;
    r.paperNumber = s.number;
    SetFieldText(r.paperName, s.name);
    r.fieldMask = s.fieldMask;
    r.paperKind = s.kind;
    r.paperWidth = s.width;
    r.paperLength = s.length;
    r.printableWidth = s.width - s.left - s.right;
    r.printableLength = s.length - s.top - s.bottom;
    r.topMargin = s.top;
    r.bottomMargin = s.bottom;
    r.leftMargin = s.left;
    r.rightMargin = s.right;
    r.labelGap = s.gap;
    r.leftLiner = s.leftLiner;
    r.rightLiner = s.rightLiner;
    r.unitsInch = s.inch;
    return r;
}

} // namespace

std::span<const PaperRecord> PaperTable() {
    static const std::vector<PaperRecord> table = [] {
        std::vector<PaperRecord> records;
        for (const auto& preset : kPresets) records.push_back(MakeRecord(preset));
        return records;
    }();
    return table;
}

const PaperRecord* FindPaper(std::uint32_t number) {
    for (const auto& r : PaperTable()) {
        if (r.paperNumber == number) return &r;
    }
    return nullptr;
}

} // namespace ktr::difm

KTR_EXPORT std::int32_t DifmGetPaperInfo(std::uint64_t handle, void* buffer, std::uint32_t number) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        using namespace ktr::difm;
        if (!IsLive(handle)) return 0;
        const auto table = PaperTable();
        if (buffer == nullptr) return static_cast<std::int32_t>(table.size());
        if (number == 0) {
            std::memcpy(buffer, table.data(), table.size_bytes());
            return static_cast<std::int32_t>(table.size());
        }
        const ktr::PaperRecord* record = FindPaper(number);
        if (record == nullptr) return 0;
        std::memcpy(buffer, record, sizeof *record);
        return 1;
    });
}
