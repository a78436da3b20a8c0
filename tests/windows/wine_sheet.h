// The document sheet as the test host opens it: ZRT45UI.dll's
// DrvDocumentPropertySheets with this program in the common property-sheet
// host's part (pages collected, page results passed on), the sheet shown
// modeless, a message pump and pictures of windows. Include it after the
// driver's headers: the system headers define some of the driver's names
// (DM_OUT_BUFFER ...) as macros of the same values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/driver_ui_types.h"
#include "ui/core/records.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <winspool.h>
// clang-format on

namespace ktr::wine {

using SheetsFn = std::int32_t (*)(PROPSHEETUI_INFO*, std::intptr_t);

struct Host {
    SheetsFn sheets = nullptr;
    PROPSHEETUI_INFO info{};
    std::vector<HPROPSHEETPAGE> pages;
    int results = 0;
};

// A sheet open on the screen; `out` receives the device mode on OK. Not
// copied or moved once opened: the driver holds pointers into it.
struct OpenSheet {
    Host host;
    DevMode out{};
    DOCUMENTPROPERTYHEADER header{};
    DEVICEPROPERTYHEADER device{};
    std::u16string printer;
    HMODULE ui = nullptr;
    HWND window = nullptr;

    OpenSheet() = default;
    OpenSheet(const OpenSheet&) = delete;
    OpenSheet& operator=(const OpenSheet&) = delete;
};

// Loads FOLDER\ZRT45UI.dll, opens the sheet for `printer` with the
// DOCUMENTPROPERTYHEADER mode `mode` under `caption`, shows it and waits
// until its first page is up. False (with the reason on stderr) when any
// of that fails.
bool Open(OpenSheet& sheet, const std::string& folder, const std::string& printer, std::uint32_t mode,
          const wchar_t* caption);
// Loads FOLDER\ZRT45UI.dll and opens the printer sheet of `printer`
// (DrvDevicePropertySheets) as the printer folder does.
bool OpenPrinterSheet(OpenSheet& sheet, const std::string& folder, const std::string& printer, const wchar_t* caption);
// Destroys the sheet's window and ends the driver's sheet.
void Close(OpenSheet& sheet);
// Makes the page holding control `marker` the current one; null when no
// page holds it.
HWND ShowPageWith(OpenSheet& sheet, int marker);

// Dispatches this thread's messages for `milliseconds` (through the sheet's
// dialog handling when `sheet` is given).
void Pump(HWND sheet, DWORD milliseconds);
// Prints `what` (and the last error) when `condition` fails.
bool Check(bool condition, const char* what);

} // namespace ktr::wine

// The window as it shows on the screen, as a bitmap file.
bool SaveWindow(HWND window, const std::string& path);
