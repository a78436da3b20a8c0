// The paper page of the document sheet: paper, media, copies, scaling,
// orientation and rotation, favourites, defaults, the settings list and
// the about box. It edits the sheet's working device mode.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/dialog_controller.h"
#include "ui/core/records.h"
#include "ui/paper/dialog_layout.h"

namespace ktr {

namespace paper {
inline constexpr std::uint32_t kTemplate = 107;
inline constexpr std::uint32_t kTitleText = 5295;
inline constexpr port::ControlId kSizePreview = 1103;
inline constexpr port::ControlId kPicturePreview = 1105;
inline constexpr port::ControlId kFavourites = 1292;
inline constexpr port::ControlId kFavouritesLabel = 1047;
inline constexpr port::ControlId kManageFavourites = 1295;
inline constexpr port::ControlId kPaper = 1102;
inline constexpr port::ControlId kPaperLabel = 1516;
inline constexpr port::ControlId kCustomPaper = 1101;
inline constexpr port::ControlId kMedia = 1108;
inline constexpr port::ControlId kMediaLabel = 1129;
inline constexpr port::ControlId kCopies = 1110;
inline constexpr port::ControlId kCopiesSpin = 1294;
inline constexpr port::ControlId kCopiesLabel = 1049;
inline constexpr port::ControlId kScaleGroup = 1145;
inline constexpr port::ControlId kScaling = 1109;
inline constexpr port::ControlId kScale = 1107;
inline constexpr port::ControlId kScaleLabel = 1128;
inline constexpr port::ControlId kScaleUnit = 1531;
inline constexpr port::ControlId kOrientationGroup = 1050;
inline constexpr port::ControlId kPortrait = 1100;
inline constexpr port::ControlId kLandscape = 1126;
inline constexpr port::ControlId kRotate = 1124;
inline constexpr port::ControlId kOrientationLock = 1375;
inline constexpr port::ControlId kSpecialSetting = 1290;
inline constexpr port::ControlId kSettingsNameLabel = 1520;
inline constexpr port::ControlId kSettingsName = 1104;
inline constexpr port::ControlId kSettingsList = 1293;
inline constexpr port::ControlId kAbout = 1296;
inline constexpr port::ControlId kDefaults = 1125;

inline constexpr std::int32_t kPreviewView = 2;
inline constexpr std::int32_t kFavouriteIconSize = 16; // design pixels
inline constexpr std::int32_t kMinCopies = 1;
inline constexpr std::size_t kCopiesDigits = 4;
inline constexpr std::size_t kScaleDigits = 3;
inline constexpr std::int16_t kFullScale = 100;
inline constexpr std::int16_t kPortraitValue = 1;
inline constexpr std::int16_t kLandscapeValue = 2;
// Media of this class dry slowly: the print speed is limited and the
// graded paper option may not exceed 10.
inline constexpr std::uint32_t kSlowMediaClass = 2;
inline constexpr std::uint32_t kSlowMediaMaxOption = 10;
// APUI_SPECIALSET's first byte: bit 7 is shown in 1290.
inline constexpr std::uint8_t kSpecialSettingShown = 0x80;

inline constexpr std::uint32_t kTextPaperUnavailable = 5311;
inline constexpr std::uint32_t kTextFavouritePaperUnavailable = 5312;
inline constexpr std::uint32_t kTextFavouriteUnavailable = 5313;
inline constexpr std::uint32_t kCaptionPaperUnavailable = 5314;
inline constexpr std::uint32_t kMessageShortLabel = 4109;
inline constexpr std::uint32_t kMessageSlowMedia = 4110;
inline constexpr std::uint32_t kMessageSlowMediaLeft = 4113;
inline constexpr char16_t kHelpTopic[] = u"::/HBS_INFO.html";
} // namespace paper

// The settings the paper page compares with its snapshot.
struct PaperPageSettings {
    std::int32_t paperNumber, mediaNumber;
    std::uint32_t scalingOn;
    std::int32_t scale, copies, orientation;
    std::uint32_t rotation, lockFlags;
    std::uint32_t cutControl, cutValue, cutInterval, cutFlags;
    friend bool operator==(const PaperPageSettings&, const PaperPageSettings&) = default;
};
PaperPageSettings PaperPageSettingsOf(const DevMode& dm);

// Raises both cut counts so that a cut is at least 38.1 mm long when the
// cutter is on; true when they had to be raised (message 4109).
bool RaiseCutCounts(DevMode& dm);

const port::DialogTemplate& PaperPageTemplate();
const DialogLayout& PaperPageLayout();
std::unique_ptr<port::DialogController> MakePaperPage();

} // namespace ktr
