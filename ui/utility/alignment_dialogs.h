// The head alignment dialogs: 5110 (the normal alignment, in four steps:
// print the pattern, then the readings of each step) and 5111 (the detail
// alignment of the first group, three readings per row), offered from 5110
// after a set on long paper.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

namespace ktr {

struct PropertySheetContext;

namespace align_dialog {
inline constexpr std::uint32_t kTemplate = 5110;
inline constexpr port::ControlId kPrint = 1128, kSet = 1127, kClose = 6050, kDetail = 6078, kDetailCaption = 6080;
inline constexpr port::ControlId kSlider = 1227, kPicture = 6053, kInstruction = 6034;
inline constexpr port::ControlId kHelpInfo = 6051, kHelpPage = 1657;
inline constexpr port::ControlId kClassCaptions[] = {1200, 1198, 1199};
// The class pictures above the captions, in the same order.
inline constexpr port::ControlId kClassPictures[] = {1201, 1202, 1203};
// Back and next of steps 2, 3 and 4 (4 has set instead of next).
inline constexpr port::ControlId kBack[] = {1367, 1369, 1371};
inline constexpr port::ControlId kNext[] = {1368, 1370};
// The eight entries in reading order a1 to a4, b1 to b4.
struct Entry {
    port::ControlId radio, edit, upDown;
    int step;
};
inline constexpr Entry kEntries[] = {
    {1129, 6038, 6039, 2}, {1130, 6041, 6044, 3}, {1131, 6049, 6052, 4}, {1133, 6054, 6055, 4},
    {1136, 6042, 6043, 2}, {1137, 6061, 6062, 3}, {1138, 6063, 6064, 4}, {1139, 6065, 6066, 4},
};
} // namespace align_dialog

namespace detail_dialog {
inline constexpr std::uint32_t kTemplate = 5111;
inline constexpr port::ControlId kPrint = 6502, kSet = 6503, kSlider = 6535, kPicture = 6524, kInstruction = 6501;
inline constexpr port::ControlId kHelpInfo = 6505, kHelpPage = 6512, kClose = 2;
inline constexpr port::ControlId kClassCaptions[] = {6506, 6507, 6508};
inline constexpr port::ControlId kClassPictures[] = {6509, 6510, 6511};
inline constexpr port::ControlId kBack[] = {6518, 6522};
inline constexpr port::ControlId kNext = 6519;
struct Row {
    port::ControlId radio;
    port::ControlId edits[3], upDowns[3];
    int step;
};
inline constexpr Row kRows[] = {
    {6585, {6551, 6553, 6565}, {6552, 6554, 6566}, 2},
    {6586, {6556, 6558, 6567}, {6557, 6559, 6568}, 3},
    {6587, {6561, 6563, 6569}, {6562, 6564, 6570}, 3},
};
} // namespace detail_dialog

// Runs dialog 5110, and dialog 5111 when the person asks for the detail
// alignment (5110 closes first). Ends with 2.
std::int32_t RunHeadAlignmentDialog(port::Dialog* owner, PropertySheetContext& ctx);
std::int32_t RunDetailAlignmentDialog(port::Dialog* owner, PropertySheetContext& ctx);

} // namespace ktr
