// ZRT45AN, the status monitor's decoding library (outside the package, a
// stand-in here): it takes the printer's status bytes, the driver's job
// notices and state codes into the monitor's record, and keeps the
// monitor's display choices and window position per printer. The monitor
// binds these by name. Results: 1 success, 0 failure.
#pragma once

#include <cstdint>

#include "outside/an/monitor_choices.h"
#include "outside/an/monitor_record.h"
#include "platform/export.h"

namespace ktr::an {

// GetCommandData kinds.
enum CommandKind : std::int32_t {
    kKindStatusBytes = 0,
    kKindJobNotice = 1,
    kKindStateCode = 2, // one byte
};

} // namespace ktr::an

// Decodes `data` of `kind` into `record` (a ktr::an::MonitorRecord).
// `resources` is the monitor's resource library (unused here).
KTR_EXPORT std::int32_t GetCommandData(void* resources, std::int32_t kind, const std::uint8_t* data,
                                       std::uint32_t length, void* record);
// The printer's driver folder into `buffer` (`bytes` long, NUL-ended);
// `needed` gets the bytes it takes. A null buffer asks for the size only.
KTR_EXPORT std::int32_t GetDriverFilePath(const char16_t* printer, char16_t* buffer, std::uint32_t bytes,
                                          std::uint32_t* needed);
// Told of each job notice before it is decoded.
KTR_EXPORT std::int32_t SetWindowHandle(void* window, std::uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam);
// The window position: `rect` is a ktr::an::WindowPoint of `bytes` (16).
KTR_EXPORT std::int32_t SetWindowPoint(const char16_t* printer, std::int32_t what, const void* rect,
                                       std::uint32_t bytes);
KTR_EXPORT std::int32_t GetWindowPoint(const char16_t* printer, void* rect, std::uint32_t bytes);
KTR_EXPORT std::int32_t CheckAccess();
// The display and auto-start choices (a ktr::an::WakeUpChoices).
KTR_EXPORT std::int32_t SetWakeUpModeRegistratop(const char16_t* printer, const void* choices);
KTR_EXPORT std::int32_t GetWakeUpModeRegistratop(const char16_t* printer, void* choices);
