// The records the printing system hands the driver's user-interface entry
// points, and the numbers those calls use. Field names follow the printing
// system's own names so that a build against the system's headers can use
// its records in their place.
#pragma once

#include <cstdint>

#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr {

using BOOL = int;
inline constexpr BOOL kTrue = 1;
inline constexpr BOOL kFalse = 0;

// Document properties, non-UI call: what the caller wants and gives.
struct DOCUMENTPROPERTYHEADER {
    std::uint16_t cbSize;
    std::uint16_t Reserved;
    port::PrinterHandle hPrinter;
    const char16_t* pszPrinterName;
    DevMode* pdmIn;
    DevMode* pdmOut;
    std::uint32_t cbOut; // size of pdmOut; the size query answers here
    std::uint32_t fMode;
};

// fMode bits
inline constexpr std::uint32_t DM_OUT_BUFFER = 0x02;
inline constexpr std::uint32_t DM_IN_BUFFER = 0x08;
inline constexpr std::uint32_t kModeNoOutput = 0x20; // the caller wants no record back
inline constexpr std::uint32_t kModeReadOnly = 0x40; // sheet shown without permission to change

// The common property-sheet host's information; only its presence matters
// to the non-UI call.
struct PROPSHEETUI_INFO {
    std::uint16_t cbSize;
    std::uint16_t Version;
    std::uint16_t Flags;
    std::uint16_t Reason;
    void* hComPropSheet;
    void* pfnComPropSheet;
    std::intptr_t lParamInit;
    std::uintptr_t UserData;
    std::uintptr_t Result;
};

// The printer sheet's header (lParamInit of its start reason).
struct DEVICEPROPERTYHEADER {
    std::uint16_t cbSize;
    std::uint16_t Flags;
    port::PrinterHandle hPrinter;
    const char16_t* pszPrinterName;
};
inline constexpr std::uint16_t DPS_NOPERMISSION = 0x0001;

// The set-result reason's parameter: which page reports, and its result.
struct SETRESULT_INFO {
    std::uint16_t cbSize;
    std::uint16_t wReserved;
    void* hSetResult;
    std::intptr_t Result;
};

// Property-sheet reasons
inline constexpr std::uint16_t PROPSHEETUI_REASON_INIT = 0;
inline constexpr std::uint16_t PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
inline constexpr std::uint16_t PROPSHEETUI_REASON_DESTROY = 2;
inline constexpr std::uint16_t PROPSHEETUI_REASON_SET_RESULT = 3;

// DevQueryPrintEx's question: can this job's device mode print here?
struct DEVQUERYPRINT_INFO {
    std::uint16_t cbSize;
    std::uint16_t Level;
    port::PrinterHandle hPrinter;
    DevMode* pDevMode;
    char16_t* pszErrorStr;
    std::uint32_t cchErrorStr;
    std::uint32_t cchNeeded;
};

// Job attributes, levels 1 to 3; each level extends the one before.
struct ATTRIBUTE_INFO_1 {
    std::uint32_t dwJobNumberOfPagesPerSide;
    std::uint32_t dwDrvNumberOfPagesPerSide;
    std::uint32_t dwNupBorderFlags;
    std::uint32_t dwJobPageOrderFlags;
    std::uint32_t dwDrvPageOrderFlags;
    std::uint32_t dwJobNumberOfCopies;
    std::uint32_t dwDrvNumberOfCopies;
};
struct ATTRIBUTE_INFO_2 : ATTRIBUTE_INFO_1 {
    std::uint32_t dwColorOptimization;
};
struct ATTRIBUTE_INFO_3 : ATTRIBUTE_INFO_2 {
    std::int16_t dmPrintQuality;
    std::int16_t dmYResolution;
};

// DrvConvertDevMode modes
inline constexpr std::uint32_t CDM_CONVERT = 1;
inline constexpr std::uint32_t CDM_DRIVER_DEFAULT = 4;

// DrvPrinterEvent events
inline constexpr int PRINTER_EVENT_ADD_CONNECTION = 1;
inline constexpr int PRINTER_EVENT_INITIALIZE = 3;

// DrvDocumentEvent events and results
inline constexpr int DOCUMENTEVENT_DELETEDC = 10;
inline constexpr int DOCUMENTEVENT_STARTDOCPOST = 13;
inline constexpr int DOCUMENTEVENT_SUCCESS = 1;
inline constexpr int DOCUMENTEVENT_UNSUPPORTED = 0;
inline constexpr int DOCUMENTEVENT_FAILURE = -1;

// DrvDeviceCapabilities indexes
inline constexpr std::uint16_t DC_FIELDS = 1;
inline constexpr std::uint16_t DC_PAPERS = 2;
inline constexpr std::uint16_t DC_PAPERSIZE = 3;
inline constexpr std::uint16_t DC_MINEXTENT = 4;
inline constexpr std::uint16_t DC_MAXEXTENT = 5;
inline constexpr std::uint16_t DC_BINS = 6;
inline constexpr std::uint16_t DC_DUPLEX = 7;
inline constexpr std::uint16_t DC_SIZE = 8;
inline constexpr std::uint16_t DC_EXTRA = 9;
inline constexpr std::uint16_t DC_VERSION = 10;
inline constexpr std::uint16_t DC_DRIVER = 11;
inline constexpr std::uint16_t DC_BINNAMES = 12;
inline constexpr std::uint16_t DC_ENUMRESOLUTIONS = 13;
inline constexpr std::uint16_t DC_FILEDEPENDENCIES = 14;
inline constexpr std::uint16_t DC_TRUETYPE = 15;
inline constexpr std::uint16_t DC_PAPERNAMES = 16;
inline constexpr std::uint16_t DC_ORIENTATION = 17;
inline constexpr std::uint16_t DC_COPIES = 18;
inline constexpr std::uint16_t DC_COLLATE = 22;
inline constexpr std::uint16_t DC_PERSONALITY = 25;
inline constexpr std::uint16_t DC_PRINTRATE = 26;
inline constexpr std::uint16_t DC_PRINTRATEUNIT = 27;
inline constexpr std::uint16_t DC_PRINTERMEM = 28;
inline constexpr std::uint16_t DC_MEDIAREADY = 29;
inline constexpr std::uint16_t DC_STAPLE = 30;
inline constexpr std::uint16_t DC_PRINTRATEPPM = 31;
inline constexpr std::uint16_t DC_COLORDEVICE = 32;
inline constexpr std::uint16_t DC_NUP = 33;
inline constexpr std::uint32_t kCapabilityFailed = 0xFFFFFFFF;

} // namespace ktr
