// The receipt-colour registration dialog's template (design pixels at 96 dpi).
#include <iterator>

#include "ui/colour/receipt_registration.h"

namespace ktr {

namespace {

using port::ControlKind;
using namespace registration;

// The edit, up-down and trackbar ids written as numbers here are those of kColourRows: red 1257,
// 1331, 1226, then green 1259, 1333, 1229, then blue 1258, 1334, 1230. The two tables have to
// change together, and the ids do not run in colour order. The three rows lie 28 pixels apart, at
// y 10, 38 and 66. A combo's height reaches over the rows below it: kChartSize runs from y 98 to
// 198 while the next row starts at 126.
constexpr port::ControlTemplate kControls[] = {
    {1227, ControlKind::Text, 12, 14, 50, 14, u"Red"},
    {1257, ControlKind::Edit, 64, 10, 40, 20, u"0"},
    {1331, ControlKind::UpDown, 104, 10, 16, 20, u""},
    {1226, ControlKind::TrackBar, 124, 8, 200, 26, u""},
    {1228, ControlKind::Text, 12, 42, 50, 14, u"Green"},
    {1259, ControlKind::Edit, 64, 38, 40, 20, u"0"},
    {1333, ControlKind::UpDown, 104, 38, 16, 20, u""},
    {1229, ControlKind::TrackBar, 124, 36, 200, 26, u""},
    {1225, ControlKind::Text, 12, 70, 50, 14, u"Blue"},
    {1258, ControlKind::Edit, 64, 66, 40, 20, u"0"},
    {1334, ControlKind::UpDown, 104, 66, 16, 20, u""},
    {1230, ControlKind::TrackBar, 124, 64, 200, 26, u""},
    {kSwatch, ControlKind::Picture, 336, 10, 76, 76, u""},
    {1264, ControlKind::Text, 12, 102, 80, 14, u"Chart size"},
    {kChartSize, ControlKind::Combo, 94, 98, 60, 100, u""},
    {1265, ControlKind::Text, 164, 102, 60, 14, u"Patches"},
    {kPatchCount, ControlKind::Text, 226, 102, 40, 14, u"25"},
    {1266, ControlKind::Text, 12, 130, 80, 14, u"Step"},
    {kStep, ControlKind::Combo, 94, 126, 60, 100, u""},
    {kPrint, ControlKind::Button, 322, 124, 90, 24, u"Print chart"},
    {1267, ControlKind::Text, 12, 164, 80, 14, u"Refine patch"},
    {kRefinePatch, ControlKind::Combo, 94, 160, 60, 200, u""},
    {kFineKind, ControlKind::Combo, 164, 160, 150, 120, u""},
    {kPrintFine, ControlKind::Button, 322, 158, 90, 24, u"Print fine chart"},
    {1268, ControlKind::Text, 12, 196, 80, 14, u"Register patch"},
    {kRegisterPatch, ControlKind::Combo, 94, 192, 60, 200, u""},
    {kName, ControlKind::Edit, 164, 192, 150, 20, u""},
    {kRegister, ControlKind::Button, 322, 190, 90, 24, u"Register"},
    {kAbandon, ControlKind::Button, 322, 222, 90, 24, u"Abandon chart"},
    {kList, ControlKind::ListView, 12, 256, 400, 140, u""},
    {kListSwatch, ControlKind::Picture, 422, 256, 60, 60, u""},
    {kShowSettings, ControlKind::Button, 12, 404, 90, 24, u"Settings"},
    {kDelete, ControlKind::Button, 108, 404, 90, 24, u"Delete"},
    {kImport, ControlKind::Button, 204, 404, 90, 24, u"Import"},
    {kExport, ControlKind::Button, 300, 404, 90, 24, u"Export"},
    {kClose, ControlKind::Button, 396, 440, 90, 24, u"Close"},
    {kHelp, ControlKind::Button, 300, 440, 90, 24, u"Help"},
};

// The size leaves a margin of 12 pixels: Close ends at 396 + 90 = 486 of 498 across and at 440 +
// 24 = 464 of 476 down. The count is taken from the array, so a control added above needs no
// second edit here.
constexpr port::DialogTemplate kTemplateOf{kTemplate, 498, 476, kControls, std::size(kControls)};

} // namespace

// The template is a constant with static lifetime, so the returned reference stays valid while the
// program runs.
const port::DialogTemplate& ReceiptRegistrationTemplate() { return kTemplateOf; }

} // namespace ktr
