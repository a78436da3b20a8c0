/*
 * Calls the status library's functions through pointers looked up by name for each call. The sheet
 * context keeps one library handle, loaded on first need, and state reads, setting reads and
 * waiting functions share it. Registration analysis opens and frees a handle of its own, leaving
 * the shared one alone.
 */
#include "ui/utility/status_library.h"

#include <cstring>

#include "ui/core/property_sheet_context.h"

namespace ktr {

namespace {

constexpr char16_t kStatusLibrary[] = u"ZRT45GS";

using GetStateFunction = std::int32_t (*)(void*, void*);
using GetSettingFunction = std::int32_t (*)(void*, std::int32_t, void*);
using AnalyzeFunction = std::int32_t (*)(void*, void*);
using SetWaitDialogFunction = void (*)(void*, void*);

// Null stands for both a library that did not load and a missing name, so callers test one
// pointer. F must match the entry's real signature, as the cast checks nothing.
template <typename F>
F Entry(PropertySheetContext& ctx, const char* name) {
    port::LibraryHandle library = SheetStatusLibrary(ctx);
    return library ? reinterpret_cast<F>(port::FindEntryPoint(library, name)) : nullptr;
}

} // namespace

port::LibraryHandle SheetStatusLibrary(PropertySheetContext& ctx) {
    // A failed load leaves the handle null, so the next call tries again.
    if (!ctx.status && !ctx.driverDirectory.empty()) {
        ctx.status = port::LoadLibraryFrom(ctx.driverDirectory, kStatusLibrary);
        ctx.statusLoaded = ctx.status != nullptr;
    }
    return ctx.status;
}

bool ReadStatusRecord(PropertySheetContext& ctx, gs::StatusRecord& record) {
    std::memset(&record, 0, sizeof record);
    auto getState = Entry<GetStateFunction>(ctx, "GetStateBSCC");
    // This call fails with -1, while GetSettingStatus below fails with 0.
    if (!getState || getState(ctx.printer, &record) == -1) {
        std::memset(&record, 0, sizeof record);
        return false;
    }
    return true;
}

bool ReadSettingItem(PropertySheetContext& ctx, std::int32_t item, void* buffer) {
    auto getSetting = Entry<GetSettingFunction>(ctx, "GetSettingStatus");
    return getSetting && getSetting(ctx.printer, item, buffer) != 0;
}

std::int32_t AnalyzeRegistration(PropertySheetContext& ctx, RegistrationRecord& record) {
    // Loaded by path for each reading and freed again.
    port::LibraryHandle library = port::LoadLibraryFrom(ctx.driverDirectory, kStatusLibrary);
    if (!library) return kRegistrationUnreadable;
    std::int32_t result = kRegistrationUnreadable;
    if (auto analyze = reinterpret_cast<AnalyzeFunction>(port::FindEntryPoint(library, "AnalyzeBSCCRegData"))) {
        // The result is taken before the library is freed, as the code behind the pointer may be
        // gone afterwards.
        result = analyze(ctx.printer, record.data());
    }
    port::FreeLibrary(library);
    return result;
}

WaitingFunction FindWaitingFunction(PropertySheetContext& ctx, const char* name) {
    return Entry<WaitingFunction>(ctx, name);
}

void NameWaitWindow(PropertySheetContext& ctx, port::WindowHandle window) {
    if (auto set = Entry<SetWaitDialogFunction>(ctx, "SetWaitDialog")) set(ctx.printer, window);
}

} // namespace ktr
