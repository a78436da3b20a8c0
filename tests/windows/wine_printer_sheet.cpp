// The printer sheet and the document sheet at the screen's resolution
// (the stage runs it at 96 and at 144 dpi): the printer sheet opened as the
// printer folder opens it, its utility page with every button shown, each
// dialog its buttons open driven to its close button, the operations that
// ask first answered No; then each page of the document sheet and the
// paper page's settings list (396), whose item column must hold its
// longest item beside its picture at this resolution. Every
// window gets a picture, and the step fails when a static text or group
// box that shows is empty, or when the sheet's buttons are not where the
// frame puts them.
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// The driver's records first: the system headers define some of their
// names as macros of the same values.
#include "platform/text.h"
#include "ui/colour/receipt_registration.h"
#include "ui/paper/paper_page.h"
#include "ui/paper/settings_list_dialog.h"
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
    HWND owner = nullptr; // a dialog that stays open meanwhile (not ended)
    int marker = 0;       // 0: message boxes only
    bool yes = true;
    std::function<void(HWND)> drive;
    // A dialog that the first one opens once it has closed (5111 after
    // 5110): its marker and driver, cleared by `drive` when it does not come.
    int nextMarker = 0;
    std::function<void(HWND)> nextDrive;
    std::string boxPicture; // the first message box's picture, when given
    HWND dialog = nullptr;
    HWND menu = nullptr; // the popup menu last answered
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
        HWND target, box, other, menu;
    } search{&m, nullptr, nullptr, nullptr, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM out) -> BOOL {
            auto* s = reinterpret_cast<Search*>(out);
            if (::IsWindowVisible(w) && ClassOf(w) == L"#32768") s->menu = w; // a popup menu
            if (w == s->m->sheet || w == s->m->owner || w == s->m->dialog || !::IsWindowVisible(w) ||
                !IsDialogWindow(w)) {
                return TRUE;
            }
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
    if (search.menu && search.menu != m.menu) {
        // A popup menu: its first item chosen from the keyboard.
        m.menu = search.menu;
        for (WPARAM key : {VK_DOWN, VK_RETURN}) {
            ::PostMessageW(search.menu, WM_KEYDOWN, key, 0);
            ::PostMessageW(search.menu, WM_KEYUP, key, 0);
        }
        return;
    }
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
        if (m.nextMarker) {
            // The closing dialog is no longer waited for; the next one is.
            m.marker = std::exchange(m.nextMarker, 0);
            m.drive = std::exchange(m.nextDrive, {});
            m.owner = m.dialog;
            m.dialog = nullptr;
            m.done = false;
        }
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

void Click(HWND dialog, int id) {
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

bool Usable(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    return control && ::IsWindowVisible(control) && ::IsWindowEnabled(control);
}

// Clicks `id` in `dialog` (left open) with every question answered Yes
// and every notice OK; the texts answered are printed.
std::vector<std::wstring> ClickAnswering(HWND sheet, HWND dialog, int id, const std::string& tag) {
    Modal answers;
    answers.sheet = sheet;
    answers.owner = dialog;
    WithDialogs(answers, [&] { Click(dialog, id); });
    for (const auto& text : answers.answered)
        std::printf("%s: button %d: answered \"%ls\"\n", tag.c_str(), id, text.c_str());
    return answers.answered;
}

// Dialog 5110 from the utility page's H button: the pattern printed (each
// question answered Yes), the two next steps, the readings set; on the
// sheet's long paper the set enables the Detail button, which opens 5111
// with its controller's texts. Both are pictured and their texts checked;
// 5111 ends with its close button (its question answered Yes).
bool AlignToTheDetail(HWND sheet, HWND page, const std::string& shots, const std::string& tag) {
    namespace ad = align_dialog;
    namespace dd = detail_dialog;
    bool ok = true, detailEnabled = false;
    Modal m;
    m.sheet = sheet;
    m.marker = static_cast<int>(ad::kSlider);
    m.nextMarker = static_cast<int>(dd::kSlider);
    m.drive = [&](HWND dialog) {
        Pump(nullptr, 300);
        const std::string what = tag + " dialog 5110";
        ok &= Check(SaveWindow(dialog, shots + "\\" + tag + "-head-alignment.bmp"), "cannot save a picture");
        ok &= TextsShown(dialog, what);
        ok &= Check(!ClickAnswering(sheet, dialog, ad::kPrint, tag).empty(), "the pattern print asked nothing");
        ok &= Check(Usable(dialog, ad::kNext[0]), "5110 did not go on to step 2 after the pattern");
        ok &= Check(SaveWindow(dialog, shots + "\\" + tag + "-head-alignment-step2.bmp"), "cannot save a picture");
        {
            // The slider marks the current entry's range (its up-down's),
            // the other way round; the other entry of the step is read-only.
            const auto& a1 = ad::kEntries[0];
            const auto& b1 = ad::kEntries[4];
            int low = 0, high = 0;
            ::SendDlgItemMessageW(dialog, a1.upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                                  reinterpret_cast<LPARAM>(&high));
            HWND slider = ::GetDlgItem(dialog, ad::kSlider);
            const auto middle = static_cast<int>(::SendMessageW(slider, TBM_GETRANGEMAX, 0, 0)) / 2;
            const auto first = static_cast<int>(::SendMessageW(slider, TBM_GETSELSTART, 0, 0));
            const auto last = static_cast<int>(::SendMessageW(slider, TBM_GETSELEND, 0, 0));
            std::printf("%s: 5110 step 2: a1 from %d to %d, slider marked %d to %d\n", tag.c_str(), low, high, first,
                        last);
            ok &= Check(first == middle - high && last == middle - low, "5110's slider does not mark a1's range");
            HWND other = ::GetDlgItem(dialog, b1.edit);
            ok &= Check(::IsWindowEnabled(other) && (::GetWindowLongW(other, GWL_STYLE) & ES_READONLY) != 0 &&
                            !Usable(dialog, b1.upDown),
                        "5110's other entry of step 2 is not read-only");
        }
        Click(dialog, ad::kNext[0]);
        ok &= Check(Usable(dialog, ad::kNext[1]), "5110 did not go on to step 3");
        Click(dialog, ad::kNext[1]);
        ok &= Check(Usable(dialog, ad::kSet), "5110 did not go on to step 4");
        ok &= Check(!ClickAnswering(sheet, dialog, ad::kSet, tag).empty(), "the set asked nothing");
        Pump(nullptr, 200);
        ok &= Check(SaveWindow(dialog, shots + "\\" + tag + "-head-alignment-set.bmp"), "cannot save a picture");
        detailEnabled = Usable(dialog, ad::kDetail);
        ok &= Check(detailEnabled, "the Detail button is not enabled after a set on long paper");
        if (!detailEnabled) {
            m.nextMarker = 0;
            Click(dialog, ad::kClose);
            return;
        }
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(ad::kDetail, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, ad::kDetail)));
    };
    m.nextDrive = [&](HWND dialog) {
        Pump(nullptr, 300);
        ok &= Check(SaveWindow(dialog, shots + "\\" + tag + "-detail-alignment.bmp"), "cannot save a picture");
        ok &= TextsShown(dialog, tag + " dialog 5111");
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(dd::kClose, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, dd::kClose)));
    };
    const bool driven = WithDialogs(m, [&] { Click(page, 6006); });
    for (const auto& text : m.answered)
        std::printf("%s: head alignment: answered \"%ls\"\n", tag.c_str(), text.c_str());
    std::printf("%s: dialogs 5110 and 5111 done at %lu ms\n", tag.c_str(), ::GetTickCount() - started);
    return ok && Check(detailEnabled && driven, "dialog 5111 did not open from 5110 and close from its button");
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

// A right-click on the sleep timer's first edit opens its context menu;
// its one item shows the same help text as F1 on that edit.
bool ContextMenuShowsHelp(HWND sheet, HWND dialog) {
    HWND edit = ::GetDlgItem(dialog, static_cast<int>(sleep_dialog::kFirst));
    if (!edit || !::IsWindowEnabled(edit)) return true; // the printer's times were not read
    RECT r{};
    ::GetWindowRect(edit, &r);
    const auto answered = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        Modal answers;
        answers.sheet = sheet;
        answers.owner = dialog;
        WithDialogs(answers, [&] { ::SendMessageW(dialog, message, wParam, lParam); });
        return answers.answered;
    };
    HELPINFO help{};
    help.cbSize = sizeof help;
    help.iContextType = HELPINFO_WINDOW;
    help.iCtrlId = static_cast<int>(sleep_dialog::kFirst);
    help.hItemHandle = edit;
    help.MousePos = {r.left, r.top};
    const auto f1 = answered(WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    const auto menu = answered(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit), MAKELPARAM(r.left + 4, r.top + 4));
    const std::wstring shown = menu.empty() ? L"" : menu.front();
    std::printf("sleep timer: the context menu's help item on 1221 shows \"%ls\"\n", shown.c_str());
    return Check(f1.size() == 1 && menu.size() == 1 && !shown.empty() && shown == f1.front(),
                 "the context menu's help item does not show the edit's help text");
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

// The printer's default settings on the 100 x 150 mm die-cut label, paper
// 302 of the model's table (from FOLDER\ZRT45DI.dll): long enough for the
// head alignment to offer its detail dialog after a set. The utility page
// takes the printer's settings each time it shows.
bool UseLongPaper(const std::string& folder, const std::string& printer) {
    constexpr std::uint32_t kLongLabel = 302;
    const std::wstring path = std::wstring(folder.begin(), folder.end()) + L"\\ZRT45DI.dll";
    HMODULE di = ::LoadLibraryW(path.c_str());
    if (!Check(di != nullptr, "cannot load ZRT45DI.dll")) return false;
    using Mapper = std::uint64_t (*)(std::uint32_t, const char16_t*);
    using UnMapper = std::int32_t (*)(std::uint32_t, std::uint64_t);
    using PaperInfo = std::int32_t (*)(std::uint64_t, void*, std::uint32_t);
    const auto mapper = reinterpret_cast<Mapper>(reinterpret_cast<void*>(::GetProcAddress(di, "DifmMapper")));
    const auto unmapper = reinterpret_cast<UnMapper>(reinterpret_cast<void*>(::GetProcAddress(di, "DifmUnMapper")));
    const auto paperInfo =
        reinterpret_cast<PaperInfo>(reinterpret_cast<void*>(::GetProcAddress(di, "DifmGetPaperInfo")));
    PaperRecord paper{};
    bool ok = Check(mapper && unmapper && paperInfo, "ZRT45DI.dll lacks its paper functions");
    if (ok) {
        const std::uint64_t model = mapper(127, kModelName);
        ok = Check(model != 0 && paperInfo(model, &paper, kLongLabel) == 1, "the model has no paper 302");
        if (model != 0) unmapper(127, model);
    }
    ::FreeLibrary(di);
    if (!ok) return false;

    std::wstring name(printer.begin(), printer.end());
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!Check(::OpenPrinterW(name.data(), &handle, &access), "cannot open the printer to change it")) return false;
    DWORD needed = 0;
    ::GetPrinterW(handle, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ok = Check(needed > 0 && ::GetPrinterW(handle, 2, info.data(), needed, &needed), "cannot read the printer");
    auto* level2 = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    DEVMODEW* stored = ok ? level2->pDevMode : nullptr;
    ok = ok && Check(stored && stored->dmSize + stored->dmDriverExtra == kDevModeSize,
                     "the printer has no default settings of the driver");
    if (ok) {
        DevMode dm{};
        std::memcpy(&dm, stored, sizeof dm);
        dm.currentPaper = paper;
        dm.dmPaperSize = static_cast<std::int16_t>(paper.paperNumber);
        dm.dmPaperWidth = static_cast<std::int16_t>(paper.paperWidth);
        dm.dmPaperLength = static_cast<std::int16_t>(paper.paperLength);
        std::memcpy(dm.dmFormName, paper.paperName, sizeof dm.dmFormName);
        dm.dmFormName[std::size(dm.dmFormName) - 1] = 0;
        std::memcpy(stored, &dm, sizeof dm);
        ok = Check(::SetPrinterW(handle, 2, info.data(), 0), "cannot store the printer's default settings");
    }
    ::ClosePrinter(handle);
    if (ok)
        std::printf("printer's default paper: %u, %d x %d\n", paper.paperNumber, paper.paperWidth, paper.paperLength);
    return ok;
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
        std::function<bool(HWND)> inside;
        if (c.dialog == sd::kTemplate) {
            inside = [window](HWND dialog) { return FocusSelectsText(dialog) && ContextMenuShowsHelp(window, dialog); };
        }
        ok &= OpenFromPage(window, page, sheet.ui, shots, tag, c, inside);
    }
    // The head alignment through its steps to a set, then its detail
    // dialog from the Detail button that the set enables on long paper.
    ok &= AlignToTheDetail(window, page, shots, tag);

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
    // The paper page's settings list (396) at this resolution: the item
    // column holds "Rotate 180 degrees" beside its picture, and the columns
    // stay within the list.
    const DialogCase settingsList{paper::kSettingsList,   settings_list::kTemplate, settings_list::kList,
                                  settings_list::kCancel, "settings-list-396",      {}};
    ok &= OpenFromPage(
        sheet.window, PropSheet_GetCurrentPageHwnd(sheet.window), sheet.ui, shots, tag, settingsList, [&](HWND dialog) {
            HWND list = ::GetDlgItem(dialog, settings_list::kList);
            int width = 0, height = 0;
            HIMAGELIST images = ListView_GetImageList(list, LVSIL_SMALL);
            if (images) ::ImageList_GetIconSize(images, &width, &height);
            const int text = static_cast<int>(
                ::SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"Rotate 180 degrees")));
            const int column = ListView_GetColumnWidth(list, 0);
            std::printf("%s: settings list: pictures %d x %d, item column %d, \"Rotate 180 degrees\" %d\n", tag.c_str(),
                        width, height, column, text);
            return Check(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 20, "the settings list is not filled") &&
                   Check(width > 0 && text > 0 && column >= width + text,
                         "the settings list's item column cuts \"Rotate 180 degrees\"") &&
                   Check((::GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL) == 0,
                         "the settings list's columns are wider than the list");
        });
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
    bool ok = ShowEveryButton(printer) && UseLongPaper(folder, printer);
    ok &= DrivePrinterSheet(folder, printer, shots, tag, dpi);
    std::printf("%s: printer sheet done at %lu ms\n", tag.c_str(), ::GetTickCount() - started);
    ok &= ShowDocumentPages(folder, printer, shots, tag, dpi);
    std::printf("%s: document sheet done at %lu ms\n", tag.c_str(), ::GetTickCount() - started);
    return ok ? 0 : 1;
}
