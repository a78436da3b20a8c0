// The cut page's template and layout (design pixels at 96 dpi) and its
// caption and help-text tables.
#include "ui/paper/cut_page.h"
#include "ui/paper/cut_page_tables.h"

#include <iterator>

#include "rd/resource_ids.h"

namespace ktr {

namespace {

using port::ControlKind;
using namespace cut;

// Both mode icons use this one point, in the template and in the placements, so changing the pair
// moves the two of them together in both tables.
constexpr std::int32_t kIconLeft = 470, kIconTop = 266;

// These positions hold as they stand at 96 dpi, where ApplyPageLayout returns without moving a
// control. The spin control starts exactly where the count edit ends (392 + 50 = 442), so a new
// left or width for the edit means a new left for the spin.
constexpr port::ControlTemplate kControls[] = {
    {kNameLabel, ControlKind::Text, 12, 10, 90, 14, u"Settings name:"},
    {kSettingsName, ControlKind::Text, 104, 10, 300, 14, u""},
    {kCutter, ControlKind::CheckBox, 12, 32, 300, 16, u"Cutter"},
    {kGroup, ControlKind::Group, 10, 54, 570, 298, u"Cut"},
    {kPicture, ControlKind::Picture, 33, 72, rd::kCutPictureWidth, rd::kCutPictureHeight, u""},
    {kBeforeFirst, ControlKind::CheckBox, 24, 196, 280, 16, u"Before"},
    {kAfterLast, ControlKind::CheckBox, 24, 216, 280, 16, u"After"},
    {kDuring, ControlKind::CheckBox, 24, 236, 280, 16, u"During"},
    {kLabelMode, ControlKind::Radio, 44, 258, 260, 16, u"Labels", true},
    {kPageMode, ControlKind::Radio, 44, 278, 260, 16, u"Pages"},
    {kWithinPage, ControlKind::CheckBox, 64, 298, 280, 16, u"Within"},
    {kCountLabel, ControlKind::Text, 320, 260, 70, 14, u"Every"},
    {kCount, ControlKind::Edit, 392, 256, 50, 20, u"1"},
    {kSpin, ControlKind::UpDown, 442, 256, 16, 20, u""},
    {kUnit, ControlKind::Text, 320, 284, 140, 14, u"labels"},
    {kLabelModeIcon, ControlKind::Icon, kIconLeft, kIconTop, 0, 0, u""},
    {kPageModeIcon, ControlKind::Icon, kIconLeft, kIconTop, 0, 0, u""},
    {kDefaults, ControlKind::Button, 480, 322, 90, 24, u"Defaults"},
};

// Repeats the rectangles of kControls and adds the icon resource for the two icon rows. At other
// resolutions a layout moves controls to its rows, so a position edited in one table alone would
// differ between 96 dpi and a scaled screen. Icon rows carry no size because LoadLayoutIcons works
// it out from the icon itself.
constexpr ControlPlacement kPlacements[] = {
    {kNameLabel, 12, 10, 90, 14, 0},
    {kSettingsName, 104, 10, 300, 14, 0},
    {kCutter, 12, 32, 300, 16, 0},
    {kGroup, 10, 54, 570, 298, 0},
    {kPicture, 33, 72, rd::kCutPictureWidth, rd::kCutPictureHeight, 0},
    {kBeforeFirst, 24, 196, 280, 16, 0},
    {kAfterLast, 24, 216, 280, 16, 0},
    {kDuring, 24, 236, 280, 16, 0},
    {kLabelMode, 44, 258, 260, 16, 0},
    {kPageMode, 44, 278, 260, 16, 0},
    {kWithinPage, 64, 298, 280, 16, 0},
    {kCountLabel, 320, 260, 70, 14, 0},
    {kCount, 392, 256, 50, 20, 0},
    {kSpin, 442, 256, 16, 20, 0},
    {kUnit, 320, 284, 140, 14, 0},
    {kLabelModeIcon, kIconLeft, kIconTop, 0, 0, rd::kIconCutLabelMode},
    {kPageModeIcon, kIconLeft, kIconTop, 0, 0, rd::kIconCutPageMode},
    {kDefaults, 480, 322, 90, 24, 0},
};

constexpr port::DialogTemplate kCutTemplate{cut::kTemplate, kPageDesignWidth, kPageDesignHeight, kControls,
                                            std::size(kControls)};
// Has to give the same page size as the template above. The group box ends at 10 + 570 = 580 and
// 54 + 298 = 352, which leaves a margin of 10 pixels inside 590 by 362.
constexpr DialogLayout kLayout{kPageDesignWidth, kPageDesignHeight, kPlacements, std::size(kPlacements)};

// Pairs a control with the number of its UI text. Controls with changing content, such as
// kSettingsName and kCount, have no row here.
constexpr ControlText kCaptions[] = {
    {kCutter, 4362},     {kGroup, 4401},     {kBeforeFirst, 4388}, {kAfterLast, 4389},
    {kDuring, 4390},     {kLabelMode, 4391}, {kPageMode, 4392},    {kWithinPage, 4393},
    {kCountLabel, 4394}, {kDefaults, 4397},  {kNameLabel, 4349},
};

// Controls that belong together share one text: the picture with both icons, and the count edit
// with its label, spin and unit.
constexpr ControlText kHelpTexts[] = {
    {kPicture, 4844},    {kLabelModeIcon, 4844}, {kPageModeIcon, 4844}, {kBeforeFirst, 4839},
    {kAfterLast, 4840},  {kDuring, 4841},        {kLabelMode, 4842},    {kPageMode, 4845},
    {kWithinPage, 4846}, {kCountLabel, 4847},    {kCount, 4847},        {kSpin, 4847},
    {kUnit, 4847},       {kDefaults, 4843},      {kNameLabel, 4834},    {kCutter, 4837},
};

} // namespace

const port::DialogTemplate& CutPageTemplate() { return kCutTemplate; }
const DialogLayout& CutPageLayout() { return kLayout; }
// The spans point at constant arrays with static storage, so callers may keep them.
std::span<const ControlText> CutPageCaptions() { return kCaptions; }
std::span<const ControlText> CutPageHelpTexts() { return kHelpTexts; }

} // namespace ktr
