// The printing system as the driver sees it: printers opened by name, their
// level-2 information, their printer data, the driver's files, jobs and
// spooler documents.
//
// This is a port: the portable core calls only these functions. On Windows
// they map onto the spooler; on this machine the embedded spooler keeps
// everything in one database file (platform/posix/).
//
// Results follow the spooler's conventions where the driver relies on them:
// printer-data calls return an error code (0 = success, 234 = more data),
// the others report success as true.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(KTR_PORT_STATIC)
#define KTR_PORT_API // linked into each library of the package
#elif defined(_WIN32)
#define KTR_PORT_API __declspec(dllexport)
#else
#define KTR_PORT_API __attribute__((visibility("default")))
#endif

namespace ktr::port {

using PrinterHandle = void*;

// Error codes of the printer-data calls (the spooler's values).
inline constexpr std::uint32_t kOk = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2; // no such value
inline constexpr std::uint32_t kErrorAccessDenied = 5; // the handle may not change the printer
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorMoreData = 234;     // buffer too small; `needed` holds the size
inline constexpr std::uint32_t kErrorStoreFailed = 1359; // the store could not be read or written

// The largest printer-data value the store keeps, in bytes (the usual
// limit of a registry value).
inline constexpr std::uint32_t kMaxValueBytes = 1024 * 1024;

// Printer-data value types (registry types).
enum class DataType : std::uint32_t { Sz = 1, Binary = 3, Dword = 4 };

// What a handle may do: use the printer (print, read settings) or
// administer it (change its settings and device mode).
enum class PrinterAccess { Use, Administer };

struct PrinterInfo2 {
    std::u16string printerName;
    std::u16string serverName; // empty for a local printer
    std::u16string shareName;  // empty when not shared
    std::u16string portName;   // comma-separated list of ports
    std::u16string driverName;
    std::uint32_t attributes = 0;
    std::vector<std::uint8_t> devMode; // empty when the printer has none
};

// PRINTER_ATTRIBUTE_DEFAULT, PRINTER_ATTRIBUTE_SHARED and
// PRINTER_ATTRIBUTE_NETWORK
inline constexpr std::uint32_t kAttributeDefault = 0x4;
inline constexpr std::uint32_t kAttributeShared = 0x8;
inline constexpr std::uint32_t kAttributeNetwork = 0x10;

struct DriverInfo {
    std::u16string driverDirectory; // folder of the driver's libraries
    std::u16string driverPath;      // the rendering driver's file
    std::u16string helpFile;
};

// Where a job is. Spooling: its bytes are going to the printer; Waiting:
// the printer takes none for now (stopped, or not answering).
enum class JobState : std::uint32_t {
    Spooling = 1,
    Printed = 2,
    Cancelled = 3,
    Abandoned = 4,
    Failed = 5,
    Waiting = 6
};

// Why a document's bytes did not reach the printer, as a program can act
// on it (the printer application turns it into printer-state reasons); the
// words for a person go with it in PortFailure::reason.
enum class PortFault : std::uint32_t {
    None = 0,
    NoAnswer = 1,         // the printer could not be reached, or took no data within the bound
    ConnectionClosed = 2, // the printer closed or reset the connection
    DiskFull = 3,         // the disk holding the output file is full
    DeviceFull = 4,       // the device the port names takes no more
    NotConnected = 5,     // the device the port names has no printer behind it
    Cancelled = 6,        // the job was cancelled while it was written
    Other = 7,
};

struct PortFailure {
    PortFault fault = PortFault::None;
    std::string reason;      // one line a person understands
    std::uint32_t jobId = 0; // the job it ended (0: none was started)
};

struct JobInfo {
    std::uint32_t id = 0;
    std::u16string documentName;
    std::u16string dataType;
    std::u16string owner;
    std::vector<std::uint8_t> devMode;
    // Read only (SetJob leaves them):
    JobState state = JobState::Spooling;
    std::uint32_t pages = 0;      // pages ended so far
    std::uint64_t bytes = 0;      // bytes the document has reached the port with
    std::int64_t submitted = 0;   // seconds since 1970
    std::u16string output;        // where the document went (a file's path), else empty
    std::uint32_t pagesTaken = 0; // pages the printer is known to have taken
    PortFault fault = PortFault::None;
    std::u16string reason; // why it waits, failed or was cancelled
};

// What a writer tells while the printer takes no data: whether it is
// connected at all, and how long it has waited so far.
struct PortWait {
    bool connected = false;
    std::chrono::milliseconds waited{0};
    std::chrono::milliseconds bound{0}; // how long the port waits without a handler
    // Asked once more when the printer has closed its side at the end of
    // the document: a handler that finds the printer gone fails the job
    // (a printer killed after reading the job closes just the same).
    bool ended = false;
};
// Asked about every quarter second while a document waits for its printer.
// PortFault::None waits on (a `reason`, when given, marks the job waiting
// and says why); any other fault gives up with `reason` as the job's
// failure (empty: the port's own words).
using PortWaitHandler = std::function<PortFault(const PortWait& wait, std::string& reason)>;

// Opens a printer by name; null when there is no such printer or the store
// cannot be reached.
KTR_PORT_API PrinterHandle OpenPrinter(std::u16string_view name, PrinterAccess access);
KTR_PORT_API bool ClosePrinter(PrinterHandle printer);

KTR_PORT_API bool GetPrinterInfo(PrinterHandle printer, PrinterInfo2& out);
// Replaces the printer's device mode; needs administer access.
KTR_PORT_API bool SetPrinterDevMode(PrinterHandle printer, std::span<const std::uint8_t> devMode);

// Reads a value. With `size` smaller than the value, returns kErrorMoreData
// and sets `needed`; an absent value gives kErrorFileNotFound. `type` and
// `data` may be null.
KTR_PORT_API std::uint32_t GetPrinterData(PrinterHandle printer, std::u16string_view name, DataType* type,
                                          std::uint8_t* data, std::uint32_t size, std::uint32_t* needed);
// Creates or replaces a value as a whole (at most kMaxValueBytes).
KTR_PORT_API std::uint32_t SetPrinterData(PrinterHandle printer, std::u16string_view name, DataType type,
                                          std::span<const std::uint8_t> data);
KTR_PORT_API std::uint32_t DeletePrinterData(PrinterHandle printer, std::u16string_view name);
// The names of all values of the printer, sorted.
KTR_PORT_API std::optional<std::vector<std::u16string>> ListPrinterData(PrinterHandle printer);

// Units of printer-data work. Between BeginPrinterDataUnit and
// EndPrinterDataUnit the printer-data calls on `printer` form one unit:
// - a Read unit sees one state of the printer's data throughout, never a
//   mix of an editor's old and new values;
// - an Edit unit (administer access) holds the printer's data against every
//   other unit from before its first read to its end, so that a
//   read-modify-write cannot lose another process's edit; its writes take
//   effect together when it ends committed, and not at all otherwise
//   (a process killed inside it leaves the old values).
// Units nest on a handle: an inner unit joins the outer one, an inner Edit
// needs an outer Edit, and an inner failure makes the outer end undo
// everything. A unit still open when its handle closes is undone.
// A unit belongs to its handle and is used from one thread (on Windows the
// lock is that thread's). Both calls return a printer-data error code; a
// unit that does not begin needs no end.
enum class DataUnit : std::uint32_t { Read = 1, Edit = 2 };
KTR_PORT_API std::uint32_t BeginPrinterDataUnit(PrinterHandle printer, DataUnit kind);
// Ends the innermost unit. `commit` false (or an earlier failed inner
// unit) undoes the outermost unit's writes when it ends.
KTR_PORT_API std::uint32_t EndPrinterDataUnit(PrinterHandle printer, bool commit);

KTR_PORT_API bool GetDriverInfo(PrinterHandle printer, DriverInfo& out);

// True when the printer's port writes to a file: on Windows the file port
// "FILE:" alone; in this machine's spooler, whose file ports are paths, a
// port that names a file. False when the printer cannot be read.
KTR_PORT_API bool PrintsToFile(PrinterHandle printer);

KTR_PORT_API bool GetJob(PrinterHandle printer, std::uint32_t jobId, JobInfo& out);
// The printer's jobs, oldest first (device modes left out).
KTR_PORT_API std::optional<std::vector<JobInfo>> EnumJobs(PrinterHandle printer);
// Updates the job's document name, data type and device mode. The job's
// owner may do so on any handle, anyone else needs administer access.
KTR_PORT_API bool SetJob(PrinterHandle printer, const JobInfo& job);
// Cancels a job that is still being spooled: its output is thrown away and
// further writes to it fail. A finished job is left as it is. Same access
// rule as SetJob.
KTR_PORT_API bool CancelJob(PrinterHandle printer, std::uint32_t jobId);
// Records what became of a job as its printer tells it: the pages it took
// and, when not empty, why it waits, failed or was cancelled. Same access
// rule as SetJob.
KTR_PORT_API bool SetJobProgress(PrinterHandle printer, std::uint32_t jobId, std::uint32_t pagesTaken,
                                 std::u16string_view reason);
// The name of the printer job `jobId` belongs to.
KTR_PORT_API std::optional<std::u16string> JobPrinter(std::uint32_t jobId);
// Drops the printer's finished jobs (not those still spooling or waiting)
// and their output files in the store's own output folder; the count
// dropped.
KTR_PORT_API std::optional<std::uint32_t> PurgeJobs(PrinterHandle printer);

// Makes the documents of this handle wait for a printer that is stopped or
// does not answer as `handler` decides (null: each port's own time bounds).
KTR_PORT_API void SetPortWaitHandler(PrinterHandle printer, PortWaitHandler handler);
// Why the last document call of this thread failed because of its port
// (fault None when the last failure was not the port's).
KTR_PORT_API PortFailure LastPortFailure();

// Spooler documents: the bytes written between start and end go to the
// printer's port. StartDocument returns the job id, 0 on failure.
KTR_PORT_API std::uint32_t StartDocument(PrinterHandle printer, std::u16string_view documentName,
                                         std::u16string_view dataType);
// Accepts up to `size` bytes; `written` tells how many were taken.
KTR_PORT_API bool WriteDocument(PrinterHandle printer, const void* data, std::uint32_t size, std::uint32_t* written);
KTR_PORT_API bool EndDocument(PrinterHandle printer);
// Ends the open document without output because the job cannot go on
// (a page that cannot be read, a refusal of the driver): the job is
// recorded failed with `reason`.
KTR_PORT_API bool AbortDocument(PrinterHandle printer, std::u16string_view reason);
// One page of the open document is complete: the spooler counts them, as
// EndPagePrinter does.
KTR_PORT_API bool EndDocumentPage(PrinterHandle printer);

// Administration of the store (adding and removing printers, listing them).
struct NewPrinter {
    std::u16string name;
    std::u16string portName;
    std::u16string driverName = u"Prismalane KTR-9100E";
    std::u16string shareName;
    std::u16string serverName;
    std::uint32_t attributes = 0;
};
KTR_PORT_API bool AddPrinter(const NewPrinter& printer);
KTR_PORT_API bool DeletePrinter(std::u16string_view name);
// Gives printer `name` another name and/or port list (an empty one leaves
// that as it is); its printer data, device mode and jobs stay with it.
KTR_PORT_API bool ModifyPrinter(std::u16string_view name, std::u16string_view newName, std::u16string_view newPortName);
KTR_PORT_API std::optional<std::vector<std::u16string>> ListPrinters();
// The printer used when none is named: at most one printer carries
// kAttributeDefault. GetDefaultPrinter gives an empty name when there is
// none; SetDefaultPrinter with an empty name clears it.
KTR_PORT_API bool SetDefaultPrinter(std::u16string_view name);
KTR_PORT_API std::optional<std::u16string> GetDefaultPrinter();

// Makes this process, and the programs it starts, use the store at `path`
// (a tool's --store option). Platforms with a system spooler refuse it.
KTR_PORT_API bool SelectStore(std::string_view path);

// A one-line description of the last failure on this thread, for tools.
KTR_PORT_API std::string LastError();

} // namespace ktr::port
