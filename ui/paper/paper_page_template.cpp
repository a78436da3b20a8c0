// The paper page's template and layout (design pixels at 96 dpi) and its
// caption and help-text tables.
#include <iterator>

#include "ui/paper/paper_page.h"
#include "ui/paper/paper_page_tables.h"

namespace ktr {

namespace {

using port::ControlKind;
using namespace paper;

// Controls only named by the help and caption tables.
constexpr port::ControlId kPaperHelp = 1130, kMediaHelp = 1123, kPortraitHelp = 1122, kLandscapeHelp = 1150,
                          kRotateHelp = 1149, kCopiesHelp = 1041, kFavouritesHelp = 1001, kOrientationHelp = 1374,
                          kScalingLabel = 1519, kCutterOn = 12290, kCutterOff = 1230;

// Each row gives id, kind, left, top, width, height and text. The page has two columns, 10 to 246
// and 262 to 580, so a moved control should keep those edges: kCustomPaper ends at 484 + 96 = 580.
// kCopiesSpin starts at 386, exactly where kCopies ends (336 + 50), so the two must move together.
// Combo heights run past the rows below (kPaper spans 26 to 326) because, as in Win32, they
// include the dropped list.
constexpr port::ControlTemplate kControls[] = {
    {kSizePreview, ControlKind::Picture, 10, 10, 236, 150, u""},
    {kPicturePreview, ControlKind::Picture, 10, 166, 236, 112, u""},
    {kFavouritesLabel, ControlKind::Text, 10, 288, 236, 14, u"Favorites:"},
    {kFavourites, ControlKind::Combo, 10, 304, 170, 200, u""},
    {kManageFavourites, ControlKind::Button, 186, 302, 60, 24, u"Manage"},
    {kSettingsNameLabel, ControlKind::Text, 10, 336, 90, 14, u"Settings name:"},
    {kSettingsName, ControlKind::Text, 102, 336, 144, 14, u""},
    {kPaperLabel, ControlKind::Text, 262, 10, 220, 14, u"Paper size:"},
    {kPaper, ControlKind::Combo, 262, 26, 216, 300, u""},
    {kCustomPaper, ControlKind::Button, 484, 24, 96, 24, u"Custom"},
    {kMediaLabel, ControlKind::Text, 262, 56, 220, 14, u"Media type:"},
    {kMedia, ControlKind::Combo, 262, 72, 216, 200, u""},
    {kCopiesLabel, ControlKind::Text, 262, 106, 70, 14, u"Copies:"},
    {kCopies, ControlKind::Edit, 336, 102, 50, 20, u"1"},
    {kCopiesSpin, ControlKind::UpDown, 386, 102, 16, 20, u""},
    {kScaleGroup, ControlKind::Group, 262, 128, 318, 52, u"Scaling"},
    {kScaling, ControlKind::CheckBox, 272, 148, 110, 16, u"Scaling"},
    {kScaleLabel, ControlKind::Text, 390, 150, 80, 14, u"Scale (%):"},
    {kScale, ControlKind::Edit, 472, 146, 50, 20, u"100"},
    {kOrientationGroup, ControlKind::Group, 262, 186, 318, 90, u"Orientation"},
    {kPortrait, ControlKind::Radio, 274, 206, 130, 16, u"Portrait", true},
    {kLandscape, ControlKind::Radio, 274, 228, 130, 16, u"Landscape"},
    {kRotate, ControlKind::CheckBox, 274, 252, 180, 16, u"Rotate"},
    {kOrientationLock, ControlKind::CheckBox, 420, 206, 150, 16, u"Lock"},
    {kSpecialSetting, ControlKind::CheckBox, 262, 284, 318, 16, u"Special"},
    {kSettingsList, ControlKind::Button, 262, 322, 100, 24, u"Settings List"},
    {kAbout, ControlKind::Button, 372, 322, 100, 24, u"About"},
    {kDefaults, ControlKind::Button, 482, 322, 98, 24, u"Defaults"},
};
// Derived from kControls at compile time, so the positions used for layout can't drift from those
// in the template. Change a position in kControls only.
constexpr auto kPlacements = PlacementsOf(kControls);

// Holds a pointer to kControls and a count taken from the array, so a new row is picked up without
// touching this line.
constexpr port::DialogTemplate kPaperTemplate{paper::kTemplate, kPageDesignWidth, kPageDesignHeight, kControls,
                                              std::size(kControls)};
// Points into kPlacements, which therefore has to stay at namespace scope. It uses the same design
// size as the template, since both describe positions in one coordinate space.
constexpr DialogLayout kLayout{kPageDesignWidth, kPageDesignHeight, kPlacements.data(), kPlacements.size()};

// Pairs a control id with the id of its caption text, and row order follows neither number. A row
// needs no counterpart in kControls: kScalingLabel, kCutterOn and kCutterOff appear here but not
// there.
constexpr ControlText kCaptions[] = {
    {kManageFavourites, 4330},
    {kCustomPaper, 4351},
    {kScaling, 4352},
    {kScaleLabel, 4353},
    {kPortrait, 4356},
    {kLandscape, 4357},
    {kRotate, 4358},
    {kOrientationLock, 4360},
    {kSpecialSetting, 4364},
    {kSettingsList, 4333},
    {kAbout, 4335},
    {kDefaults, 4361},
    {kFavouritesLabel, 4329},
    {kCopiesLabel, 4331},
    {kOrientationGroup, 4332},
    {kPaperLabel, 4350},
    {kMediaLabel, 4354},
    {kScalingLabel, 4355},
    {kSettingsNameLabel, 4349},
    {kCutterOn, 4362},
    {kCutterOff, 4363},
};

// Several ids may share one text, so that a field, its label and its spin button explain the same
// thing: kCopies, kCopiesSpin, kCopiesLabel and kCopiesHelp all give 5008. When a text id changes,
// change it in each row that carries it.
constexpr ControlText kHelpTexts[] = {
    {kSizePreview, 4995},
    {kPicturePreview, 4996},
    {kFavourites, 5006},
    {kManageFavourites, 5155},
    {kPaper, 4997},
    {kCustomPaper, 4998},
    {kMedia, 5000},
    {kCopies, 5008},
    {kCopiesSpin, 5008},
    {kScaling, 4999},
    {kScale, 4835},
    {kPortrait, 5001},
    {kLandscape, 5002},
    {kRotate, 5010},
    {kOrientationLock, 5012},
    {kSettingsList, 5009},
    {kAbout, 5007},
    {kDefaults, 4836},
    {kPaperHelp, 4997},
    {kPaperLabel, 4997},
    {kScaleGroup, 4835},
    {kMediaHelp, 5000},
    {kMediaLabel, 5000},
    {kPortraitHelp, 5001},
    {kLandscapeHelp, 5002},
    {kRotateHelp, 5010},
    {kSettingsNameLabel, 4834},
    {kCopiesLabel, 5008},
    {kCopiesHelp, 5008},
    {kFavouritesHelp, 5006},
    {kFavouritesLabel, 5006},
    {kOrientationHelp, 5011},
    {kCutterOn, 4837},
    {kCutterOff, 4838},
};

} // namespace

// Returns a reference to constant static data, so callers may keep it for the life of the program
// and must not free it.
const port::DialogTemplate& PaperPageTemplate() { return kPaperTemplate; }
const DialogLayout& PaperPageLayout() { return kLayout; }
// The span takes its length from the array and views static storage, so rows can be added above
// without changing a count here.
std::span<const ControlText> PaperPageCaptions() { return kCaptions; }
std::span<const ControlText> PaperPageHelpTexts() { return kHelpTexts; }

} // namespace ktr
