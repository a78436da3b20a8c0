// The printer sheet and the document sheet at the screen's resolution
// (the stage runs it at 96 and at 144 dpi): the printer sheet opened as the
// printer folder opens it, its utility page with every button shown, each
// dialog its buttons open driven to its close button, the operations that
// ask first answered No; then each page of the document sheet. Every
// window gets a picture, and the step fails when a static text or group
// box that shows is empty, or when the sheet's buttons are not where the
// frame puts them.
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The driver's records first: the system headers define some of their
// names as macros of the same values.
#include "platform/text.h"
#include "ui/colour/receipt_registration.h"
#include "ui/utility/alignment_dialogs.h"
#include "ui/utility/information_dialog.h"
#include "ui/utility/setting_dialogs.h"
#include "ui/utility/user_media_dialog.h"

#include "tests/windows/wine_sheet.h"

namespace {

using namespace ktr;
using namespace ktr::wine;

int Dpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi;
}

int Scaled(int value, int dpi) { return ::MulDiv(value, dpi, 96); }

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return text;
}

// Every visible text and group box directly in `window` holds a text;
// `unset` lists the controls that are filled only later (a name not yet
// chosen) or on purpose left blank.
bool TextsShown(HWND window, const std::string& what, const std::vector<int>& unset = {}) {
    struct Walk {
        HWND parent;
        const std::vector<int>* unset;
        std::vector<int> empty;
    } walk{window, &unset, {}};
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM out) -> BOOL {
            auto* w = reinterpret_cast<Walk*>(out);
            if (::GetParent(child) != w->parent || !::IsWindowVisible(child)) return TRUE;
            const int id = ::GetDlgCtrlID(child);
            for (int u : *w->unset) {
                if (u == id) return TRUE;
            }
            const auto style = static_cast<DWORD>(::GetWindowLongPtrW(child, GWL_STYLE));
            const std::wstring kind = ClassOf(child);
            bool hasText = false;
            if (::lstrcmpiW(kind.c_str(), L"Static") == 0) {
                const DWORD type = style & SS_TYPEMASK;
                hasText = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
                          type == SS_LEFTNOWORDWRAP;
            } else if (::lstrcmpiW(kind.c_str(), L"Button") == 0) {
                hasText = (style & BS_TYPEMASK) == BS_GROUPBOX;
            }
            if (hasText && TextOf(child).empty()) w->empty.push_back(id);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    for (int id : walk.empty) std::fprintf(stderr, "ktr_wine_host: %s: control %d shows no text\n", what.c_str(), id);
    return walk.empty.empty();
}

RECT InClient(HWND frame, HWND control) {
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Near(int got, int want) { return got >= want - 2 && got <= want + 2; }

// The frame's buttons OK, Cancel, Apply and Help: shown, inside the frame,
// below the tab control and clear of the page. Once the frame is fitted
// (any screen but 96 dpi) they sit as both frames of the sheets lay them
// out, in design pixels: 75 x 23 each, 6 apart, the last one's right edge
// on the tab control's, their tops 6 below its bottom edge; the frame ends
// 6 right of the tab control and 7 below the buttons.
bool ButtonsInFrame(HWND frame, int dpi, const std::string& what) {
    bool ok = true;
    RECT client{};
    ::GetClientRect(frame, &client);
    HWND tab = ::GetDlgItem(frame, 12320);
    HWND page = PropSheet_GetCurrentPageHwnd(frame);
    if (!Check(tab && page, "the frame has no tab control or page")) return false;
    const RECT tabRect = InClient(frame, tab), pageRect = InClient(frame, page);
    const struct {
        int id;
        const char* name;
        int fromRight; // design pixels from the tab control's right edge to the button's left
    } buttons[] = {{IDOK, "OK", 318}, {IDCANCEL, "Cancel", 237}, {12321, "Apply", 156}, {9, "Help", 75}};
    for (const auto& b : buttons) {
        HWND button = ::GetDlgItem(frame, b.id);
        if (!button || !::IsWindowVisible(button)) continue; // a sheet may leave one out
        const RECT r = InClient(frame, button);
        RECT overlap{};
        const bool inside = r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom;
        const bool below = r.top >= tabRect.bottom && !::IntersectRect(&overlap, &r, &pageRect);
        bool placed = true;
        if (dpi != 96) {
            placed = Near(r.right - r.left, Scaled(75, dpi)) && Near(r.bottom - r.top, Scaled(23, dpi)) &&
                     Near(tabRect.right - r.left, Scaled(b.fromRight, dpi)) &&
                     Near(r.top - tabRect.bottom, Scaled(6, dpi)) &&
                     Near(client.right - tabRect.right, Scaled(6, dpi)) &&
                     Near(client.bottom - r.bottom, Scaled(7, dpi));
        }
        if (!(inside && below && placed)) {
            std::fprintf(stderr,
                         "ktr_wine_host: %s: button %s at %ld,%ld-%ld,%ld (frame %ldx%ld, tab control to %ld,%ld, "
                         "page %ld,%ld-%ld,%ld)\n",
                         what.c_str(), b.name, r.left, r.top, r.right, r.bottom, client.right, client.bottom,
                         tabRect.right, tabRect.bottom, pageRect.left, pageRect.top, pageRect.right, pageRect.bottom);
            ok = false;
        }
    }
    return ok;
}

// --- Dialogs opened from the utility page --------------------------------

// A click runs the dialog's own message loop: a thread timer fires inside
// it. The dialog holding `marker` is handed to `drive` once; a message box
// is answered by `answer` and its text kept; the wait dialog is left to
// end by itself. Whatever is still open after 15 s is ended so that a
// refusal fails the step instead of hanging it.
struct Modal {
    HWND sheet = nullptr;
    int marker = 0; // 0: message boxes only
    bool yes = true;
    std::function<void(HWND)> drive;
    std::string boxPicture; // the first message box's picture, when given
    HWND dialog = nullptr;
    bool driving = false, done = false, forced = false;
    int ticks = 0;
    std::vector<std::wstring> answered;
};
Modal* modal = nullptr;

extern DWORD started;

bool IsDialogWindow(HWND window) { return ClassOf(window) == L"#32770"; }

void CALLBACK ModalTick(HWND, UINT, UINT_PTR, DWORD) {
    if (!modal || modal->driving) return;
    Modal& m = *modal;
    struct Search {
        Modal* m;
        HWND target, box, other;
    } search{&m, nullptr, nullptr, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM out) -> BOOL {
            auto* s = reinterpret_cast<Search*>(out);
            if (w == s->m->sheet || w == s->m->dialog || !::IsWindowVisible(w) || !IsDialogWindow(w)) return TRUE;
            if (s->m->marker && !s->m->dialog && ::GetDlgItem(w, s->m->marker)) {
                s->target = w;
            } else if (::GetDlgItem(w, 0xFFFF) && !s->box) { // a message box's static text
                s->box = w;
            } else if (!s->other) {
                s->other = w;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.box) {
        wchar_t text[512] = {};
        ::GetDlgItemTextW(search.box, 0xFFFF, text, 512);
        m.answered.emplace_back(text);
        if (m.answered.size() == 1 && !m.boxPicture.empty()) SaveWindow(search.box, m.boxPicture);
        int answer = m.yes ? IDYES : IDNO;
        if (!::GetDlgItem(search.box, answer)) answer = m.yes ? IDOK : IDCANCEL;
        if (!::GetDlgItem(search.box, answer)) answer = IDOK;
        ::PostMessageW(search.box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(search.box, answer)));
        return;
    }
    if (search.target) {
        m.dialog = search.target;
        m.driving = true;
        m.drive(search.target);
        m.driving = false;
        m.done = true;
        m.ticks = 0;
        return;
    }
    const bool open = (m.dialog && ::IsWindow(m.dialog) && ::IsWindowVisible(m.dialog)) || search.other;
    if (open && ++m.ticks > 75 && !m.forced) {
        m.forced = true;
        ::EndDialog(m.dialog && ::IsWindow(m.dialog) ? m.dialog : search.other, IDCANCEL);
    }
}

bool WithDialogs(Modal& m, const std::function<void()>& act) {
    Modal* const outer = modal;
    modal = &m;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 150, ModalTick);
    act();
    Pump(m.sheet, 300);
    ::KillTimer(nullptr, timer);
    modal = outer;
    return !m.marker || (m.done && !m.forced);
}

INT_PTR CALLBACK TemplateOnly(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

struct DialogCase {
    int button;           // on the utility page
    std::uint32_t dialog; // its template
    int marker, close;
    const char* picture;
    std::vector<int> unset;
    std::vector<std::pair<int, int>> limits = {}; // edit boxes and the characters they take
};

// Clicks `c.button` and drives the dialog it opens: a picture, its texts
// checked, then its close button. A dialog that does not open (the
// printer refused it) is pictured from its template instead, without the
// texts its controller would set.
DWORD started = 0;

bool OpenFromPage(HWND sheet, HWND page, HMODULE ui, const std::string& shots, const std::string& tag,
                  const DialogCase& c, const std::function<bool(HWND)>& inside = {}) {
    bool ok = true;
    Modal m;
    m.sheet = sheet;
    m.marker = c.marker;
    m.drive = [&](HWND dialog) {
        Pump(nullptr, 300);
        const std::string what = tag + " dialog " + std::to_string(c.dialog);
        ok &= Check(SaveWindow(dialog, shots + "\\" + tag + "-" + c.picture + ".bmp"), "cannot save a picture");
        ok &= TextsShown(dialog, what, c.unset);
        for (const auto& [edit, characters] : c.limits) {
            const auto taken = ::SendDlgItemMessageW(dialog, edit, EM_GETLIMITTEXT, 0, 0);
            if (taken != characters) {
                std::fprintf(stderr, "ktr_wine_host: %s: edit %d takes %ld characters, not %d\n", what.c_str(), edit,
                             static_cast<long>(taken), characters);
                ok = false;
            }
        }
        if (inside) ok &= inside(dialog);
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.close, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, c.close)));
    };
    const bool driven = WithDialogs(m, [&] {
        ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(page, c.button)));
    });
    for (const auto& text : m.answered)
        std::printf("%s: dialog %u: answered \"%ls\"\n", tag.c_str(), c.dialog, text.c_str());
    std::printf("%s: dialog %u done at %lu ms\n", tag.c_str(), c.dialog, ::GetTickCount() - started);
    if (m.done) return ok && Check(driven, "a dialog did not close from its close button");
    std::printf("%s: dialog %u did not open from its button; its template is pictured\n", tag.c_str(), c.dialog);
    HWND dialog = ::CreateDialogParamW(ui, MAKEINTRESOURCEW(c.dialog), sheet, TemplateOnly, 0);
    if (!Check(dialog != nullptr, "no dialog template")) return false;
    ::SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    Pump(sheet, 300);
    ok &= Check(SaveWindow(dialog, shots + "\\" + tag + "-" + c.picture + ".bmp"), "cannot save a picture");
    ::DestroyWindow(dialog);
    return ok;
}

// An operation that asks first: the question answered No, and pictured.
bool AskedFirst(HWND sheet, HWND page, const std::string& shots, const std::string& tag, int button,
                const char* picture) {
    Modal m;
    m.sheet = sheet;
    m.yes = false;
    m.boxPicture = shots + "\\" + tag + "-" + picture + ".bmp";
    WithDialogs(m, [&] {
        ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(page, button)));
    });
    for (const auto& text : m.answered)
        std::printf("%s: button %d: answered \"%ls\"\n", tag.c_str(), button, text.c_str());
    std::printf("%s: button %d done at %lu ms\n", tag.c_str(), button, ::GetTickCount() - started);
    return Check(!m.answered.empty() && !m.answered.front().empty(), "an operation asked nothing first");
}

// Focusing an edit box of the sleep timer selects its text: the focus comes
// as a click brings it, which selects nothing, so the selection is the
// dialog's answer to the edit's focus notice.
bool FocusSelectsText(HWND dialog) {
    HWND edit = ::GetDlgItem(dialog, static_cast<int>(sleep_dialog::kFirst));
    HWND away = ::GetDlgItem(dialog, static_cast<int>(sleep_dialog::kOk));
    if (!edit || !away || !::IsWindowEnabled(edit)) return true; // the printer's times were not read
    ::SetFocus(away);
    ::SendMessageW(edit, EM_SETSEL, 0, 0);
    ::SetFocus(edit);
    DWORD start = 1, end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto length = static_cast<DWORD>(::GetWindowTextLengthW(edit));
    std::printf("sleep timer: focus on 1221 selects %lu to %lu of %lu characters\n", static_cast<unsigned long>(start),
                static_cast<unsigned long>(end), static_cast<unsigned long>(length));
    return Check(length > 0 && start == 0 && end == length, "focusing a sleep-timer edit does not select its text");
}

// Every button of the utility page shown in the printer sheet.
constexpr DWORD kAllButtons =
    0x1 | 0x2 | 0x200 | 0x8 | 0x10 | 0x20 | 0x40 | 0x10000 | 0x1000 | 0x2000 | 0x100 | 0x8000 | 0x400;

bool ShowEveryButton(const std::string& printer) {
    std::wstring name(printer.begin(), printer.end());
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!Check(::OpenPrinterW(name.data(), &handle, &access), "cannot open the printer to change it")) return false;
    DWORD mask = kAllButtons;
    const DWORD stored = ::SetPrinterDataW(handle, const_cast<wchar_t*>(L"APUI_DWBUTTONFLG"), REG_DWORD,
                                           reinterpret_cast<BYTE*>(&mask), sizeof mask);
    ::ClosePrinter(handle);
    return Check(stored == ERROR_SUCCESS, "cannot store APUI_DWBUTTONFLG");
}

bool DrivePrinterSheet(const std::string& folder, const std::string& printer, const std::string& shots,
                       const std::string& tag, int dpi) {
    OpenSheet sheet;
    if (!OpenPrinterSheet(sheet, folder, printer, L"Label Properties")) {
        Close(sheet);
        return false;
    }
    bool ok = Check(sheet.host.pages.size() == 1, "the printer sheet has not one page");
    HWND window = sheet.window;
    HWND page = PropSheet_GetCurrentPageHwnd(window);
    Pump(window, 300);
    ok &= Check(SaveWindow(window, shots + "\\" + tag + "-printer-sheet.bmp"), "cannot save a picture");
    ok &= TextsShown(page, tag + " utility page");
    ok &= ButtonsInFrame(window, dpi, tag + " printer sheet");

    namespace sd = sleep_dialog;
    namespace cd = cut_dialog;
    namespace xd = special_dialog;
    namespace ad = align_dialog;
    namespace dd = detail_dialog;
    namespace md = media_dialog;
    namespace id = information_dialog;
    const DialogCase detail{
        ad::kDetail, dd::kTemplate, static_cast<int>(dd::kSlider), static_cast<int>(dd::kClose), "detail-alignment",
        {}};
    const DialogCase cases[] = {
        {1080,
         sd::kTemplate,
         static_cast<int>(sd::kFirst),
         static_cast<int>(sd::kCancel),
         "sleep-timer",
         {},
         {{sd::kFirst, 3}, {sd::kSecond, 3}}},
        {1084, cd::kTemplate, static_cast<int>(cd::kStopSlider), static_cast<int>(cd::kClose), "cut-position", {}},
        // 1333 and 1279's neighbours show only for printers that have them.
        {1082, xd::kTemplate, static_cast<int>(xd::kKosure), static_cast<int>(xd::kClose), "special-settings", {}},
        {1078, id::kTemplate, static_cast<int>(id::kPath), static_cast<int>(id::kCancel), "printer-information", {}},
        // The name takes 31 characters, each level 3.
        {1092,
         md::kTemplate,
         static_cast<int>(md::kList),
         static_cast<int>(md::kClose),
         "user-media",
         {},
         {{md::kName, 31}, {md::kLevels[0].edit, 3}, {md::kLevels[7].edit, 3}}},
        // Each colour 3 characters, the name 31.
        {1089,
         registration::kTemplate,
         static_cast<int>(registration::kList),
         static_cast<int>(registration::kClose),
         "receipt-registration",
         {},
         {{registration::kName, 31}, {1257, 3}, {1258, 3}, {1259, 3}}},
    };
    for (const auto& c : cases) {
        ok &= OpenFromPage(window, page, sheet.ui, shots, tag, c,
                           c.dialog == sd::kTemplate ? FocusSelectsText : std::function<bool(HWND)>{});
    }
    // The head alignment, and its detail dialog from its Detail button
    // when the printer's class has one.
    bool detailShown = false;
    ok &= OpenFromPage(
        window, page, sheet.ui, shots, tag,
        {6006, ad::kTemplate, static_cast<int>(ad::kSlider), static_cast<int>(ad::kClose), "head-alignment", {}},
        [&](HWND dialog) {
            HWND button = ::GetDlgItem(dialog, ad::kDetail);
            if (!button || !::IsWindowEnabled(button) || !::IsWindowVisible(button)) return true;
            detailShown = true;
            return OpenFromPage(window, dialog, sheet.ui, shots, tag, detail);
        });
    if (!detailShown) ok &= OpenFromPage(window, nullptr, sheet.ui, shots, tag, detail);

    const struct {
        int button;
        const char* picture;
    } asking[] = {{1095, "ink-replacement-question"},
                  {1094, "checked-command-question"},
                  {1091, "cleaning-progress-question"},
                  {1090, "tank-release-question"}};
    for (const auto& a : asking) ok &= AskedFirst(window, page, shots, tag, a.button, a.picture);
    Close(sheet);
    return ok;
}

// The document sheet: each page pictured, its texts and the frame's
// buttons checked after every change of page (the utility page fits the
// frame again when it first shows).
bool ShowDocumentPages(const std::string& folder, const std::string& printer, const std::string& shots,
                       const std::string& tag, int dpi) {
    OpenSheet sheet;
    if (!Open(sheet, folder, printer, DM_OUT_BUFFER, L"Label Document Properties")) {
        Close(sheet);
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < sheet.host.pages.size(); ++i) {
        PropSheet_SetCurSel(sheet.window, nullptr, static_cast<int>(i));
        Pump(sheet.window, 400);
        const std::string what = tag + " document page " + std::to_string(i + 1);
        ok &= Check(SaveWindow(sheet.window, shots + "\\" + tag + "-page" + std::to_string(i + 1) + ".bmp"),
                    "cannot save a picture");
        // The colour page's note on the emulation (1257) is blank while the
        // target matches the colour mode.
        ok &= TextsShown(PropSheet_GetCurrentPageHwnd(sheet.window), what, {1257});
        ok &= ButtonsInFrame(sheet.window, dpi, what);
    }
    // Back to the first page: the frame stays where it was fitted.
    PropSheet_SetCurSel(sheet.window, nullptr, 0);
    Pump(sheet.window, 300);
    ok &= ButtonsInFrame(sheet.window, dpi, tag + " document page 1 again");
    Close(sheet);
    return ok;
}

} // namespace

// SHOTS receives TAG-*.bmp pictures.
int RunPrinterSheet(const std::string& folder, const std::string& printer, const std::string& shots,
                    const std::string& tag) {
    // As the printer folder is: aware of the screen's resolution.
    ::SetProcessDPIAware();
    started = ::GetTickCount();
    const int dpi = Dpi();
    std::printf("%s: screen at %d dpi\n", tag.c_str(), dpi);
    bool ok = ShowEveryButton(printer);
    ok &= DrivePrinterSheet(folder, printer, shots, tag, dpi);
    std::printf("%s: printer sheet done at %lu ms\n", tag.c_str(), ::GetTickCount() - started);
    ok &= ShowDocumentPages(folder, printer, shots, tag, dpi);
    std::printf("%s: document sheet done at %lu ms\n", tag.c_str(), ::GetTickCount() - started);
    return ok ? 0 : 1;
}
