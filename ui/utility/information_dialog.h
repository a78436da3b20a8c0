// Dialog 393 of the utility page's P button: print the printer's
// information on the printer itself, or save the information report to a
// text file (read from the printer on a worker thread).
#pragma once

#include <cstdint>

#include "platform/dialog.h"

namespace ktr {

struct PropertySheetContext;

namespace information_dialog {
inline constexpr std::uint32_t kTemplate = 393;
inline constexpr port::ControlId kPrint = 1228, kSave = 1229, kPath = 1257, kBrowse = 1308;
inline constexpr port::ControlId kOk = 1, kCancel = 2;
// Papers narrower (printable width) or shorter than these, in 0.1 mm,
// cannot carry the information print.
inline constexpr std::uint32_t kMinPrintWidth = 942, kMinPrintLength = 380;
} // namespace information_dialog

// 1 (OK) when the person chose to print the information and the paper
// takes it; 2 (Cancel) otherwise, also after a report was saved.
std::int32_t RunInformationDialog(port::Dialog* owner, PropertySheetContext& ctx);

} // namespace ktr
