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

#include <cstdint>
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

// Where a job is.
enum class JobState : std::uint32_t { Spooling = 1, Printed = 2, Cancelled = 3, Abandoned = 4, Failed = 5 };

struct JobInfo {
    std::uint32_t id = 0;
    std::u16string documentName;
    std::u16string dataType;
    std::u16string owner;
    std::vector<std::uint8_t> devMode;
    // Read only (SetJob leaves them):
    JobState state = JobState::Spooling;
    std::uint32_t pages = 0;    // pages ended so far
    std::uint64_t bytes = 0;    // bytes the document has reached the port with
    std::int64_t submitted = 0; // seconds since 1970
    std::u16string output;      // where the document went (a file's path), else empty
};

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

// Spooler documents: the bytes written between start and end go to the
// printer's port. StartDocument returns the job id, 0 on failure.
KTR_PORT_API std::uint32_t StartDocument(PrinterHandle printer, std::u16string_view documentName,
                                         std::u16string_view dataType);
// Accepts up to `size` bytes; `written` tells how many were taken.
KTR_PORT_API bool WriteDocument(PrinterHandle printer, const void* data, std::uint32_t size, std::uint32_t* written);
KTR_PORT_API bool EndDocument(PrinterHandle printer);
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
