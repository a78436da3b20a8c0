// The cut settings page of the document sheet: whether and where the
// automatic cutter cuts, with a picture of the cut positions. It edits the
// sheet's working device mode.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/dialog_controller.h"
#include "ui/core/records.h"
#include "ui/paper/dialog_layout.h"

namespace ktr {

namespace cut {
inline constexpr std::uint32_t kTemplate = 391;
inline constexpr std::uint32_t kTitleText = 5297;
inline constexpr port::ControlId kCutter = 12290;
inline constexpr port::ControlId kGroup = 9023;
inline constexpr port::ControlId kPicture = 1287;
inline constexpr port::ControlId kBeforeFirst = 1233;
inline constexpr port::ControlId kAfterLast = 1234;
inline constexpr port::ControlId kDuring = 1245;
inline constexpr port::ControlId kLabelMode = 1228;
inline constexpr port::ControlId kPageMode = 1229;
inline constexpr port::ControlId kWithinPage = 1247;
inline constexpr port::ControlId kCount = 6044;
inline constexpr port::ControlId kSpin = 6045;
inline constexpr port::ControlId kCountLabel = 1284;
inline constexpr port::ControlId kUnit = 1239;
inline constexpr port::ControlId kLabelModeIcon = 1285;
inline constexpr port::ControlId kPageModeIcon = 1286;
inline constexpr port::ControlId kDefaults = 1235;
inline constexpr port::ControlId kNameLabel = 1292;
inline constexpr port::ControlId kSettingsName = 1293;

// cutFlags bits
inline constexpr std::uint32_t kFlagBeforeFirst = 1u << 0;
inline constexpr std::uint32_t kFlagAfterLast = 1u << 1;
inline constexpr std::uint32_t kFlagDuring = 1u << 4;
inline constexpr std::uint32_t kFlagPageMode = 1u << 8;
inline constexpr std::uint32_t kFlagWithinPage = 1u << 12;

inline constexpr std::int32_t kMaxCount = 9999;
inline constexpr std::int32_t kMinCount = 1;
inline constexpr std::uint32_t kMinimumCutLength = 381; // 0.1 mm: 38.1 mm
inline constexpr std::uint32_t kTextPageModeUnit = 4395;
inline constexpr std::uint32_t kTextLabelModeUnit = 4396;
inline constexpr std::uint32_t kMessageShortLabel = 4109;
inline constexpr char16_t kHelpTopic[] = u"::/HPS_CSD_INFO.html";
} // namespace cut

// The cut pitch of a paper (its length, plus the gap for kind 0) and the
// smallest count of labels between cuts that keeps a cut 38.1 mm long.
std::uint32_t CutPitch(const PaperRecord& paper);
std::int32_t MinimumCutCount(const PaperRecord& paper);

const port::DialogTemplate& CutPageTemplate();
const DialogLayout& CutPageLayout();
std::unique_ptr<port::DialogController> MakeCutPage();

} // namespace ktr
