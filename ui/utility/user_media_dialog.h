// The user media type dialog (template 402): the printer's media list, the
// name, base kind and eight ink duties of a user media type, registered,
// changed or deleted by the administrator.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

namespace ktr {

struct PropertySheetContext;

namespace media_dialog {
inline constexpr std::uint32_t kTemplate = 402;
inline constexpr port::ControlId kList = 1702, kName = 1704, kKind = 1706, kKindCaption = 1705;
inline constexpr port::ControlId kRegister = 1741, kDelete = 1742, kClose = 1744, kHelp = 1745;
// The level rows in the order of the duties: group 1 black, cyan, magenta,
// yellow, then group 2.
struct LevelRow {
    port::ControlId caption, edit, upDown, bar;
};
inline constexpr LevelRow kLevels[] = {
    {1720, 1721, 1722, 1723}, {1708, 1709, 1710, 1711}, {1712, 1713, 1714, 1715}, {1716, 1717, 1718, 1719},
    {1737, 1738, 1740, 1739}, {1725, 1726, 1728, 1727}, {1729, 1730, 1732, 1731}, {1733, 1734, 1736, 1735},
};
} // namespace media_dialog

// Runs dialog 402 on the sheet's printer; ends with 2 (closed).
std::int32_t RunUserMediaDialog(port::Dialog* owner, PropertySheetContext& ctx);

} // namespace ktr
