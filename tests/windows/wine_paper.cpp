// The paper-side pages under Wine: the sheet opened from the printer folder
// (the user's default settings, where the favourites manager is offered),
// each page and dialog driven with window messages as a person would use
// it, a picture of each, and the settings handed back on OK checked.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The driver's records first: the system headers define some of their
// names as macros of the same values.
#include "outside/cp/custom_paper_dialog.h"
#include "platform/modal_dialog.h"
#include "platform/text.h"
#include "ui/paper/about_box.h"
#include "ui/paper/favourites_manager.h"
#include "ui/paper/form_page.h"
#include "ui/paper/layout_page.h"
#include "ui/paper/paper_page.h"
#include "ui/paper/settings_list_dialog.h"

#include "tests/windows/wine_sheet.h"

namespace {

using namespace ktr;
using namespace ktr::wine;

// The settings list's 18 pictures of 16 x 16 pixels (at 96 dpi), one
// beside every row, an item column that holds "Rotate 180 degrees" beside
// its picture, and the columns within the list (no scroll bar across).
bool RowPicturesAndItemsShown(HWND list, int rows) {
    HIMAGELIST images = ListView_GetImageList(list, LVSIL_SMALL);
    int width = 0, height = 0;
    bool ok = Check(images && ::ImageList_GetImageCount(images) == 18, "the settings list has not 18 pictures") &&
              Check(::ImageList_GetIconSize(images, &width, &height) && width == 16 && height == 16,
                    "the settings list's pictures are not 16 x 16");
    for (int row = 0; row < rows; ++row) {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        if (!::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) || item.iImage < 0 ||
            item.iImage >= 18) {
            std::fprintf(stderr, "ktr_wine_host: settings list row %d shows no picture\n", row);
            ok = false;
        }
    }
    const int text =
        static_cast<int>(::SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"Rotate 180 degrees")));
    const int column = ListView_GetColumnWidth(list, 0);
    std::printf("paper dialogs: settings list item column %d pixels, \"Rotate 180 degrees\" %d\n", column, text);
    const bool across = (::GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL) != 0;
    return ok &&
           Check(text > 0 && column >= 16 + text, "the settings list's item column cuts \"Rotate 180 degrees\"") &&
           Check(!across, "the settings list's columns are wider than the list");
}

// What a click opens runs its own message loop: a thread timer fires inside
// it. The dialog holding control `marker` is handed to `drive` once; every
// other dialog window that shows meanwhile (a message box) is answered Yes,
// else OK, and its text kept. A dialog `drive` left open is ended after a
// while, so that a refusal fails the step instead of hanging it.
struct Modal {
    HWND sheet = nullptr;
    int marker = 0; // 0: message boxes only
    std::function<void(HWND)> drive;
    HWND dialog = nullptr;
    bool driving = false;
    bool done = false;
    bool forced = false;
    int ticks = 0;
    std::vector<std::wstring> answered;
};
Modal* modal = nullptr;

constexpr UINT kTickMilliseconds = 200;
constexpr int kPatienceTicks = 75; // 15 s

bool IsDialogWindow(HWND window) {
    wchar_t kind[16] = {};
    ::GetClassNameW(window, kind, 16);
    return ::lstrcmpW(kind, L"#32770") == 0;
}

void CALLBACK ModalTick(HWND, UINT, UINT_PTR, DWORD) {
    if (!modal) return;
    Modal& m = *modal;
    struct Search {
        Modal* m;
        HWND target, box;
    } search{&m, nullptr, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM out) -> BOOL {
            auto* s = reinterpret_cast<Search*>(out);
            if (w == s->m->sheet || w == s->m->dialog || !::IsWindowVisible(w) || !IsDialogWindow(w)) return TRUE;
            if (s->m->marker && !s->m->dialog && ::GetDlgItem(w, s->m->marker)) {
                s->target = w;
            } else if (!s->box) {
                s->box = w;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.box) {
        wchar_t text[512] = {};
        ::GetDlgItemTextW(search.box, 0xFFFF, text, 512); // the static text of a message box
        m.answered.emplace_back(text);
        std::printf("paper dialogs: answered \"%ls\"\n", text);
        const int answer = ::GetDlgItem(search.box, IDYES) ? IDYES : IDOK;
        ::SendMessageW(search.box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(search.box, answer)));
        return;
    }
    if (m.driving) return;
    if (search.target) {
        m.dialog = search.target;
        m.driving = true;
        m.drive(search.target);
        m.driving = false;
        m.done = true;
        m.ticks = 0;
        return;
    }
    // The dialog did not open, or the drive left it open.
    const bool waiting = m.marker && (!m.done || (::IsWindow(m.dialog) && ::IsWindowVisible(m.dialog)));
    if (waiting && ++m.ticks > kPatienceTicks && m.dialog && !m.forced) {
        m.forced = true;
        ::EndDialog(m.dialog, IDCANCEL);
    }
}

// Sends `act` with message boxes answered and, when `marker` is given, the
// dialog holding it driven by `drive`. True when that dialog was driven
// and closed by the drive.
bool WithDialogs(HWND sheet, int marker, const std::function<void(HWND)>& drive, const std::function<void()>& act,
                 std::vector<std::wstring>* answered = nullptr) {
    Modal m;
    m.sheet = sheet;
    m.marker = marker;
    m.drive = drive;
    Modal* const outer = modal;
    modal = &m;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, kTickMilliseconds, ModalTick);
    act();
    Pump(sheet, 400);
    ::KillTimer(nullptr, timer);
    modal = outer;
    if (answered) *answered = m.answered;
    return !marker || (m.done && !m.forced);
}

void Click(HWND window, int id) {
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(window, id)));
}

// A click on the button `id` of `page` that opens the dialog holding
// `marker`, driven by `drive`.
bool ClickOpening(HWND sheet, HWND page, int id, int marker, const std::function<void(HWND)>& drive, const char* what) {
    HWND button = ::GetDlgItem(page, id);
    if (!Check(button && ::IsWindowEnabled(button), what)) return false;
    const bool driven = WithDialogs(sheet, marker, drive, [&] { ::SendMessageW(button, BM_CLICK, 0, 0); });
    return Check(driven, what);
}

void Choose(HWND window, int id, int index) {
    HWND combo = ::GetDlgItem(window, id);
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

std::wstring TextOf(HWND window, int id) {
    wchar_t text[512] = {};
    ::GetDlgItemTextW(window, id, text, 512);
    return text;
}

std::wstring ChosenText(HWND window, int id) {
    HWND combo = ::GetDlgItem(window, id);
    const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) return {};
    wchar_t text[512] = {};
    if (::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) >= 512) return {};
    ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

std::string ClipboardText() {
    std::string text;
    if (!::OpenClipboard(nullptr)) return text;
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        if (const auto* chars = static_cast<const char*>(::GlobalLock(data))) {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

bool HoldsSettingsList(const std::string& text) {
    return text.find("Copies : 3\r\n") != std::string::npos &&
           text.find("Orientation : Landscape\r\n") != std::string::npos;
}

constexpr wchar_t kFavouriteName[] = L"ThreeCopies"; // the name edit refuses spaces
constexpr wchar_t kUserPaperName[] = L"Shelf label 60 x 40 mm";
constexpr char16_t kUserPaperName16[] = u"Shelf label 60 x 40 mm";
constexpr std::int32_t kUserPaperWidth = 600, kUserPaperLength = 400; // tenths of a millimetre
constexpr std::int32_t kSpeedPosition = 6, kSpeedOfPosition = 12;

// The paper page: copies and orientation saved as a favourite through
// dialog 8000, changed again and the favourite applied from the drop-down;
// the settings list (396) with its copy to the clipboard; the about box
// (126); a user paper added through ZRT45CP's dialog from the custom size.
bool DrivePaperPage(OpenSheet& sheet, const std::string& shots) {
    HWND window = sheet.window;
    HWND page = ShowPageWith(sheet, paper::kCopies);
    if (!Check(page != nullptr, "no paper page")) return false;
    bool ok = Check(SaveWindow(window, shots + "\\paper-page.bmp"), "cannot save a picture");

    WithDialogs(window, 0, {}, [&] {
        ::SetDlgItemTextW(page, paper::kCopies, L"3");
        ::SendMessageW(::GetDlgItem(page, paper::kLandscape), BM_CLICK, 0, 0);
    });
    ok &= ClickOpening(
        window, page, paper::kManageFavourites, favourites_manager::kEntries,
        [&](HWND dialog) {
            Pump(nullptr, 400);
            ::SetDlgItemTextW(dialog, favourites_manager::kName, kFavouriteName);
            Click(dialog, favourites_manager::kSave); // its question is answered Yes
            Pump(nullptr, 600);
            ok &= Check(SaveWindow(dialog, shots + "\\favourites-8000.bmp"), "cannot save a picture");
            Click(dialog, favourites_manager::kOk);
        },
        "dialog 8000 did not save the favourite and close");
    Pump(window, 300);
    ok &= Check(ChosenText(page, paper::kFavourites) == kFavouriteName, "the saved favourite is not chosen");
    // The drop-down open, each entry with its icon.
    HWND favourites = ::GetDlgItem(page, paper::kFavourites);
    ::SendMessageW(favourites, CB_SHOWDROPDOWN, TRUE, 0);
    Pump(window, 400);
    ok &= Check(SaveWindow(window, shots + "\\favourites-drop-down.bmp"), "cannot save a picture");
    ::SendMessageW(favourites, CB_SHOWDROPDOWN, FALSE, 0);
    Pump(window, 200);

    // Changed again, then the favourite picked from the drop-down.
    WithDialogs(window, 0, {}, [&] {
        ::SetDlgItemTextW(page, paper::kCopies, L"7");
        ::SendMessageW(::GetDlgItem(page, paper::kPortrait), BM_CLICK, 0, 0);
    });
    ok &= Check(ChosenText(page, paper::kFavourites) != kFavouriteName, "a change did not leave the favourite");
    WithDialogs(window, 0, {}, [&] { Choose(page, paper::kFavourites, 2); });
    ok &= Check(TextOf(page, paper::kCopies) == L"3", "applying the favourite did not bring back 3 copies");
    ok &= Check(::IsDlgButtonChecked(page, paper::kLandscape) == BST_CHECKED,
                "applying the favourite did not bring back landscape");

    ok &= ClickOpening(
        window, page, paper::kSettingsList, settings_list::kList,
        [&](HWND dialog) {
            Pump(nullptr, 600);
            ok &= Check(SaveWindow(dialog, shots + "\\settings-list-396.bmp"), "cannot save a picture");
            HWND list = ::GetDlgItem(dialog, settings_list::kList);
            const LRESULT rows = ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
            ok &= Check(rows > 20, "the settings list is not filled");
            ok &= RowPicturesAndItemsShown(list, static_cast<int>(rows));
            // The text is made when this program asks for it ...
            Click(dialog, settings_list::kCopy);
            const std::string copied = ClipboardText();
            std::printf("paper dialogs: %zu characters on the clipboard\n", copied.size());
            ok &= Check(HoldsSettingsList(copied), "the clipboard does not hold the settings list");
            // ... or when the dialog closes with it still offered.
            ::OpenClipboard(nullptr);
            ::EmptyClipboard();
            ::CloseClipboard();
            Click(dialog, settings_list::kCopy);
            Click(dialog, settings_list::kCancel);
        },
        "dialog 396 was not shown and closed");
    ok &= Check(HoldsSettingsList(ClipboardText()), "the settings list left the clipboard with dialog 396");

    ok &= ClickOpening(
        window, page, paper::kAbout, about::kCancel,
        [&](HWND dialog) {
            Pump(nullptr, 600);
            ok &= Check(SaveWindow(dialog, shots + "\\about-126.bmp"), "cannot save a picture");
            Click(dialog, about::kCancel);
        },
        "dialog 126 was not shown and closed");

    // The custom size (the last paper) offers the custom paper dialog; a
    // new paper registered there becomes the page's paper.
    const auto papers = static_cast<int>(::SendMessageW(::GetDlgItem(page, paper::kPaper), CB_GETCOUNT, 0, 0));
    WithDialogs(window, 0, {}, [&] { Choose(page, paper::kPaper, papers - 1); });
    ok &= ClickOpening(
        window, page, paper::kCustomPaper, ccpd::kPaperList,
        [&](HWND dialog) {
            Choose(dialog, ccpd::kPaperList, 0); // (New paper)
            ::SetDlgItemTextW(dialog, ccpd::kName, kUserPaperName);
            ::SetDlgItemTextW(dialog, ccpd::kWidth, L"60");
            ::SetDlgItemTextW(dialog, ccpd::kLength, L"40");
            Pump(nullptr, 600);
            ok &= Check(SaveWindow(dialog, shots + "\\custom-paper-zrt45cp.bmp"), "cannot save a picture");
            Click(dialog, port::kCommandOk); // the driver's questions are answered Yes
        },
        "ZRT45CP's dialog did not register the paper and close");
    Pump(window, 300);
    ok &= Check(ChosenText(page, paper::kPaper) == kUserPaperName, "the new paper is not chosen");
    ok &= Check(SaveWindow(window, shots + "\\paper-page-driven.bmp"), "cannot save a picture");
    return ok;
}

// The stored-forms page: the function on, printing over the form file,
// its preview shown.
bool DriveFormPage(OpenSheet& sheet, const std::string& shots, const std::string& form) {
    HWND page = ShowPageWith(sheet, form_page::kFunction);
    if (!Check(page != nullptr, "no stored-forms page")) return false;
    WithDialogs(sheet.window, 0, {}, [&] {
        if (::IsDlgButtonChecked(page, form_page::kFunction) != BST_CHECKED) {
            ::SendMessageW(::GetDlgItem(page, form_page::kFunction), BM_CLICK, 0, 0);
        }
        ::SendMessageW(::GetDlgItem(page, form_page::kPrintMode), BM_CLICK, 0, 0);
        ::SetDlgItemTextW(page, form_page::kPrintPath, std::wstring(form.begin(), form.end()).c_str());
        if (::IsDlgButtonChecked(page, form_page::kPreviewOn) != BST_CHECKED) {
            ::SendMessageW(::GetDlgItem(page, form_page::kPreviewOn), BM_CLICK, 0, 0);
        }
    });
    Pump(sheet.window, 600);
    bool ok = Check(!TextOf(page, form_page::kInfo).empty(), "the form file's information is not shown");
    ok &= Check(SaveWindow(sheet.window, shots + "\\forms-page-392.bmp"), "cannot save a picture");
    return ok;
}

// The layout page: automatic off, the slider to its seventh position,
// reverse page order.
bool DriveLayoutPage(OpenSheet& sheet, const std::string& shots) {
    HWND page = ShowPageWith(sheet, layout_page::kSpeed);
    if (!Check(page != nullptr, "no layout page")) return false;
    WithDialogs(sheet.window, 0, {}, [&] {
        if (::IsDlgButtonChecked(page, layout_page::kAutomatic) == BST_CHECKED) {
            ::SendMessageW(::GetDlgItem(page, layout_page::kAutomatic), BM_CLICK, 0, 0);
        }
        HWND slider = ::GetDlgItem(page, layout_page::kSpeed);
        ::SendMessageW(slider, TBM_SETPOS, TRUE, kSpeedPosition);
        ::SendMessageW(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, kSpeedPosition),
                       reinterpret_cast<LPARAM>(slider));
        ::SendMessageW(::GetDlgItem(page, layout_page::kReverseOrder), BM_CLICK, 0, 0);
    });
    Pump(sheet.window, 600);
    return Check(SaveWindow(sheet.window, shots + "\\layout-page.bmp"), "cannot save a picture");
}

} // namespace

int RunPaperDialogs(const std::string& folder, const std::string& printer, const std::string& shots,
                    const std::string& form) {
    OpenSheet sheet;
    if (!Open(sheet, folder, printer, DM_OUT_BUFFER | kModeReadOnly, L"Label Printing Preferences")) {
        Close(sheet);
        return 1;
    }
    bool ok = DrivePaperPage(sheet, shots);
    ok &= DriveFormPage(sheet, shots, form);
    ok &= DriveLayoutPage(sheet, shots);

    WithDialogs(sheet.window, 0, {}, [&] { PropSheet_PressButton(sheet.window, PSBTN_OK); });
    const DevMode& out = sheet.out;
    ok &= Check(sheet.host.results >= 1, "no page reported its result");
    ok &= Check(out.dmCopies == 3, "the copies handed back are not the favourite's 3");
    ok &= Check(out.dmOrientation == paper::kLandscapeValue, "the orientation handed back is not the favourite's");
    ok &= Check(FieldText(out.currentPaper.paperName) == kUserPaperName16 && out.dmPaperWidth == kUserPaperWidth &&
                    out.dmPaperLength == kUserPaperLength,
                "the paper handed back is not the one added");
    ok &=
        Check(out.formMode == (kFormOn | kFormPrint) && ToUtf8(FieldText(out.formPath)) == form && out.formPreview == 1,
              "the stored form handed back is not the one typed");
    ok &= Check(out.paperOptionA == kSpeedOfPosition, "the paper option handed back is not the slider's 12");
    ok &= Check(out.pageOrder == 1, "the page order handed back is not reversed");
    std::printf(
        "paper dialogs: device mode handed back: dmCopies %d dmOrientation %d paper %u (%d x %d) "
        "formMode 0x%x paperOptionA %u pageOrder %u\n",
        out.dmCopies, out.dmOrientation, static_cast<unsigned>(out.dmPaperSize), out.dmPaperWidth, out.dmPaperLength,
        out.formMode, out.paperOptionA, out.pageOrder);
    Close(sheet);
    return ok ? 0 : 1;
}
