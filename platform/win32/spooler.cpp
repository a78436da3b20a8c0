// The spooler port on Windows: winspool.
#include "platform/win32/windows_api.h" // first: see there

#include "platform/port_list.h"
#include "platform/spooler.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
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
    // The first call passes no buffer and is expected to fail; only the size it leaves in needed
    // matters. A size of zero means it failed for another reason, such as a bad handle, and the
    // empty result tells the caller so.
    call(nullptr, 0, &needed);
    if (needed == 0) return {};
    // The structure lies at the start of the buffer and its string pointers lead further into the
    // same block. Returning the vector keeps that block, so the pointers hold while the caller's
    // buffer lives; a copied vector would still point into the old one.
    std::vector<BYTE> buffer(needed);
    if (!call(buffer.data(), needed, &needed)) return {};
    return buffer;
}

// Printer-data units. The spooler keeps printer data without
// transactions, so a unit is a per-printer named mutex that every unit of
// every process takes (readers too, so that none sees an edit half done),
// and an edit's writes are held back and made together, under the mutex,
// when it ends committed. The mutex has the user's own default security
// (no null access list): another user's unit that holds it is waited out.
constexpr DWORD kUnitWaitMs = 5000;

struct PendingValue {
    std::u16string name;
    std::optional<DataType> type; // empty: deleted
    std::vector<std::uint8_t> bytes;
};

struct Unit {
    HANDLE mutex = nullptr;
    DataUnit kind = DataUnit::Read;
    int depth = 0;
    bool failed = false;
    // Edit: the writes made so far, by upper-cased name.
    std::map<std::u16string, PendingValue> pending;
};

std::mutex unitsMutex;
std::map<HANDLE, Unit>& Units() {
    static std::map<HANDLE, Unit> units;
    return units;
}

std::u16string UpperName(std::u16string_view name) {
    std::u16string upper(name);
    for (auto& c : upper) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return upper;
}

// The edit open on `printer`, or null.
Unit* OpenEdit(HANDLE printer) {
    auto& units = Units();
    const auto it = units.find(printer);
    return it != units.end() && it->second.kind == DataUnit::Edit ? &it->second : nullptr;
}

HANDLE TakeUnitMutex(HANDLE printer) {
    DWORD needed = 0;
    ::GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !::GetPrinterW(printer, 2, buffer.data(), needed, &needed)) {
        Fail("cannot read the printer's name");
        return nullptr;
    }
    std::u16string name = u"Global\\KTR9100E-printer-data-" +
                          UpperName(U(reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pPrinterName));
    for (std::size_t i = 7; i < name.size(); ++i) {
        if (name[i] == u'\\') name[i] = u'/';
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kUnitWaitMs);
    for (;;) {
        HANDLE mutex = ::CreateMutexW(nullptr, FALSE, W(name));
        if (mutex) {
            const DWORD waited = ::WaitForSingleObject(mutex, kUnitWaitMs);
            // An abandoned mutex is ours now: its owner ended inside a unit.
            if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return mutex;
            ::CloseHandle(mutex);
            Fail("another program holds the printer's data");
            return nullptr;
        }
        // Made by another user's unit, which still holds it: wait it out.
        if (::GetLastError() != ERROR_ACCESS_DENIED || std::chrono::steady_clock::now() >= deadline) {
            Fail("cannot take the printer's data lock");
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

std::uint32_t BeginPrinterDataUnit(PrinterHandle printer, DataUnit kind) {
    if (!printer) return ERROR_INVALID_HANDLE;
    if (kind != DataUnit::Read && kind != DataUnit::Edit) return ERROR_INVALID_PARAMETER;
    {
        std::lock_guard lock(unitsMutex);
        auto& units = Units();
        if (const auto it = units.find(H(printer)); it != units.end()) {
            if (kind == DataUnit::Edit && it->second.kind == DataUnit::Read) return ERROR_INVALID_PARAMETER;
            ++it->second.depth;
            return ERROR_SUCCESS;
        }
    }
    HANDLE mutex = TakeUnitMutex(H(printer));
    if (!mutex) return ERROR_TIMEOUT;
    std::lock_guard lock(unitsMutex);
    Unit& unit = Units()[H(printer)];
    unit.mutex = mutex;
    unit.kind = kind;
    unit.depth = 1;
    return ERROR_SUCCESS;
}

std::uint32_t EndPrinterDataUnit(PrinterHandle printer, bool commit) {
    Unit unit;
    {
        std::lock_guard lock(unitsMutex);
        auto& units = Units();
        const auto it = units.find(H(printer));
        if (it == units.end()) return ERROR_INVALID_PARAMETER;
        if (!commit) it->second.failed = true;
        if (--it->second.depth > 0) return ERROR_SUCCESS;
        unit = std::move(it->second);
        units.erase(it);
    }
    DWORD result = ERROR_SUCCESS;
    if (unit.failed) {
        result = unit.kind == DataUnit::Edit && commit ? ERROR_CANCELLED : ERROR_SUCCESS;
    } else {
        for (auto& [key, value] : unit.pending) {
            const std::u16string& name = value.name;
            const DWORD one = value.type ? ::SetPrinterDataW(H(printer), const_cast<wchar_t*>(W(name)),
                                                             static_cast<DWORD>(*value.type), value.bytes.data(),
                                                             static_cast<DWORD>(value.bytes.size()))
                                         : ::DeletePrinterDataW(H(printer), const_cast<wchar_t*>(W(name)));
            if (one != ERROR_SUCCESS && !(one == ERROR_FILE_NOT_FOUND && !value.type) && result == ERROR_SUCCESS) {
                result = one;
            }
        }
    }
    ::ReleaseMutex(unit.mutex);
    ::CloseHandle(unit.mutex);
    return result;
}

// Every access other than Administer asks for PRINTER_ACCESS_USE. The data type and device mode in
// the defaults stay null. On success the caller owns the handle and hands it to ClosePrinter.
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

bool ClosePrinter(PrinterHandle printer) {
    if (!printer) return false;
    {
        // A unit left open is undone.
        std::lock_guard lock(unitsMutex);
        if (const auto it = Units().find(H(printer)); it != Units().end()) {
            ::ReleaseMutex(it->second.mutex);
            ::CloseHandle(it->second.mutex);
            Units().erase(it);
        }
    }
    return ::ClosePrinter(H(printer));
}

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
        // The driver's private bytes follow the public structure directly, so a size of 220 with
        // 1000 extra bytes makes 1220 in all. Copying only a DEVMODEW would lose the driver's own
        // settings.
        out.devMode.assign(dm, dm + info->pDevMode->dmSize + info->pDevMode->dmDriverExtra);
    }
    return true;
}

bool SetPrinterDevMode(PrinterHandle printer, std::span<const std::uint8_t> devMode) {
    // Level 9 carries the current user's default device mode; level 8 would set it for everyone.
    // The structure takes a writable pointer, hence the copy, which must outlive the call.
    PRINTER_INFO_9W info{};
    std::vector<std::uint8_t> copy(devMode.begin(), devMode.end());
    info.pDevMode = reinterpret_cast<DEVMODEW*>(copy.data());
    return ::SetPrinterW(H(printer), 9, reinterpret_cast<BYTE*>(&info), 0) || Fail("cannot set the device mode");
}

std::uint32_t GetPrinterData(PrinterHandle printer, std::u16string_view name, DataType* type, std::uint8_t* data,
                             std::uint32_t size, std::uint32_t* needed) {
    {
        std::lock_guard lock(unitsMutex);
        if (Unit* edit = OpenEdit(H(printer))) {
            const auto it = edit->pending.find(UpperName(name));
            if (it != edit->pending.end()) {
                const PendingValue& v = it->second;
                if (!v.type) return ERROR_FILE_NOT_FOUND;
                const auto bytes = static_cast<std::uint32_t>(v.bytes.size());
                if (type) *type = *v.type;
                if (needed) *needed = bytes;
                if (bytes > size || (!data && bytes > 0)) return ERROR_MORE_DATA;
                std::copy(v.bytes.begin(), v.bytes.end(), data);
                return ERROR_SUCCESS;
            }
        }
    }
    std::u16string n(name);
    DWORD t = 0, need = 0;
    const DWORD result = ::GetPrinterDataW(H(printer), const_cast<wchar_t*>(W(n)), &t, data, size, &need);
    if (type) *type = static_cast<DataType>(t);
    if (needed) *needed = need;
    return result;
}

std::uint32_t SetPrinterData(PrinterHandle printer, std::u16string_view name, DataType type,
                             std::span<const std::uint8_t> data) {
    {
        std::lock_guard lock(unitsMutex);
        if (Unit* edit = OpenEdit(H(printer))) {
            if (data.size() > kMaxValueBytes) return ERROR_INVALID_PARAMETER;
            edit->pending[UpperName(name)] = PendingValue{std::u16string(name), type, {data.begin(), data.end()}};
            return ERROR_SUCCESS;
        }
    }
    std::u16string n(name);
    return ::SetPrinterDataW(H(printer), const_cast<wchar_t*>(W(n)), static_cast<DWORD>(type),
                             const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()));
}

std::uint32_t DeletePrinterData(PrinterHandle printer, std::u16string_view name) {
    {
        std::lock_guard lock(unitsMutex);
        if (Unit* edit = OpenEdit(H(printer))) {
            edit->pending[UpperName(name)] = PendingValue{std::u16string(name), std::nullopt, {}};
            return ERROR_SUCCESS;
        }
    }
    std::u16string n(name);
    return ::DeletePrinterDataW(H(printer), const_cast<wchar_t*>(W(n)));
}

std::optional<std::vector<std::u16string>> ListPrinterData(PrinterHandle printer) {
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameSize = 0, type = 0, dataSize = 0;
        BYTE data[1];
        // Only names are wanted, so the data size given is zero, and ERROR_MORE_DATA counts as a
        // found value like ERROR_SUCCESS. Any other code but the end of the list drops the names
        // gathered so far.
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
    // The folder is the path up to the last separator, which is left out: "C:\drv\3\a.dll" has it
    // at position 8 and gives "C:\drv\3".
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
    // The job is read first so that the fields not replaced below go back as the spooler gave
    // them. The replaced pointers lead to local copies, which like the buffer must live until
    // SetJobW returns. The owner in job is not written.
    auto buffer =
        Sized([&](BYTE* b, DWORD size, DWORD* needed) { return ::GetJobW(H(printer), job.id, 2, b, size, needed); });
    if (buffer.empty()) return Fail("cannot read the job");
    auto* info = reinterpret_cast<JOB_INFO_2W*>(buffer.data());
    std::u16string document = job.documentName, dataType = job.dataType;
    std::vector<std::uint8_t> devMode = job.devMode;
    info->pDocument = const_cast<wchar_t*>(W(document));
    info->pDatatype = const_cast<wchar_t*>(W(dataType));
    // An empty device mode leaves the job's present one in place.
    if (!devMode.empty()) info->pDevMode = reinterpret_cast<DEVMODEW*>(devMode.data());
    // Without this the position read above would be sent back, and the job could be moved in a
    // queue that has changed meanwhile.
    info->Position = JOB_POSITION_UNSPECIFIED;
    return ::SetJobW(H(printer), job.id, 2, buffer.data(), 0) || Fail("cannot change the job");
}

bool CancelJob(PrinterHandle printer, std::uint32_t jobId) {
    return ::SetJobW(H(printer), jobId, 0, nullptr, JOB_CONTROL_DELETE) || Fail("cannot cancel the job");
}

// The system spooler keeps the job's status itself; the page count and the
// reason are the print monitor's business there.
bool SetJobProgress(PrinterHandle, std::uint32_t, std::uint32_t, std::u16string_view) { return true; }

std::optional<std::u16string> JobPrinter(std::uint32_t) {
    Fail("the system spooler finds a job through its printer");
    return std::nullopt;
}

std::optional<std::uint32_t> PurgeJobs(PrinterHandle) {
    Fail("the system spooler keeps no finished jobs");
    return std::nullopt;
}

// The system spooler waits for a stopped printer itself and shows why.
void SetPortWaitHandler(PrinterHandle, PortWaitHandler) {}

PortFailure LastPortFailure() { return {}; }

// Returns the job id, with 0 for failure. No output file is set, so the output goes to the
// printer's port.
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
    // The count is handed out on failure too, so the caller can tell how much was taken before the
    // error.
    if (written) *written = done;
    return ok || Fail("cannot write to the printer");
}

bool EndDocument(PrinterHandle printer) { return ::EndDocPrinter(H(printer)) || Fail("cannot end the document"); }

bool AbortDocument(PrinterHandle printer, std::u16string_view) {
    return ::AbortPrinter(H(printer)) || Fail("cannot abort the document");
}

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
    // Deleting needs administer access. If opening fails, OpenPrinter has already recorded the
    // text; once open, the handle is closed whether or not the deletion succeeds.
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
    // At least one byte, so that data() is not null when there are no printers. That case then
    // succeeds with a count of 0 and gives an empty list, whereas a failed call gives no list.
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
