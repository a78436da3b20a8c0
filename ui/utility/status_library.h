// The status library ZRT45GS as the utility pages use it: the status
// record, the printer's setting items, the registration record and the
// waiting functions, all found by name in the library the sheet loaded
// from the driver directory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "outside/gs/zrt45gs.h"
#include "platform/library.h"
#include "platform/posted_message.h"
#include "platform/spooler.h"

namespace ktr {

struct PropertySheetContext;

using WaitingFunction = std::uint32_t (*)(void* printer);

inline constexpr std::size_t kRegistrationBytes = 12;
using RegistrationRecord = std::array<std::int8_t, kRegistrationBytes>;

// Results of AnalyzeBSCCRegData.
inline constexpr std::int32_t kRegistrationUnreadable = -1;
inline constexpr std::int32_t kRegistrationNone = 0;

// The sheet's status library, loaded from the driver directory the first
// time it is asked for; null when it cannot be loaded.
port::LibraryHandle SheetStatusLibrary(PropertySheetContext& ctx);

// GetStateBSCC into a zeroed record; false when the printer cannot be read
// (the record is then all zero).
bool ReadStatusRecord(PropertySheetContext& ctx, gs::StatusRecord& record);
// GetSettingStatus; false when the item cannot be read.
bool ReadSettingItem(PropertySheetContext& ctx, std::int32_t item, void* buffer);
// AnalyzeBSCCRegData, from the library loaded by path for this one call.
std::int32_t AnalyzeRegistration(PropertySheetContext& ctx, RegistrationRecord& record);

// A waiting function by its name; null when the library lacks it.
WaitingFunction FindWaitingFunction(PropertySheetContext& ctx, const char* name);
// Tells the library which window the waiting functions of this printer
// report to (null: none). A library without the call learns nothing.
void NameWaitWindow(PropertySheetContext& ctx, port::WindowHandle window);

} // namespace ktr
