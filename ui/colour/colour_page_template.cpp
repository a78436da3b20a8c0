// The colour page's template (design pixels at 96 dpi) and its caption and
// help-text tables.
#include <iterator>

#include "ui/colour/colour_page.h"
#include "ui/paper/dialog_layout.h"

namespace ktr {

namespace {

using port::ControlKind;
using namespace colour_page;

// The last field is true on just two entries: 4509, the first tone radio, and kEmulation, the
// entry after the last one. The two marks bracket the eight radios, so a new radio belongs between
// them. The radios follow the order of kToneRadios, down the column at x 236 and then down the one
// at x 356, 18 pixels a row. The 200 of the combos takes in the dropped list, as in Win32
// templates; kMode at y 30 would otherwise cover kResolution at y 58.
constexpr port::ControlTemplate kControls[] = {
    {kNameLabel, ControlKind::Text, 12, 10, 90, 14, u"Settings name:"},
    {kSettingsName, ControlKind::Text, 104, 10, 300, 14, u""},
    {kPaperPicture, ControlKind::Picture, 12, 34, 180, 130, u""},
    {kPreviewLabel, ControlKind::Text, 12, 176, 180, 14, u"Preview"},
    {kPreview, ControlKind::Picture, 12, 192, 189, 137, u""},
    {kModeLabel, ControlKind::Text, 220, 34, 120, 14, u"Color mode:"},
    {kMode, ControlKind::Combo, 344, 30, 230, 200, u""},
    {kHidden, ControlKind::CheckBox, 220, 54, 10, 10, u""},
    {kResolutionLabel, ControlKind::Text, 220, 62, 120, 14, u"Resolution:"},
    {kResolution, ControlKind::Combo, 344, 58, 230, 200, u""},
    {kMonochrome, ControlKind::CheckBox, 220, 90, 200, 16, u"Grayscale"},
    {4509, ControlKind::Radio, 236, 110, 110, 16, u"Black only", true},
    {4500, ControlKind::Radio, 236, 128, 110, 16, u"Neutral"},
    {4501, ControlKind::Radio, 236, 146, 110, 16, u"Warm"},
    {4506, ControlKind::Radio, 236, 164, 110, 16, u"Cool"},
    {4502, ControlKind::Radio, 356, 110, 110, 16, u"Sepia"},
    {4503, ControlKind::Radio, 356, 128, 110, 16, u"Blue-black"},
    {4504, ControlKind::Radio, 356, 146, 110, 16, u"Light"},
    {4505, ControlKind::Radio, 356, 164, 110, 16, u"Dark"},
    {kEmulation, ControlKind::CheckBox, 220, 192, 120, 16, u"Emulation", true},
    {kTarget, ControlKind::Combo, 344, 190, 130, 200, u""},
    {kTargetButton, ControlKind::Button, 480, 188, 94, 24, u"Target..."},
    {kNote, ControlKind::Text, 220, 216, 354, 30, u""},
    {kReceiptButton, ControlKind::Button, 220, 290, 170, 24, u"Receipt Colors..."},
    {kAdjustButton, ControlKind::Button, 220, 322, 170, 24, u"Color Adjustment..."},
    {kDefaults, ControlKind::Button, 484, 322, 90, 24, u"Defaults"},
};

// Points at kControls instead of copying it, and takes the count from std::size so that it follows
// the table. The controls reach x 574 (344 + 230) and y 346 (322 + 24), which the shared page size
// has to cover.
constexpr port::DialogTemplate kTemplateOf{kTemplate, kPageDesignWidth, kPageDesignHeight, kControls,
                                           std::size(kControls)};

// Each pair is a control id and a text id. Some texts share the control's number (4501) and others
// don't (4500 takes 4922), so an id can't be derived from the other. The controls left out are
// those with an empty text in kControls.
constexpr ControlText kCaptions[] = {
    {kNameLabel, 4508},    {kPreviewLabel, 4547}, {kModeLabel, 4518},    {kResolutionLabel, 5160},
    {kMonochrome, 4507},   {4509, 4509},          {4500, 4922},          {4501, 4501},
    {4506, 4924},          {4502, 4502},          {4503, 4503},          {4504, 4927},
    {4505, 4928},          {kEmulation, 5161},    {kTargetButton, 5162}, {kReceiptButton, 4527},
    {kAdjustButton, 4525}, {kDefaults, 4526},
};

// A label and its control share one text, as do all eight radios (5167), and kNote repeats the
// text of kEmulation. Just kHidden has no entry.
constexpr ControlText kHelpTexts[] = {
    {kPaperPicture, 5175}, {kPreviewLabel, 5163},  {kPreview, 5163},
    {kModeLabel, 5164},    {kMode, 5164},          {kResolutionLabel, 5165},
    {kResolution, 5165},   {kMonochrome, 5166},    {4509, 5167},
    {4500, 5167},          {4501, 5167},           {4506, 5167},
    {4502, 5167},          {4503, 5167},           {4504, 5167},
    {4505, 5167},          {kEmulation, 5168},     {kTarget, 5169},
    {kTargetButton, 5170}, {kNote, 5168},          {kNameLabel, 5171},
    {kSettingsName, 5171}, {kReceiptButton, 5172}, {kAdjustButton, 5173},
    {kDefaults, 5085},
};

} // namespace

// The reference, like the two spans below, refers to constant tables with static storage, so
// callers may keep it.
const port::DialogTemplate& ColourPageTemplate() { return kTemplateOf; }
std::span<const ControlText> ColourPageCaptions() { return kCaptions; }
std::span<const ControlText> ColourPageHelpTexts() { return kHelpTexts; }

} // namespace ktr
