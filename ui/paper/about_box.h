// The about box (dialog 126) of the paper page: the driver's name and
// version, and the printer's version when the printer can be asked.
#pragma once

#include "platform/dialog_controller.h"
#include "ui/utility/printer_version.h"

namespace ktr {

namespace about {
inline constexpr std::uint32_t kTemplate = 126;
inline constexpr std::uint32_t kTitleText = 4703;
inline constexpr port::ControlId kDriverText = 1205;
inline constexpr port::ControlId kPrinterVersion = kPrinterIdentityControl;
inline constexpr port::ControlId kPrinterDetail = kPrinterVersionControl;
inline constexpr port::ControlId kAskPrinter = 1297;
inline constexpr port::ControlId kOk = 1;
inline constexpr port::ControlId kCancel = 2;
inline constexpr std::int32_t kDesignWidth = 380;
inline constexpr std::int32_t kDesignHeight = 230;
} // namespace about

const port::DialogTemplate& AboutBoxTemplate();
void RunAboutBox(port::Dialog* owner);

} // namespace ktr
