/*
 * Decides which papers may be chosen, builds their lines for the drop-down and copies a chosen
 * record into the device mode. `FillPaperList` sets the not-printable flag that `PaperSelectable`
 * and `PaperListText` then read, so records need a pass through it before their flags mean
 * anything. `TakePaper` derives the public size fields and keeps the full record beside them.
 */
#include "ui/paper/paper_list.h"

#include "platform/text.h"

namespace ktr {

using namespace paper_list;

namespace {

bool SideGapsCount(std::uint32_t kind) { return kind == 0 || kind == kPaperKindLabelOnLiner; }

} // namespace

bool HasNarrowSide(const PaperRecord& paper) {
    const bool gaps = SideGapsCount(paper.paperKind);
    // Added in 64 bits so that large values cannot wrap to a small sum. A margin of 20 with a side
    // gap of 10 gives 30 and passes for kinds 0 and 8; for other kinds the 20 stands alone and is
    // too narrow.
    const std::uint64_t left = std::uint64_t{paper.leftMargin} + (gaps ? paper.leftLiner : 0);
    const std::uint64_t right = std::uint64_t{paper.rightMargin} + (gaps ? paper.rightLiner : 0);
    return left < kNarrowestSide || right < kNarrowestSide;
}

bool PaperSelectable(const PaperRecord& paper, bool smallMargin) {
    return smallMargin || paper.notPrintable == 0 || paper.paperKind == kPaperKindLabelOnLiner ||
           paper.paperKind == kKindContinuousLabel;
}

std::u16string PaperListText(const PaperRecord& paper, bool smallMargin) {
    const std::u16string_view name = FieldText(paper.paperName);
    if (PaperSelectable(paper, smallMargin)) return std::u16string(name);
    // The empty case needs its own branch because `substr(1)` throws on an empty string.
    return kNotPrintableMark + std::u16string(name.empty() ? name : name.substr(1));
}

std::size_t PaperPosition(std::span<const PaperRecord> papers, std::uint32_t number) {
    for (std::size_t i = 0; i < papers.size(); ++i) {
        if (papers[i].paperNumber == number) return i;
    }
    // A missing number looks the same as a match in the first place, so callers cannot tell the
    // two apart.
    return 0;
}

std::int32_t FillPaperList(port::Dialog& dialog, port::ControlId list, std::span<PaperRecord> papers, bool smallMargin,
                           std::uint32_t wanted) {
    dialog.ClearItems(list);
    std::int32_t chosen = 0;
    for (std::size_t i = 0; i < papers.size(); ++i) {
        PaperRecord& paper = papers[i];
        if (!smallMargin) {
            const bool exempt = paper.paperKind == kPaperKindLabelOnLiner || paper.paperKind == kKindContinuousLabel;
            // Written into the caller's records before the line text is made. With small margins
            // allowed the old flags stay, but `PaperSelectable` then ignores them.
            paper.notPrintable = !exempt && HasNarrowSide(paper) ? 1 : 0;
        }
        dialog.AddItem(list, PaperListText(paper, smallMargin));
        if (paper.paperNumber == wanted)
            chosen = PaperSelectable(paper, smallMargin) ? static_cast<std::int32_t>(i) : 0;
    }
    return chosen;
}

std::int16_t DevModePaperWidth(const PaperRecord& paper) {
    std::uint64_t width = paper.paperWidth;
    // The side gaps belong to the liner, so a label 1000 wide with gaps of 20 and 30 is given as
    // 1050.
    if (paper.paperKind == kPaperKindLabelOnLiner) width += std::uint64_t{paper.leftLiner} + paper.rightLiner;
    return static_cast<std::int16_t>(width);
}

std::int16_t DevModePaperLength(const PaperRecord& paper) {
    std::uint64_t length = paper.paperLength;
    if (paper.paperKind == kPaperKindLabelOnLiner) length += paper.labelGap;
    return static_cast<std::int16_t>(length);
}

void TakePaper(DevMode& dm, const PaperRecord& paper) {
    // Numbers above 32767 turn negative here: 40000 is stored as -25536. Readers cast back through
    // `uint16_t` to get 40000 again.
    dm.dmPaperSize = static_cast<std::int16_t>(paper.paperNumber);
    dm.dmPaperWidth = DevModePaperWidth(paper);
    dm.dmPaperLength = DevModePaperLength(paper);
    SetFieldText(dm.dmFormName, FieldText(paper.paperName));
    dm.currentPaper = paper;
}

} // namespace ktr
