// The custom paper dialog's template (design pixels at 96 dpi).
#include <iterator>

#include "outside/cp/custom_paper_dialog.h"
#include "platform/modal_dialog.h"

namespace ktr::ccpd {

namespace {

using port::ControlKind;

// Each row gives id, kind, x, y, width, height and text. The number added to kFirstFieldLabel
// follows the field order of TypedPaperValues, so 0 is the width, 6 the gap and 8 the right gap; a
// label given another number would no longer match its value. Fields stand in two columns with
// edits at x 136 and 346, and the right one ends at 346 + 70 = 416, level with the combos (136 +
// 280) and Cancel (328 + 88).
constexpr port::ControlTemplate kControls[] = {
    {kPaperLabel, ControlKind::Text, 12, 12, 120, 16, u"Paper:"},
    {kPaperList, ControlKind::Combo, 136, 10, 280, 200, u""},
    {kNameLabel, ControlKind::Text, 12, 44, 120, 16, u"Paper name:"},
    {kName, ControlKind::Edit, 136, 40, 280, 22, u""},
    {kKindLabel, ControlKind::Text, 12, 74, 120, 16, u"Paper kind:"},
    {kKind, ControlKind::Combo, 136, 70, 280, 200, u""},
    {kMillimetres, ControlKind::Radio, 136, 102, 100, 18, u"mm", true},
    {kInches, ControlKind::Radio, 246, 102, 100, 18, u"inch"},
    {kFirstFieldLabel + 0, ControlKind::Text, 12, 136, 120, 16, u"Width:"},
    {kWidth, ControlKind::Edit, 136, 132, 70, 22, u""},
    {kFirstFieldLabel + 1, ControlKind::Text, 222, 136, 120, 16, u"Length:"},
    {kLength, ControlKind::Edit, 346, 132, 70, 22, u""},
    {kFirstFieldLabel + 2, ControlKind::Text, 12, 166, 120, 16, u"Top margin:"},
    {kTop, ControlKind::Edit, 136, 162, 70, 22, u""},
    {kFirstFieldLabel + 3, ControlKind::Text, 222, 166, 120, 16, u"Bottom margin:"},
    {kBottom, ControlKind::Edit, 346, 162, 70, 22, u""},
    {kFirstFieldLabel + 4, ControlKind::Text, 12, 196, 120, 16, u"Left margin:"},
    {kLeft, ControlKind::Edit, 136, 192, 70, 22, u""},
    {kFirstFieldLabel + 5, ControlKind::Text, 222, 196, 120, 16, u"Right margin:"},
    {kRight, ControlKind::Edit, 346, 192, 70, 22, u""},
    {kFirstFieldLabel + 6, ControlKind::Text, 12, 226, 120, 16, u"Gap/Mark length:"},
    {kGap, ControlKind::Edit, 136, 222, 70, 22, u""},
    {kFirstFieldLabel + 7, ControlKind::Text, 12, 256, 120, 16, u"Left gap:"},
    {kLeftGap, ControlKind::Edit, 136, 252, 70, 22, u""},
    {kFirstFieldLabel + 8, ControlKind::Text, 222, 256, 120, 16, u"Right gap:"},
    {kRightGap, ControlKind::Edit, 346, 252, 70, 22, u""},
    {kRegister, ControlKind::Button, 12, 292, 96, 26, u"Register"},
    {kDelete, ControlKind::Button, 116, 292, 96, 26, u"Delete"},
    {port::kCommandOk, ControlKind::Button, 232, 292, 88, 26, u"OK"},
    {port::kCommandCancel, ControlKind::Button, 328, 292, 88, 26, u"Cancel"},
};

// The size leaves 12 pixels beyond the last controls: 416 + 12 = 428 across and 292 + 26 + 12 =
// 330 down. The control count follows the array, but a new bottom row needs the height raised by
// hand.
constexpr port::DialogTemplate kTemplateOfDialog{kTemplate, 428, 330, kControls, std::size(kControls)};

} // namespace

// The reference is to a constant with static storage, so it stays valid for the whole run and the
// caller frees nothing.
const port::DialogTemplate& CustomPaperTemplate() { return kTemplateOfDialog; }

} // namespace ktr::ccpd
