// The layout page of the document sheet (dialog 332): the page order and
// the graded print speed (`paperOptionA`) with its automatic choice, next to
// the paper preview and a picture of the pages on the label.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/dialog_controller.h"
#include "ui/paper/dialog_layout.h"

namespace ktr {

namespace layout_page {
// The namespace keeps these names apart from those of the paper page, whose code uses `kTemplate`,
// `kDefaults`, `kSizePreview` and `kHelpTopic` unqualified for its own controls. Opening both
// namespaces in one scope would make such names ambiguous.
inline constexpr std::uint32_t kTemplate = 332;
inline constexpr std::uint32_t kTitleText = 5299;
inline constexpr port::ControlId kPagesLabel = 1301;
inline constexpr port::ControlId kPages = 1302;
inline constexpr port::ControlId kPagesIcon = 1262;
inline constexpr port::ControlId kBorder = 1160;
inline constexpr port::ControlId kBorderIcon = 1198;
inline constexpr port::ControlId kOrderGroup = 1165;
inline constexpr port::ControlId kNormalOrder = 1158;
inline constexpr port::ControlId kReverseOrder = 1159;
inline constexpr port::ControlId kNormalIcon = 1184;
inline constexpr port::ControlId kReverseIcon = 1185;
inline constexpr port::ControlId kSpeedGroup = 1166;
inline constexpr port::ControlId kAutomatic = 1224;
inline constexpr port::ControlId kSpeed = 1225;
inline constexpr port::ControlId kSpeedText = 1283;
inline constexpr port::ControlId kSlowIcon = 1244;
inline constexpr port::ControlId kFastIcon = 1245;
inline constexpr port::ControlId kAutoSlowIcon = 1246;
inline constexpr port::ControlId kAutoFastIcon = 1247;
inline constexpr port::ControlId kDefaults = 1148;
inline constexpr port::ControlId kSettingsNameLabel = 1147;
inline constexpr port::ControlId kSettingsName = 1163;
inline constexpr port::ControlId kSizePreview = 1299;
inline constexpr port::ControlId kPicture = 1150;

inline constexpr std::int32_t kPreviewView = 5;
inline constexpr std::int32_t kLastPosition = 8;
// Slow-drying media stop three positions short of `kLastPosition`. `ChooseMedia` caps the stored
// `paperOptionA` for the same media, so changing one limit calls for a look at the other.
inline constexpr std::int32_t kLastSlowMediaPosition = 5;
// In an HTML Help path `::/` stands between the compiled help file and the topic inside it, so
// this is just the topic half and needs a file name in front.
inline constexpr char16_t kHelpTopic[] = u"::/HAS_INFO.html";

inline constexpr port::Colour kShadow{64, 64, 64};
inline constexpr port::Colour kGrid{80, 80, 80};
inline constexpr port::Colour kPage{255, 255, 255};
} // namespace layout_page

const port::DialogTemplate& LayoutPageTemplate();
const DialogLayout& LayoutPageLayout();
// The caller owns the controller; the template and the layout above come as references and stay
// with their owner.
std::unique_ptr<port::DialogController> MakeLayoutPage();

} // namespace ktr
