/*
 * Runs the document and printer sheets by answering the reasons the property-sheet host sends. The
 * start reason creates the thread's context, and OpenSheet, the choice of working device mode, the
 * library loads and AddPages then fill it in that order, each using what the earlier ones left
 * there. Later calls find the same context through CurrentSheet, until destroy frees it. A start
 * returns 1 on success, or one of the two failure codes below.
 */
#include "ui/core/property_sheets.h"

#include "outside/di/zrt45di.h"
#include "platform/text.h"
#include "ui/core/caller_devmode.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/devmode_validation.h"
#include "ui/core/page_services.h"
#include "ui/core/printer_settings.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/screen_dpi.h"

namespace ktr {

namespace {

constexpr std::int32_t kStartFailed = -1;   // no printer, model or help file
constexpr std::int32_t kLibraryMissing = 0; // a library of the pages cannot be loaded
constexpr std::uint32_t kUtilityShown = 1;
constexpr char16_t kResourceLibrary[] = u"ZRT45RD";
constexpr char16_t kColourLibrary[] = u"ZRT45CC";
constexpr char16_t kStatusLibrary[] = u"ZRT45GS";

// Opens what every sheet needs: the printer, the model, the tables and
// the help file's path. False when the printer, the model or the help path
// cannot be had.
bool OpenSheet(PropertySheetContext& ctx, const char16_t* printerName, port::PrinterHandle callerPrinter) {
    // Whatever was opened before a failure stays in the context, whose destructor releases it, so
    // the early returns need no clean-up.
    if (printerName == nullptr) return false;
    ctx.printerName = printerName;
    ctx.callerPrinter = callerPrinter;
    ctx.printer = port::OpenPrinter(ctx.printerName, port::PrinterAccess::Use);
    if (!ctx.printer) return false;
    ctx.model = DifmMapper(difm::kMapperKind, ctx.printerName.c_str());
    if (!ctx.model) return false;
    const PrinterSettings settings(ctx.printer);
    // An unreadable table does not stop the sheet; it opens with an empty list instead.
    ctx.papers = settings.PaperTable().value_or(std::vector<PaperRecord>{});
    ctx.media = settings.MediaTable().value_or(std::vector<MediaRecord>{});
    port::DriverInfo driver;
    if (!port::GetDriverInfo(ctx.printer, driver)) return false;
    ctx.driverDirectory = driver.driverDirectory;
    // The driver's own help path wins. Otherwise the name that InstallPrinter stored is put behind
    // the driver directory, so "a.chm" becomes the directory, "/" and "a.chm".
    if (!driver.helpFile.empty()) {
        ctx.helpPath = driver.helpFile;
    } else if (auto name = settings.Text(pd::APUI_DRVHELPNAME); name && !name->empty()) {
        ctx.helpPath = driver.driverDirectory + u"/" + *name;
    } else {
        return false;
    }
    return true;
}

// The printer's default device mode when it validates, else the factory
// defaults.
bool DefaultWorkingDevMode(PropertySheetContext& ctx) {
    // The stored mode reaches ctx.working only after it has validated. The fallback uses the model
    // handle and printer already held by the context, so OpenSheet must have succeeded first.
    if (auto stored = PrinterDefaultDevMode(ctx.printer); stored && ValidateDevMode(*stored, ctx.printer)) {
        ctx.working = *stored;
        return true;
    }
    return BuildDefaultDevMode(ctx.model, ctx.printer, ctx.working);
}

// A setting that cannot be read counts as 0, which hides a conditional page. A stored 2 shows a
// PrintLayout page but not a Utility page.
bool Shown(PageCondition condition, const PrinterSettings& settings) {
    switch (condition) {
    case PageCondition::Always: return true;
    case PageCondition::PrintLayout: return settings.Dword(pd::APUI_DWPRINTLAYOUT, 0) != 0;
    case PageCondition::Utility: return settings.Dword(pd::APUI_BUTILITY, 0) == kUtilityShown;
    }
    return false;
}

// Offers the entries to the host in table order. The callback, the sheet and the resource library
// must already be in the context, because each page is built from them.
void AddPages(PropertySheetContext& ctx, std::span<const SheetPageEntry> pages) {
    const PrinterSettings settings(ctx.printer);
    for (const auto& entry : pages) {
        // The two page arrays have kMaxSheetPages slots; entries left over once these are full are
        // not added.
        if (ctx.pageCount == kMaxSheetPages) break;
        if (!Shown(entry.condition, settings)) continue;
        port::SheetPage page;
        page.dialog = entry.dialog;
        page.title = LoadText(ctx.model, entry.titleText);
        page.iconLibrary = ctx.resources;
        page.iconId = entry.iconId;
        page.iconSize = entry.iconSize;
        page.flags = entry.flags;
        page.makeController = entry.makeController;
        // Hidden or refused pages take no slot: of three entries with the middle one hidden, the
        // third lands at index 1.
        if (auto handle = port::AddSheetPage(ctx.callback, ctx.sheet, page)) {
            // The template id and the handle share one index, so the id is stored before pageCount
            // moves on in the next line.
            ctx.pageTemplates[ctx.pageCount] = entry.dialog ? entry.dialog->id : 0;
            ctx.pages[ctx.pageCount++] = handle;
        }
    }
}

bool OwnPage(const PropertySheetContext& ctx, void* handle) {
    if (handle == nullptr) return false;
    for (std::size_t i = 0; i < ctx.pageCount; ++i) {
        if (ctx.pages[i] == handle) return true;
    }
    return false;
}

// Acts only for a page that AddPages recorded in this thread's context; for a foreign handle, or
// with no context, it changes nothing and still returns 1.
std::int32_t SetResult(PROPSHEETUI_INFO& info, std::intptr_t parameter, DevMode* out, bool wantsOut) {
    auto* result = reinterpret_cast<SETRESULT_INFO*>(parameter);
    PropertySheetContext* ctx = CurrentSheet();
    if (!ctx || !result || !OwnPage(*ctx, result->hSetResult)) return 1;
    info.Result = static_cast<std::uintptr_t>(result->Result);
    // Copies a whole DevMode, so the caller's buffer must have room for all of it.
    if (wantsOut && out) *out = ctx->working;
    return 1;
}

// Needed before AddPages, which reaches the host through these two members.
void StartContext(PropertySheetContext& ctx, PROPSHEETUI_INFO& info) {
    ctx.sheet = info.hComPropSheet;
    ctx.callback = reinterpret_cast<port::PropertySheetCallback>(info.pfnComPropSheet);
}

} // namespace

std::int32_t DocumentPropertySheets(PROPSHEETUI_INFO& info, std::intptr_t parameter,
                                    std::span<const SheetPageEntry> pages) {
    RefreshScreenDpi();
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info.lParamInit);
    switch (info.Reason) {
    case PROPSHEETUI_REASON_INIT: {
        if (!header) return kStartFailed;
        // A failed start leaves the context in the slot; the destroy
        // reason frees it.
        PropertySheetContext& ctx = StartSheetContext();
        StartContext(ctx, info);
        if (!OpenSheet(ctx, header->pszPrinterName, header->hPrinter)) return kStartFailed;
        if (header->pdmIn) {
            DevMode caller = CopyCallerDevMode(header->pdmIn);
            // Taken before validation, so the copy is kept even when the caller's mode is turned
            // down and the sheet works from the default.
            ctx.callerCopy = caller;
            if (ValidateDevMode(caller, ctx.printer)) {
                ctx.working = caller;
                ctx.fromCaller = true;
            }
        }
        // The default is built only when the caller gave no device mode or one that did not
        // validate.
        if (!ctx.fromCaller && !DefaultWorkingDevMode(ctx)) return kStartFailed;
        ctx.readOnly = (header->fMode & kModeReadOnly) != 0;
        // Loaded before AddPages because every page is handed ctx.resources for its icon. If just
        // one of the two libraries loads, it stays in the context until that is freed.
        ctx.resources = port::LoadLibraryFrom(ctx.driverDirectory, kResourceLibrary);
        ctx.colour = port::LoadLibraryFrom(ctx.driverDirectory, kColourLibrary);
        if (!ctx.resources || !ctx.colour) return kLibraryMissing;
        AddPages(ctx, pages);
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: EndSheetContext(); return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
        // Without a header there is no output buffer, and only the page's result is passed on.
        return SetResult(info, parameter, header ? header->pdmOut : nullptr,
                         header && (header->fMode & DM_OUT_BUFFER) != 0);
    default: return 1;
    }
}

std::int32_t DevicePropertySheets(PROPSHEETUI_INFO* info, std::intptr_t parameter,
                                  std::span<const SheetPageEntry> pages) {
    RefreshScreenDpi();
    if (!info) return kStartFailed;
    auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    if (!header) return kStartFailed;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        PropertySheetContext& ctx = StartSheetContext();
        StartContext(ctx, *info);
        if (!OpenSheet(ctx, header->pszPrinterName, header->hPrinter)) return kStartFailed;
        // This header brings no device mode, so the sheet starts from the printer's default or the
        // factory's; fromCaller stays false.
        if (!DefaultWorkingDevMode(ctx)) return kStartFailed;
        ctx.readOnly = (header->Flags & DPS_NOPERMISSION) != 0;
        ctx.resources = port::LoadLibraryFrom(ctx.driverDirectory, kResourceLibrary);
        ctx.status = port::LoadLibraryFrom(ctx.driverDirectory, kStatusLibrary);
        ctx.statusLoaded = ctx.status != nullptr;
        if (!ctx.resources || !ctx.status) return kLibraryMissing;
        AddPages(ctx, pages);
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: EndSheetContext(); return 1;
    // The printer sheet hands back no device mode: the null buffer leaves only the result to be
    // passed on.
    case PROPSHEETUI_REASON_SET_RESULT: return SetResult(*info, parameter, nullptr, false);
    default: return 1;
    }
}

} // namespace ktr
