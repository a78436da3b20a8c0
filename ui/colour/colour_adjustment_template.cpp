// The colour adjustment dialog's template (design pixels at 96 dpi) and its
// caption and help-text tables.
#include <iterator>

#include "ui/colour/colour_adjustment.h"

namespace ktr {

namespace {

using port::ControlKind;
using namespace adjustment;

// The ids written as numbers are those of kRows and must stay equal to them, since the controller
// reaches these controls through that table. Each row puts its up-down control flush against the
// edit box (292 + 40 = 332) and its bar at 356. At design size a balance bar is 200 by 17, which
// leaves PaintBalanceRamp a track of 200 - 2 * 17 = 166 pixels. kCloseBox has no entry here
// although Command handles it.
constexpr port::ControlTemplate kControls[] = {
    {kPreviewLabel, ControlKind::Text, 12, 10, 189, 14, u"Preview"},
    {kPreview, ControlKind::Picture, 12, 26, 189, 137, u""},
    {4788, ControlKind::Text, 220, 14, 70, 14, u"Cyan"},
    {4787, ControlKind::Edit, 292, 10, 40, 20, u"0"},
    {1324, ControlKind::UpDown, 332, 10, 16, 20, u""},
    {4783, ControlKind::ScrollBar, 356, 12, 200, 17, u""},
    {4789, ControlKind::Text, 220, 40, 70, 14, u"Magenta"},
    {4792, ControlKind::Edit, 292, 36, 40, 20, u"0"},
    {1295, ControlKind::UpDown, 332, 36, 16, 20, u""},
    {4784, ControlKind::ScrollBar, 356, 38, 200, 17, u""},
    {4790, ControlKind::Text, 220, 66, 70, 14, u"Yellow"},
    {4793, ControlKind::Edit, 292, 62, 40, 20, u"0"},
    {1296, ControlKind::UpDown, 332, 62, 16, 20, u""},
    {4785, ControlKind::ScrollBar, 356, 64, 200, 17, u""},
    {4791, ControlKind::Text, 220, 92, 70, 14, u"Black"},
    {4794, ControlKind::Edit, 292, 88, 40, 20, u"0"},
    {1297, ControlKind::UpDown, 332, 88, 16, 20, u""},
    {4786, ControlKind::ScrollBar, 356, 90, 200, 17, u""},
    {4795, ControlKind::Text, 220, 124, 70, 14, u"Density"},
    {4796, ControlKind::Edit, 292, 120, 40, 20, u"0"},
    {1298, ControlKind::UpDown, 332, 120, 16, 20, u""},
    {4797, ControlKind::TrackBar, 356, 118, 200, 26, u""},
    {4801, ControlKind::Text, 220, 156, 70, 14, u"Contrast"},
    {4800, ControlKind::Edit, 292, 152, 40, 20, u"0"},
    {1299, ControlKind::UpDown, 332, 152, 16, 20, u""},
    {4802, ControlKind::TrackBar, 356, 150, 200, 26, u""},
    {kGammaLabel, ControlKind::Text, 12, 182, 90, 14, u"Gamma:"},
    {kGamma, ControlKind::Combo, 104, 178, 150, 120, u""},
    {kSharpnessLabel, ControlKind::Text, 12, 210, 90, 14, u"Sharpness:"},
    {kSharpness, ControlKind::Combo, 104, 206, 150, 120, u""},
    {kVivid, ControlKind::CheckBox, 12, 236, 240, 16, u"Vivid colors"},
    {kHalftoneGroup, ControlKind::Group, 270, 182, 286, 70, u"Halftoning"},
    {kDither, ControlKind::Radio, 282, 200, 260, 16, u"Ordered dither", true},
    {kDiffusion, ControlKind::Radio, 282, 222, 260, 16, u"Fine error diffusion"},
    {kDefaults, ControlKind::Button, 12, 268, 90, 24, u"Defaults"},
    {kOk, ControlKind::Button, 272, 268, 90, 24, u"OK"},
    {kCancel, ControlKind::Button, 368, 268, 90, 24, u"Cancel"},
    {kHelp, ControlKind::Button, 464, 268, 90, 24, u"Help"},
};

// The size leaves a margin of 12 pixels beyond the bars (356 + 200 = 556) and below the buttons
// (268 + 24 = 292). A control added outside these bounds needs a larger template; the count
// follows the array by itself.
constexpr port::DialogTemplate kTemplateOf{kTemplate, 568, 304, kControls, std::size(kControls)};

// Covers the controls that carry wording in kControls. Edit boxes, bars and lists are left out
// because Initialise and ShowAll fill them, and the window's own caption is set from kCaptionText.
constexpr ControlText kCaptions[] = {
    {kPreviewLabel, 4547}, {4788, 5176},           {4789, 5177},
    {4790, 5178},          {4791, 5179},           {4795, 4894},
    {4801, 4902},          {kGammaLabel, 4512},    {kSharpnessLabel, 5180},
    {kVivid, 4514},        {kHalftoneGroup, 4890}, {kDither, 4943},
    {kDiffusion, 4944},    {kDefaults, 4526},      {kOk, 4592},
    {kCancel, 5181},       {kHelp, 5182},
};

// Used for both tooltips and context help, so a change here shows in both. The edit box, bar and
// up-down control of a row share one text, and the four balance rows share 5183; the two halftone
// buttons share 5189.
constexpr ControlText kHelpTexts[] = {
    {kPreview, 5163},  {4787, 5183},   {4783, 5183},       {1324, 5183},   {4792, 5183},    {4784, 5183},
    {1295, 5183},      {4793, 5183},   {4785, 5183},       {1296, 5183},   {4794, 5183},    {4786, 5183},
    {1297, 5183},      {4796, 5184},   {4797, 5184},       {1298, 5184},   {4800, 5185},    {4802, 5185},
    {1299, 5185},      {kGamma, 5186}, {kSharpness, 5187}, {kVivid, 5188}, {kDither, 5189}, {kDiffusion, 5189},
    {kDefaults, 5190}, {kOk, 5191},    {kCancel, 5192},
};

} // namespace

// The template refers to kControls, and both have static storage, so the reference stays valid for
// as long as the module is loaded.
const port::DialogTemplate& ColourAdjustmentTemplate() { return kTemplateOf; }
// The span views the static table and copies nothing.
std::span<const ControlText> ColourAdjustmentCaptions() { return kCaptions; }
std::span<const ControlText> ColourAdjustmentHelpTexts() { return kHelpTexts; }

} // namespace ktr
