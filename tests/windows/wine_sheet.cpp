// The sheet step of the test host (Windows only): the common property-sheet
// host's part played by this program, the cut page driven with window
// messages, a picture of every page, and the device mode handed back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The driver's records first: the system headers define some of their
// names (DM_OUT_BUFFER ...) as macros of the same values.
#include "platform/dib.h"
#include "platform/text.h"
#include "ui/colour/colour_adjustment.h"
#include "ui/colour/colour_page.h"
#include "ui/colour/emulation_target.h"
#include "ui/colour/receipt_registration.h"
#include "ui/paper/cut_page.h"
#include "ui/utility/alignment_dialogs.h"
#include "ui/utility/user_media_dialog.h"
#include "ui/utility/utility_page.h"
#include "ui/zrt45ui.h"

#include "tests/windows/wine_sheet.h"

namespace ktr::wine {

namespace {

std::intptr_t HostCallback(void* sheet, std::uint32_t function, std::intptr_t first, std::intptr_t second) {
    auto* host = static_cast<Host*>(sheet);
    if (function == 1) { // add a page
        HPROPSHEETPAGE page = ::CreatePropertySheetPageW(reinterpret_cast<PROPSHEETPAGEW*>(first));
        if (page) host->pages.push_back(page);
        return reinterpret_cast<std::intptr_t>(page);
    }
    if (function == 9) { // a page's result
        SETRESULT_INFO result{};
        result.cbSize = sizeof result;
        result.hSetResult = reinterpret_cast<void*>(first);
        result.Result = second;
        const auto reason = host->info.Reason;
        host->info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        host->sheets(&host->info, reinterpret_cast<std::intptr_t>(&result));
        host->info.Reason = reason;
        ++host->results;
        return 1;
    }
    return 0;
}

} // namespace

void Pump(HWND sheet, DWORD milliseconds) {
    const DWORD end = ::GetTickCount() + milliseconds;
    MSG message;
    while (::GetTickCount() < end) {
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!sheet || !PropSheet_IsDialogMessage(sheet, &message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
        ::Sleep(10);
    }
}

bool Check(bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "ktr_wine_host: %s (error %lu)\n", what, ::GetLastError());
    return condition;
}

namespace {

bool LoadUi(OpenSheet& sheet, const std::string& folder, const char* entry) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    const std::wstring path = std::wstring(folder.begin(), folder.end()) + L"\\ZRT45UI.dll";
    sheet.ui = ::LoadLibraryW(path.c_str());
    if (!Check(sheet.ui != nullptr, "cannot load ZRT45UI.dll")) return false;
    sheet.host.sheets = reinterpret_cast<SheetsFn>(reinterpret_cast<void*>(::GetProcAddress(sheet.ui, entry)));
    return Check(sheet.host.sheets != nullptr, "the sheet's entry point is missing");
}

// The start reason with `header`, then the pages shown in a modeless sheet.
bool StartAndShow(OpenSheet& sheet, void* header, const wchar_t* caption) {
    Host& host = sheet.host;
    host.info.cbSize = sizeof host.info;
    host.info.Reason = PROPSHEETUI_REASON_INIT;
    host.info.hComPropSheet = &host;
    host.info.pfnComPropSheet = reinterpret_cast<void*>(&HostCallback);
    host.info.lParamInit = reinterpret_cast<std::intptr_t>(header);
    if (!Check(host.sheets(&host.info, 0) == 1, "the start reason failed")) return false;

    PROPSHEETHEADERW frame{};
    frame.dwSize = sizeof frame;
    frame.dwFlags = PSH_MODELESS | PSH_NOCONTEXTHELP;
    frame.pszCaption = caption;
    frame.nPages = static_cast<UINT>(host.pages.size());
    frame.phpage = host.pages.data();
    sheet.window = reinterpret_cast<HWND>(::PropertySheetW(&frame));
    if (!Check(sheet.window != nullptr, "PropertySheetW failed")) return false;
    ::SetWindowPos(sheet.window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    // The pointer off the sheet: no tooltip in the pictures.
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    // A fresh Wine prefix can take a while to show the first window: wait
    // (up to 20 s) until the sheet is up with its first page.
    for (int i = 0; i < 100 && !(::IsWindowVisible(sheet.window) && PropSheet_GetCurrentPageHwnd(sheet.window)); ++i) {
        Pump(sheet.window, 200);
    }
    Pump(sheet.window, 1000);
    return Check(PropSheet_GetCurrentPageHwnd(sheet.window) != nullptr, "the sheet shows no page");
}

} // namespace

bool Open(OpenSheet& sheet, const std::string& folder, const std::string& printer, std::uint32_t mode,
          const wchar_t* caption) {
    if (!LoadUi(sheet, folder, "DrvDocumentPropertySheets")) return false;
    sheet.printer = FromUtf8(printer);
    sheet.header.cbSize = sizeof sheet.header;
    sheet.header.pszPrinterName = sheet.printer.c_str();
    sheet.header.pdmOut = &sheet.out;
    sheet.header.cbOut = sizeof sheet.out;
    sheet.header.fMode = mode;
    return StartAndShow(sheet, &sheet.header, caption);
}

bool OpenPrinterSheet(OpenSheet& sheet, const std::string& folder, const std::string& printer, const wchar_t* caption) {
    if (!LoadUi(sheet, folder, "DrvDevicePropertySheets")) return false;
    sheet.printer = FromUtf8(printer);
    sheet.device.cbSize = sizeof sheet.device;
    sheet.device.pszPrinterName = sheet.printer.c_str();
    return StartAndShow(sheet, &sheet.device, caption);
}

void Close(OpenSheet& sheet) {
    if (sheet.window && ::IsWindow(sheet.window)) ::DestroyWindow(sheet.window);
    sheet.window = nullptr;
    if (!sheet.host.sheets) return;
    sheet.host.info.Reason = PROPSHEETUI_REASON_DESTROY;
    sheet.host.sheets(&sheet.host.info, 0);
}

HWND ShowPageWith(OpenSheet& sheet, int marker) {
    for (std::size_t i = 0; i < sheet.host.pages.size(); ++i) {
        PropSheet_SetCurSel(sheet.window, nullptr, static_cast<int>(i));
        Pump(sheet.window, 300);
        HWND page = PropSheet_GetCurrentPageHwnd(sheet.window);
        if (page && ::GetDlgItem(page, marker)) return page;
    }
    return nullptr;
}

} // namespace ktr::wine

// The window as it shows on the screen, as a bitmap file (the monitor
// step's pictures too).
bool SaveWindow(HWND window, const std::string& path) {
    RECT r{};
    ::GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    ktr::port::Dib dib = ktr::port::MakeDib(width, height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    ::GdiFlush();
    std::memcpy(dib.bits.data(), bits, dib.bits.size());
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    const auto file = ktr::port::EncodeBmp(dib);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    std::fclose(out);
    return ok;
}

namespace {

using namespace ktr;
using namespace ktr::wine;

// The colour page's block: the page, the colour adjustment dialog driven
// from a timer inside its modal loop (its ramps sampled on the screen, the
// cyan bar paged to its left end, OK), and the registration dialog's
// template as the library holds it.
struct ColourScenario {
    std::string shots;
    bool ok = true;
    bool done = false;
    int ticks = 0;
};
ColourScenario* colourScenario = nullptr;

// A visible window of this thread holding control `marker`.
HWND FindDialogWith(int marker) {
    struct Search {
        int marker;
        HWND found;
    } search{marker, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM out) -> BOOL {
            auto* s = reinterpret_cast<Search*>(out);
            if (!::IsWindowVisible(w) || !::GetDlgItem(w, s->marker)) return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Within `tolerance` of `want` in every channel.
bool Near(COLORREF got, port::Colour want, int tolerance) {
    return std::abs(GetRValue(got) - want.red) <= tolerance && std::abs(GetGValue(got) - want.green) <= tolerance &&
           std::abs(GetBValue(got) - want.blue) <= tolerance;
}

// The ramp of a balance bar as the screen shows it: white-ish just right
// of the left arrow (unless the thumb is there), the ink just left of the
// right arrow.
bool RampDrawn(HWND bar, port::Colour ink, bool checkLeft) {
    RECT r{};
    ::GetClientRect(bar, &r);
    const int arrow = ::GetSystemMetrics(SM_CXHSCROLL);
    HDC dc = ::GetDC(bar);
    const COLORREF left = ::GetPixel(dc, arrow + 2, r.bottom / 2);
    const COLORREF right = ::GetPixel(dc, r.right - arrow - 3, r.bottom / 2);
    ::ReleaseDC(bar, dc);
    std::printf("colour: ramp of bar %d: left %02x%02x%02x right %02x%02x%02x\n", ::GetDlgCtrlID(bar), GetRValue(left),
                GetGValue(left), GetBValue(left), GetRValue(right), GetGValue(right), GetBValue(right));
    return (!checkLeft || Near(left, {255, 255, 255}, 40)) && Near(right, ink, 40);
}

void CALLBACK AdjustmentTick(HWND, UINT, UINT_PTR timer, DWORD) {
    ColourScenario& sc = *colourScenario;
    HWND dialog = FindDialogWith(adjustment::kRows[0].slider);
    if (!dialog) {
        if (++sc.ticks > 60) { // 18 s without the dialog
            sc.ok &= Check(false, "the colour adjustment dialog did not open");
            ::KillTimer(nullptr, timer);
        }
        return;
    }
    ::KillTimer(nullptr, timer);
    // Every value's edit box takes 3 characters; Defaults puts the focus
    // on its own button, sent from the keyboard's side (the focus on an
    // edit box first).
    for (const auto& row : adjustment::kRows) {
        sc.ok &= Check(::SendDlgItemMessageW(dialog, row.edit, EM_GETLIMITTEXT, 0, 0) == 3,
                       "a value's edit box does not take 3 characters");
    }
    ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, adjustment::kRows[4].edit)),
                   TRUE);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(adjustment::kDefaults, 0), 0);
    sc.ok &= Check(::GetFocus() == ::GetDlgItem(dialog, adjustment::kDefaults), "defaults left the focus elsewhere");
    HWND cyan = ::GetDlgItem(dialog, adjustment::kRows[0].slider);
    for (int i = 0; i < 12; ++i) {
        ::SendMessageW(dialog, WM_HSCROLL, SB_PAGELEFT, reinterpret_cast<LPARAM>(cyan));
    }
    ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    MSG message;
    for (int i = 0; i < 30; ++i) {
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(10);
    }
    wchar_t shown[8] = {};
    ::GetDlgItemTextW(dialog, adjustment::kRows[0].edit, shown, 8);
    sc.ok &= Check(std::wstring(shown) == L"-50", "paging the cyan bar left did not stop at -50");
    for (const auto& row : adjustment::kRows) {
        if (row.kind != adjustment::Slider::ScrollBar) continue;
        const bool cyanRow = row.slider == adjustment::kRows[0].slider; // its thumb is at the left end now
        sc.ok &= Check(RampDrawn(::GetDlgItem(dialog, row.slider), row.ink, !cyanRow),
                       "a balance bar does not show its ramp");
    }
    sc.ok &= Check(SaveWindow(dialog, sc.shots + "\\colour-adjustment.bmp"), "cannot save a picture");
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(adjustment::kOk, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, adjustment::kOk)));
    sc.done = true;
}

// The emulation-target dialog: its picture, then Cancel.
void TargetTick(HWND, UINT, UINT_PTR timer, DWORD) {
    ColourScenario& sc = *colourScenario;
    HWND dialog = FindDialogWith(emulation_target::kMatching);
    if (!dialog) {
        if (++sc.ticks > 60) {
            sc.ok &= Check(false, "the emulation-target dialog did not open");
            ::KillTimer(nullptr, timer);
        }
        return;
    }
    ::KillTimer(nullptr, timer);
    Pump(nullptr, 300);
    sc.ok &= Check(SaveWindow(dialog, sc.shots + "\\emulation-target.bmp"), "cannot save a picture");
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(emulation_target::kCancel, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, emulation_target::kCancel)));
    sc.done = true;
}

INT_PTR CALLBACK TemplateOnly(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

bool DriveColourPage(OpenSheet& opened, const std::string& shots) {
    bool ok = true;
    HWND sheet = opened.window;
    HMODULE ui = opened.ui;
    HWND page = ShowPageWith(opened, colour_page::kAdjustButton);
    if (!Check(page != nullptr, "no colour page")) return false;
    ok &= Check(SaveWindow(sheet, shots + "\\colour-page.bmp"), "cannot save a picture");

    ColourScenario scenario{shots};
    colourScenario = &scenario;
    ::SetTimer(nullptr, 0, 300, AdjustmentTick);
    // The dialog is modal: this returns when the timer has pressed OK.
    ::SendMessageW(::GetDlgItem(page, colour_page::kAdjustButton), BM_CLICK, 0, 0);
    Pump(sheet, 300);
    colourScenario = nullptr;
    ok &= scenario.ok && Check(scenario.done, "the colour adjustment dialog was not driven");

    // Emulation on, then the emulation-target dialog.
    ::SendMessageW(::GetDlgItem(page, colour_page::kEmulation), BM_CLICK, 0, 0);
    Pump(sheet, 300);
    ColourScenario target{shots};
    colourScenario = &target;
    ::SetTimer(nullptr, 0, 300, TargetTick);
    ::SendMessageW(::GetDlgItem(page, colour_page::kTargetButton), BM_CLICK, 0, 0);
    Pump(sheet, 300);
    colourScenario = nullptr;
    ok &= target.ok && Check(target.done, "the emulation-target dialog was not shown");

    HWND registration = ::CreateDialogParamW(ui, MAKEINTRESOURCEW(registration::kTemplate), sheet, TemplateOnly, 0);
    if (Check(registration != nullptr, "no registration dialog template")) {
        ::SetWindowPos(registration, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        Pump(sheet, 600);
        ok &= Check(::GetDlgItem(registration, registration::kList) != nullptr, "the registration list is missing");
        ok &= Check(SaveWindow(registration, shots + "\\receipt-registration.bmp"), "cannot save a picture");
        ::DestroyWindow(registration);
        Pump(sheet, 200);
    } else {
        ok = false;
    }
    return ok;
}

// The utility page's block: the page, dialog 402 from the Z button and the
// head alignment 5110 from the H button (the document sheet hides both; their
// commands still reach the page), the detail alignment's template, and
// the C button with its question answered Yes, whose job goes to the
// printer's file port for the stage to compare with the native one.
constexpr int kCleaningButton = 1075, kMediaButton = 1092, kAlignmentButton = 6006;

struct UtilityScenario {
    std::string shots;
    bool ok = true;
    bool done = false;
    int ticks = 0;
    int marker = 0, close = 0; // the dialog to find and its close button
    std::string picture;
    HWND dialog = nullptr;
    HWND sheet = nullptr;
    std::vector<std::wstring> boxes; // the texts of the message boxes answered
};
UtilityScenario* utilityScenario = nullptr;

// A dialog as its template stands in the library, without its controller.
bool ShootTemplate(HWND sheet, HMODULE ui, const std::string& shots, std::uint32_t dialogId,
                   const std::string& picture) {
    HWND dialog = ::CreateDialogParamW(ui, MAKEINTRESOURCEW(dialogId), sheet, TemplateOnly, 0);
    if (!Check(dialog != nullptr, "no dialog template")) return false;
    ::SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    Pump(sheet, 600);
    const bool saved = Check(SaveWindow(dialog, shots + "\\" + picture + ".bmp"), "cannot save a picture");
    ::DestroyWindow(dialog);
    Pump(sheet, 200);
    return saved;
}

// A message box of this thread: its text has the id 0xFFFF.
HWND FindMessageBox() {
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM out) -> BOOL {
            if (!::IsWindowVisible(w) || !::GetDlgItem(w, 0xFFFF) ||
                !(::GetDlgItem(w, IDYES) || ::GetDlgItem(w, IDOK))) {
                return TRUE;
            }
            *reinterpret_cast<HWND*>(out) = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Finds the dialog holding `marker`, keeps its picture and closes it,
// answering Yes to the question its closing may ask.
void CALLBACK DialogShotTick(HWND, UINT, UINT_PTR timer, DWORD) {
    UtilityScenario& sc = *utilityScenario;
    if (++sc.ticks > 60) {
        ::KillTimer(nullptr, timer);
        return;
    }
    if (!sc.dialog) {
        sc.dialog = FindDialogWith(sc.marker);
        if (!sc.dialog) {
            // A refusal instead of the dialog: told, and answered.
            if (HWND box = FindMessageBox()) {
                wchar_t text[512] = {};
                ::GetDlgItemTextW(box, 0xFFFF, text, 512);
                std::printf("utility: \"%ls\" instead of the dialog\n", text);
                ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
            }
            return;
        }
        Pump(nullptr, 600);
        sc.ok &= Check(::IsWindowEnabled(::GetDlgItem(sc.dialog, sc.close)) != FALSE,
                       "the dialog has no enabled close button");
        sc.ok &= Check(SaveWindow(sc.dialog, sc.shots + "\\" + sc.picture + ".bmp"), "cannot save a picture");
        // Posted, so that a question it asks runs its loop outside this tick.
        ::PostMessageW(sc.dialog, WM_COMMAND, MAKEWPARAM(sc.close, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(sc.dialog, sc.close)));
        return;
    }
    if (HWND box = FindMessageBox()) {
        const int answer = ::GetDlgItem(box, IDYES) ? IDYES : IDOK;
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(box, answer)));
        return;
    }
    if (!::IsWindow(sc.dialog)) {
        ::KillTimer(nullptr, timer);
        sc.done = true;
    }
}

// Clicks `button` on the page and keeps a picture of the dialog it opens;
// a dialog not reached from the page is shown from its template instead.
bool ShootDialogOf(HWND sheet, HWND page, HMODULE ui, const std::string& shots, int button, std::uint32_t dialogId,
                   int marker, int close, const std::string& picture) {
    UtilityScenario sc;
    sc.shots = shots;
    sc.marker = marker;
    sc.close = close;
    sc.picture = picture;
    utilityScenario = &sc;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 300, DialogShotTick);
    ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(page, button)));
    Pump(sheet, 300);
    ::KillTimer(nullptr, timer);
    utilityScenario = nullptr;
    if (sc.dialog && !::IsWindow(sc.dialog)) sc.done = true;
    if (sc.done) return sc.ok;
    if (sc.dialog) return Check(false, "the dialog did not close");
    std::printf("utility: dialog %u did not open from its button; its template is shown instead\n", dialogId);
    return ShootTemplate(sheet, ui, shots, dialogId, picture);
}

// Answers every message box: Yes where it asks, else OK.
void AnswerTick(HWND, UINT, UINT_PTR, DWORD) {
    UtilityScenario& sc = *utilityScenario;
    // A message box: a visible window of this thread, not the sheet, with
    // Yes or OK (the sheet has an OK button too).
    struct Search {
        HWND sheet;
        HWND found;
    } search{sc.sheet, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM out) -> BOOL {
            auto* s = reinterpret_cast<Search*>(out);
            if (w == s->sheet || !::IsWindowVisible(w) || !(::GetDlgItem(w, IDYES) || ::GetDlgItem(w, IDOK))) {
                return TRUE;
            }
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    HWND box = search.found;
    if (!box) return;
    wchar_t text[512] = {};
    ::GetDlgItemTextW(box, 0xFFFF, text, 512); // the static text of a message box
    sc.boxes.emplace_back(text);
    if (sc.boxes.size() == 1) Check(SaveWindow(box, sc.shots + "\\cleaning-question.bmp"), "cannot save a picture");
    const int answer = ::GetDlgItem(box, IDYES) ? IDYES : IDOK;
    ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(box, answer)));
}

bool DriveUtilityPage(OpenSheet& opened, const std::string& shots) {
    bool ok = true;
    HWND sheet = opened.window;
    HMODULE ui = opened.ui;
    HWND page = ShowPageWith(opened, kCleaningButton);
    if (!Check(page != nullptr, "no utility page")) return false;
    ok &= Check(SaveWindow(sheet, shots + "\\utility-page.bmp"), "cannot save a picture");

    ok &= ShootDialogOf(sheet, page, ui, shots, kMediaButton, media_dialog::kTemplate,
                        static_cast<int>(media_dialog::kList), static_cast<int>(media_dialog::kClose), "user-media");
    // The head alignment (H, hidden in this sheet like Z) and its detail
    // dialog, which opens only after a set on long paper: its template.
    ok &= ShootDialogOf(sheet, page, ui, shots, kAlignmentButton, align_dialog::kTemplate,
                        static_cast<int>(align_dialog::kSlider), static_cast<int>(align_dialog::kClose),
                        "head-alignment");
    ok &= ShootTemplate(sheet, ui, shots, detail_dialog::kTemplate, "detail-alignment");

    UtilityScenario cleaning;
    cleaning.shots = shots;
    cleaning.sheet = sheet;
    utilityScenario = &cleaning;
    const UINT_PTR answerTimer = ::SetTimer(nullptr, 0, 300, AnswerTick);
    ::SendMessageW(::GetDlgItem(page, kCleaningButton), BM_CLICK, 0, 0);
    Pump(sheet, 600);
    ::KillTimer(nullptr, answerTimer);
    utilityScenario = nullptr;
    for (const auto& text : cleaning.boxes) std::printf("utility: answered \"%ls\"\n", text.c_str());
    ok &= Check(!cleaning.boxes.empty(), "the C button asked nothing");
    return ok;
}
} // namespace

int RunSheet(const std::string& folder, const std::string& printer, const std::string& shots) {
    using namespace ktr::wine;
    OpenSheet opened;
    if (!Open(opened, folder, printer, DM_OUT_BUFFER, L"Label Document Properties")) {
        Close(opened);
        return 1;
    }
    if (!Check(opened.host.pages.size() >= 4, "fewer than four pages")) {
        Close(opened);
        return 1;
    }
    const Host& host = opened.host;
    const DevMode& out = opened.out;
    HWND window = opened.window;

    bool ok = true;
    for (std::size_t i = 0; i < host.pages.size(); ++i) {
        PropSheet_SetCurSel(window, nullptr, static_cast<int>(i));
        Pump(window, 600);
        ok &= Check(SaveWindow(window, shots + "\\page" + std::to_string(i + 1) + ".bmp"), "cannot save a picture");
    }

    // The colour page and its dialogs.
    ok &= DriveColourPage(opened, shots);

    // The utility page, dialog 402 and a cleaning job.
    ok &= DriveUtilityPage(opened, shots);

    // The cut page, as a person would use it.
    PropSheet_SetCurSel(window, nullptr, 2);
    Pump(window, 400);
    HWND page = PropSheet_GetCurrentPageHwnd(window);
    for (int i = 0; i < 50 && !page; ++i) {
        Pump(window, 200);
        page = PropSheet_GetCurrentPageHwnd(window);
    }
    const auto click = [&](int id) {
        ::SendMessageW(::GetDlgItem(page, id), BM_CLICK, 0, 0);
        Pump(window, 150);
    };
    if (::IsDlgButtonChecked(page, cut::kCutter) != BST_CHECKED) click(cut::kCutter);
    if (::IsDlgButtonChecked(page, cut::kDuring) != BST_CHECKED) click(cut::kDuring);
    click(cut::kPageMode);
    if (::IsDlgButtonChecked(page, cut::kWithinPage) != BST_CHECKED) click(cut::kWithinPage);
    ::SetDlgItemTextW(page, cut::kCount, L"12000");
    Pump(window, 150);
    wchar_t shown[16] = {};
    ::GetDlgItemTextW(page, cut::kCount, shown, 16);
    ok &= Check(std::wstring(shown) == L"9999", "a typed 12000 did not show as 9999");
    ::SetDlgItemTextW(page, cut::kCount, L"3");
    Pump(window, 150);
    // One step down on the spin control: a click on its lower half.
    HWND spin = ::GetDlgItem(page, cut::kSpin);
    RECT r{};
    ::GetClientRect(spin, &r);
    const LPARAM lower = MAKELPARAM(r.right / 2, r.bottom - 2);
    ::SendMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, lower);
    ::SendMessageW(spin, WM_LBUTTONUP, 0, lower);
    Pump(window, 300);
    ::GetDlgItemTextW(page, cut::kCount, shown, 16);
    ok &= Check(std::wstring(shown) == L"2", "the spin control did not step the count down");
    Pump(window, 300);
    ok &= Check(SaveWindow(window, shots + "\\cut-page-driven.bmp"), "cannot save a picture");

    PropSheet_PressButton(window, PSBTN_OK);
    Pump(window, 500);
    ok &= Check(host.results >= 1, "no page reported its result");
    ok &= Check(out.cutControl == 1, "the cutter is not on in the device mode handed back");
    ok &= Check((out.cutFlags & (cut::kFlagDuring | cut::kFlagPageMode | cut::kFlagWithinPage)) ==
                    (cut::kFlagDuring | cut::kFlagPageMode | cut::kFlagWithinPage),
                "the cut flags handed back are not page mode with cuts within the page");
    ok &= Check(out.cutValue == 2, "the page-mode count handed back is not 2");
    ok &= Check(out.colourBlock.cyanBalance == -50, "the cyan balance handed back is not -50");
    ok &= Check((out.colourBlock.targetFlags & 1) != 0, "emulation is not on in the device mode handed back");
    Close(opened);
    std::printf("sheet: %zu pages, device mode handed back: cutControl %u cutFlags 0x%x cutValue %u cyanBalance %d\n",
                host.pages.size(), out.cutControl, out.cutFlags, out.cutValue, out.colourBlock.cyanBalance);
    return ok ? 0 : 1;
}

// Installs the driver and a printer on the file port in this machine's
// spooler: the package's files copied into the driver folder, the driver
// added, the printer added, and the driver's own installation event run.
int RunSetup(const std::string& folder, const std::string& printer, const std::string& portName) {
    wchar_t driverFolder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!Check(::GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(driverFolder),
                                            sizeof driverFolder, &needed),
               "no printer driver folder")) {
        return 1;
    }
    const std::wstring from(folder.begin(), folder.end());
    const std::wstring to(driverFolder);
    for (const wchar_t* file : {L"ZRT45UI.dll", L"ZRT45GD.dll", L"ZRT45CC.dll", L"ZRT45DI.dll", L"ZRT45RD.dll",
                                L"ZRT45CP.dll", L"ZRT45GS.dll", L"ZRT45SH.chm"}) {
        if (!Check(::CopyFileW((from + L"\\" + file).c_str(), (to + L"\\" + file).c_str(), FALSE),
                   "cannot copy the package into the driver folder")) {
            return 1;
        }
    }
    std::wstring driverName = L"Prismalane KTR-9100E";
    std::wstring ui = L"ZRT45UI.dll", help = L"ZRT45SH.chm";
    std::wstring dependents = std::wstring(L"ZRT45GD.dll") + L'\0' + L"ZRT45CC.dll" + L'\0' + L"ZRT45DI.dll" + L'\0' +
                              L"ZRT45RD.dll" + L'\0' + L"ZRT45CP.dll" + L'\0' + L"ZRT45GS.dll" + L'\0' + L'\0';
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = driverName.data();
    driver.pDriverPath = ui.data();
    driver.pDataFile = ui.data();
    driver.pConfigFile = ui.data();
    driver.pHelpFile = help.data();
    driver.pDependentFiles = dependents.data();
    // A second printer of the same driver finds it installed.
    if (!::AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE*>(&driver)) &&
        !Check(::GetLastError() == ERROR_PRINTER_DRIVER_ALREADY_INSTALLED, "AddPrinterDriverW failed")) {
        return 1;
    }
    std::wstring name(printer.begin(), printer.end()), port(portName.begin(), portName.end()), processor = L"winprint",
                                                                                               raw = L"RAW";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driverName.data();
    info.pPrintProcessor = processor.data();
    info.pDatatype = raw.data(); // the spooler opens a printer only with its data type
    // Wine's AddPrinterW stores the printer but cannot open it again in the
    // same process (ERROR_INVALID_PRINTER_NAME); the next process can, so
    // the installation event runs in its own step ("install").
    HANDLE added = ::AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!added && ::GetLastError() != ERROR_INVALID_PRINTER_NAME) {
        return Check(false, "AddPrinterW failed") ? 0 : 1;
    }
    if (added) ::ClosePrinter(added);
    std::printf("setup: driver and printer %s on %s added in %ls\n", printer.c_str(), portName.c_str(), driverFolder);
    return 0;
}

// Runs the driver's installation event for the printer, from the driver
// folder's copy of ZRT45UI.dll.
int RunInstall(const std::string& printer) {
    wchar_t driverFolder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!Check(::GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(driverFolder),
                                            sizeof driverFolder, &needed),
               "no printer driver folder")) {
        return 1;
    }
    const std::wstring to(driverFolder);
    HMODULE library = ::LoadLibraryW((to + L"\\ZRT45UI.dll").c_str());
    using EventFn = BOOL (*)(const char16_t*, int, std::uint32_t, std::intptr_t);
    auto event = library
                     ? reinterpret_cast<EventFn>(reinterpret_cast<void*>(::GetProcAddress(library, "DrvPrinterEvent")))
                     : nullptr;
    const std::u16string printerName = FromUtf8(printer);
    if (!Check(event && event(printerName.c_str(), PRINTER_EVENT_INITIALIZE, 0, 0), "the installation event failed")) {
        return 1;
    }
    std::printf("install: printer data of %s written\n", printer.c_str());
    return 0;
}
