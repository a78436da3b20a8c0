// The spooler port on Windows: winspool.
#include "platform/win32/windows_api.h" // first: see there

#include "platform/port_list.h"
#include "platform/spooler.h"

#include <algorithm>
#include <vector>

#include "platform/text.h"
#include "platform/win32/wide.h"

namespace ktr::port {

using namespace win32;

namespace {

HANDLE H(PrinterHandle printer) { return static_cast<HANDLE>(printer); }

// A level-N structure of a spooler call that sizes itself first.
template <typename Call>
std::vector<BYTE> Sized(Call call) {
    DWORD needed = 0;
    call(nullptr, 0, &needed);
    if (needed == 0) return {};
    std::vector<BYTE> buffer(needed);
    if (!call(buffer.data(), needed, &needed)) return {};
    return buffer;
}

} // namespace

PrinterHandle OpenPrinter(std::u16string_view name, PrinterAccess access) {
    std::u16string n(name);
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess = access == PrinterAccess::Administer ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE;
    HANDLE printer = nullptr;
    if (!::OpenPrinterW(const_cast<wchar_t*>(W(n)), &printer, &defaults)) {
        Fail("cannot open printer " + ToUtf8(name));
        return nullptr;
    }
    return printer;
}

bool ClosePrinter(PrinterHandle printer) { return printer && ::ClosePrinter(H(printer)); }

bool GetPrinterInfo(PrinterHandle printer, PrinterInfo2& out) {
    auto buffer =
        Sized([&](BYTE* b, DWORD size, DWORD* needed) { return ::GetPrinterW(H(printer), 2, b, size, needed); });
    if (buffer.empty()) return Fail("cannot read the printer's information");
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    out.printerName = U(info->pPrinterName);
    out.serverName = U(info->pServerName);
    out.shareName = U(info->pShareName);
    out.portName = U(info->pPortName);
    out.driverName = U(info->pDriverName);
    out.attributes = info->Attributes;
    out.devMode.clear();
    if (info->pDevMode) {
        const auto* dm = reinterpret_cast<const BYTE*>(info->pDevMode);
        out.devMode.assign(dm, dm + info->pDevMode->dmSize + info->pDevMode->dmDriverExtra);
    }
    return true;
}

bool SetPrinterDevMode(PrinterHandle printer, std::span<const std::uint8_t> devMode) {
    PRINTER_INFO_9W info{};
    std::vector<std::uint8_t> copy(devMode.begin(), devMode.end());
    info.pDevMode = reinterpret_cast<DEVMODEW*>(copy.data());
    return ::SetPrinterW(H(printer), 9, reinterpret_cast<BYTE*>(&info), 0) || Fail("cannot set the device mode");
}

std::uint32_t GetPrinterData(PrinterHandle printer, std::u16string_view name, DataType* type, std::uint8_t* data,
                             std::uint32_t size, std::uint32_t* needed) {
    std::u16string n(name);
    DWORD t = 0, need = 0;
    const DWORD result = ::GetPrinterDataW(H(printer), const_cast<wchar_t*>(W(n)), &t, data, size, &need);
    if (type) *type = static_cast<DataType>(t);
    if (needed) *needed = need;
    return result;
}

std::uint32_t SetPrinterData(PrinterHandle printer, std::u16string_view name, DataType type,
                             std::span<const std::uint8_t> data) {
    std::u16string n(name);
    return ::SetPrinterDataW(H(printer), const_cast<wchar_t*>(W(n)), static_cast<DWORD>(type),
                             const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()));
}

std::uint32_t DeletePrinterData(PrinterHandle printer, std::u16string_view name) {
    std::u16string n(name);
    return ::DeletePrinterDataW(H(printer), const_cast<wchar_t*>(W(n)));
}

std::optional<std::vector<std::u16string>> ListPrinterData(PrinterHandle printer) {
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameSize = 0, type = 0, dataSize = 0;
        BYTE data[1];
        const DWORD result = ::EnumPrinterDataW(H(printer), index, name, 256, &nameSize, &type, data, 0, &dataSize);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) return std::nullopt;
        names.push_back(U(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool GetDriverInfo(PrinterHandle printer, DriverInfo& out) {
    auto buffer = Sized([&](BYTE* b, DWORD size, DWORD* needed) {
        return ::GetPrinterDriverW(H(printer), nullptr, 3, b, size, needed);
    });
    if (buffer.empty()) return Fail("cannot read the printer's driver");
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
    out.driverPath = U(info->pDriverPath);
    out.helpFile = U(info->pHelpFile);
    const auto slash = out.driverPath.find_last_of(u"\\/");
    out.driverDirectory = slash == std::u16string::npos ? std::u16string() : out.driverPath.substr(0, slash);
    return true;
}

bool PrintsToFile(PrinterHandle printer) {
    PrinterInfo2 info;
    if (!GetPrinterInfo(printer, info)) return false;
    return IsFilePortName(info.portName);
}

bool GetJob(PrinterHandle printer, std::uint32_t jobId, JobInfo& out) {
    auto buffer =
        Sized([&](BYTE* b, DWORD size, DWORD* needed) { return ::GetJobW(H(printer), jobId, 2, b, size, needed); });
    if (buffer.empty()) return Fail("cannot read the job");
    const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
    out.id = info->JobId;
    out.documentName = U(info->pDocument);
    out.dataType = U(info->pDatatype);
    out.owner = U(info->pUserName);
    out.devMode.clear();
    if (info->pDevMode) {
        const auto* dm = reinterpret_cast<const BYTE*>(info->pDevMode);
        out.devMode.assign(dm, dm + info->pDevMode->dmSize + info->pDevMode->dmDriverExtra);
    }
    return true;
}

bool SetJob(PrinterHandle printer, const JobInfo& job) {
    auto buffer =
        Sized([&](BYTE* b, DWORD size, DWORD* needed) { return ::GetJobW(H(printer), job.id, 2, b, size, needed); });
    if (buffer.empty()) return Fail("cannot read the job");
    auto* info = reinterpret_cast<JOB_INFO_2W*>(buffer.data());
    std::u16string document = job.documentName, dataType = job.dataType;
    std::vector<std::uint8_t> devMode = job.devMode;
    info->pDocument = const_cast<wchar_t*>(W(document));
    info->pDatatype = const_cast<wchar_t*>(W(dataType));
    if (!devMode.empty()) info->pDevMode = reinterpret_cast<DEVMODEW*>(devMode.data());
    info->Position = JOB_POSITION_UNSPECIFIED;
    return ::SetJobW(H(printer), job.id, 2, buffer.data(), 0) || Fail("cannot change the job");
}

bool CancelJob(PrinterHandle printer, std::uint32_t jobId) {
    return ::SetJobW(H(printer), jobId, 0, nullptr, JOB_CONTROL_DELETE) || Fail("cannot cancel the job");
}

std::uint32_t StartDocument(PrinterHandle printer, std::u16string_view documentName, std::u16string_view dataType) {
    std::u16string name(documentName), type(dataType);
    DOC_INFO_1W info{};
    info.pDocName = const_cast<wchar_t*>(W(name));
    info.pDatatype = const_cast<wchar_t*>(W(type));
    const DWORD job = ::StartDocPrinterW(H(printer), 1, reinterpret_cast<BYTE*>(&info));
    if (job == 0) Fail("cannot start the document");
    return job;
}

bool WriteDocument(PrinterHandle printer, const void* data, std::uint32_t size, std::uint32_t* written) {
    DWORD done = 0;
    const bool ok = ::WritePrinter(H(printer), const_cast<void*>(data), size, &done);
    if (written) *written = done;
    return ok || Fail("cannot write to the printer");
}

bool EndDocument(PrinterHandle printer) { return ::EndDocPrinter(H(printer)) || Fail("cannot end the document"); }

bool EndDocumentPage(PrinterHandle printer) { return ::EndPagePrinter(H(printer)) || Fail("cannot end the page"); }

bool AddPrinter(const NewPrinter& printer) {
    std::u16string name = printer.name, port = printer.portName, driver = printer.driverName, share = printer.shareName,
                   processor = u"winprint";
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<wchar_t*>(W(name));
    info.pPortName = const_cast<wchar_t*>(W(port));
    info.pDriverName = const_cast<wchar_t*>(W(driver));
    info.pShareName = share.empty() ? nullptr : const_cast<wchar_t*>(W(share));
    info.pPrintProcessor = const_cast<wchar_t*>(W(processor));
    info.Attributes = printer.attributes;
    HANDLE added = ::AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!added) return Fail("cannot add the printer");
    ::ClosePrinter(added);
    return true;
}

bool DeletePrinter(std::u16string_view name) {
    PrinterHandle printer = OpenPrinter(name, PrinterAccess::Administer);
    if (!printer) return false;
    const bool deleted = ::DeletePrinter(H(printer));
    ::ClosePrinter(H(printer));
    return deleted || Fail("cannot delete the printer");
}

bool ModifyPrinter(std::u16string_view name, std::u16string_view newName, std::u16string_view newPortName) {
    PrinterHandle printer = OpenPrinter(name, PrinterAccess::Administer);
    if (!printer) return false;
    DWORD needed = 0;
    ::GetPrinterW(H(printer), 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    bool ok = ::GetPrinterW(H(printer), 2, buffer.data(), needed, &needed) != 0;
    if (ok) {
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
        std::u16string renamed(newName), port(newPortName);
        if (!renamed.empty()) info->pPrinterName = const_cast<wchar_t*>(W(renamed));
        if (!port.empty()) info->pPortName = const_cast<wchar_t*>(W(port));
        ok = ::SetPrinterW(H(printer), 2, buffer.data(), 0) != 0;
    }
    ::ClosePrinter(H(printer));
    return ok || Fail("cannot change the printer");
}

std::optional<std::vector<std::u16string>> ListPrinters() {
    DWORD needed = 0, count = 0;
    ::EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!::EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &count)) return std::nullopt;
    std::vector<std::u16string> names;
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) names.push_back(U(info[i].pPrinterName));
    return names;
}

// The system's spooler is the only store there is.
bool SelectStore(std::string_view) { return Fail("the system spooler has no store to select"); }

} // namespace ktr::port
