// The emulation-target dialog (394): the gamma, tone curve and matching of
// the emulated printing standard, the three bytes of matchingParams.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "ui/colour/colour_adjustment.h" // EndDialog

namespace ktr {

namespace emulation_target {
inline constexpr std::uint32_t kTemplate = 394;
inline constexpr std::uint32_t kCaptionText = 4439;
inline constexpr port::ControlId kGammaLabel = 1326;
inline constexpr port::ControlId kGamma = 1327;
inline constexpr port::ControlId kCurveLabel = 1329;
inline constexpr port::ControlId kCurve = 1330;
inline constexpr port::ControlId kMatchingLabel = 1332;
inline constexpr port::ControlId kMatching = 1331;
inline constexpr port::ControlId kOk = 1334;
inline constexpr port::ControlId kCancel = 1335;

// The values of each list in list order.
inline constexpr std::uint8_t kGammaValues[] = {4, 1, 2, 3};
inline constexpr std::uint8_t kCurveValues[] = {1, 2, 3, 4};
inline constexpr std::uint8_t kMatchingValues[] = {2, 1, 0};
// With matching 0 there is no curve to choose.
inline constexpr std::uint8_t kNoMatching = 0;
} // namespace emulation_target

const port::DialogTemplate& EmulationTargetTemplate();
std::span<const ControlText> EmulationTargetCaptions();
std::span<const ControlText> EmulationTargetHelpTexts();

std::unique_ptr<port::DialogController> MakeEmulationTarget(DevMode& dm, std::uint64_t model, EndDialog end);

} // namespace ktr
