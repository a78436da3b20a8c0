// The colour settings page of the document sheet: colour mode, resolution,
// grayscale and its tone, emulation of a printing standard, with a live
// preview of a sample picture. It edits the colour block and three public
// fields of the sheet's working device mode, and opens the colour
// adjustment, emulation-target and receipt-colour dialogs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/dialog_controller.h"
#include "ui/core/page_services.h"

namespace ktr {

namespace colour_page {
inline constexpr std::uint32_t kTemplate = 109;
inline constexpr std::uint32_t kTitleText = 5296;
inline constexpr port::ControlId kPaperPicture = 1300;
// The paper preview view this page draws in kPaperPicture.
inline constexpr std::int32_t kPaperView = 4;
inline constexpr port::ControlId kPreviewLabel = 4547;
inline constexpr port::ControlId kPreview = 4516;
inline constexpr port::ControlId kModeLabel = 4518;
inline constexpr port::ControlId kMode = 4510;
inline constexpr port::ControlId kHidden = 1294;
inline constexpr port::ControlId kResolutionLabel = 4802;
inline constexpr port::ControlId kResolution = 4803;
inline constexpr port::ControlId kMonochrome = 4507;
inline constexpr port::ControlId kEmulation = 1290;
inline constexpr port::ControlId kTarget = 4511;
inline constexpr port::ControlId kTargetButton = 1291;
inline constexpr port::ControlId kNote = 1257;
inline constexpr port::ControlId kNameLabel = 4508;
inline constexpr port::ControlId kSettingsName = 4522;
inline constexpr port::ControlId kReceiptButton = 4527;
inline constexpr port::ControlId kAdjustButton = 4525;
inline constexpr port::ControlId kDefaults = 4526;

// The tone radios and the toneSelect each stands for.
struct ToneRadio {
    port::ControlId id;
    std::int32_t tone;
};
inline constexpr std::int32_t kToneBlackOnly = 255;
inline constexpr ToneRadio kToneRadios[] = {
    {4509, kToneBlackOnly}, {4500, 1}, {4501, 2}, {4506, 3}, {4502, 4}, {4503, 5}, {4504, 6}, {4505, 7},
};

inline constexpr std::uint32_t kMessageReceiptColoursOff = 4112;
inline constexpr std::uint32_t kTextCurrentSettings = 4714;
inline constexpr std::uint32_t kTextEmulationMismatch = 5279;
inline constexpr char16_t kHelpTopic[] = u"::/HCS_INFO.html";
// substitutionOn bit 0: receipt colours are used.
inline constexpr std::int32_t kSubstitutionOn = 1;
} // namespace colour_page

const port::DialogTemplate& ColourPageTemplate();
std::span<const ControlText> ColourPageCaptions();
std::span<const ControlText> ColourPageHelpTexts();
std::unique_ptr<port::DialogController> MakeColourPage();

} // namespace ktr
