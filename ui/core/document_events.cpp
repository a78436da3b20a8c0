/*
 * Reacts to two moments of a print job and tells the status monitor about them. DocumentEvent
 * sorts the events: the start of a document goes to StartDocPost, which may refuse the job, starts
 * a monitor for each port and mails it a notice; the deletion of a device context goes to
 * DeleteDc, which only mails. The two share storedFormFlag: StartDocPost sets it and DeleteDc
 * sends it along, so the later notice repeats what the last start left there.
 */
#include "ui/core/document_events.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/library.h"
#include "platform/text.h"
#include "ui/core/caller_devmode.h"
#include "ui/core/printer_settings.h"
#include "ui/core/status_monitor.h"
#include "ui/paper/stored_form_check.h"

namespace ktr {

namespace {

constexpr std::uint32_t kFormJobKindPrint = 2;
constexpr std::uint32_t kFormJobKindPrintOver = 3;
// The monitor needs these beside it; without them it is not started.
constexpr const char16_t* kMonitorLibraries[] = {u"ZRT45AN", u"ZRT45RS"};
// How long the notice of a job waits for a monitor just started.
constexpr std::chrono::milliseconds kNoticeWait{2000};
constexpr std::chrono::milliseconds kNoticeRetry{50};

// One per process, not locked: two documents started at the same moment
// in one process may send each other's flag.
std::atomic<std::uint32_t> storedFormFlag{0};

struct Job {
    port::JobInfo info;
    DevMode devMode{};
    bool ours = false; // the job carries this driver's record
};

// The record is copied only when it is this driver's; otherwise devMode stays zero and `ours`
// false, so callers test `ours` or FormActive before they read its fields.
std::optional<Job> ReadJob(port::PrinterHandle printer, std::uint32_t jobId) {
    Job job;
    if (!port::GetJob(printer, jobId, job.info)) return std::nullopt;
    job.ours = IsDriverDevMode(job.info.devMode);
    if (job.ours) CopyDevModeIn(job.info.devMode, job.devMode);
    return job;
}

bool FormActive(const Job& job) { return job.ours && (job.devMode.formMode & kFormOn) != 0; }
std::uint32_t FormKind(const Job& job) { return job.devMode.formMode & kFormKindMask; }

// Falls back to the path of the driver file: C:\drv\a.dll gives C:\drv. A path without a separator
// gives an empty string, on which StartDocPost gives up.
std::u16string DriverDirectory(const port::DriverInfo& driver) {
    if (!driver.driverDirectory.empty()) return driver.driverDirectory;
    const auto cut = driver.driverPath.find_last_of(u"\\/");
    return cut == std::u16string::npos ? std::u16string() : driver.driverPath.substr(0, cut);
}

bool MonitorLibrariesPresent(std::u16string_view directory) {
    for (const char16_t* name : kMonitorLibraries) {
        // Loading is the test itself, so each library is released again at once.
        const port::LibraryHandle library = port::LoadLibraryFrom(directory, name);
        if (library == nullptr) return false;
        port::FreeLibrary(library);
    }
    return true;
}

// Mails the notice to the monitor of every port; true when all took it.
// A monitor started for this very job makes its mailslot a moment after
// its start: `wait` gives it that moment instead of losing the notice.
bool Notify(const port::PrinterInfo2& printer, const MonitorMessage& message,
            std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
    bool all = true;
    for (const auto& p : SplitPortList(printer.portName)) {
        // The deadline is set anew for each port, so two silent ports can hold the caller for
        // about twice `wait`. With a wait of zero the loop body never runs and one attempt is
        // made.
        const auto end = std::chrono::steady_clock::now() + wait;
        bool sent = SendMonitorMessage(printer.printerName, p, message);
        while (!sent && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(kNoticeRetry);
            sent = SendMonitorMessage(printer.printerName, p, message);
        }
        // A port that fails does not stop the rest; it only turns the result false.
        all = sent && all;
    }
    return all;
}

int StartDocPost(port::PrinterHandle printer, std::uint32_t sizeIn, const void* input) {
    if (printer == nullptr || input == nullptr || sizeIn < sizeof(std::uint32_t)) return DOCUMENTEVENT_UNSUPPORTED;
    std::uint32_t jobId = 0;
    std::memcpy(&jobId, input, sizeof jobId);

    // Comes before the questions about server and share, so a refused stored form stops the
    // document even where no monitor would be started. No other path here returns
    // DOCUMENTEVENT_FAILURE.
    if (const auto job = ReadJob(printer, jobId);
        job && FormActive(*job) && StoredFormRefused(CheckStoredForm(job->devMode))) {
        return DOCUMENTEVENT_FAILURE;
    }

    port::PrinterInfo2 info;
    if (!port::GetPrinterInfo(printer, info) || info.serverName.empty()) return DOCUMENTEVENT_UNSUPPORTED;
    if (info.shareName.empty()) return DOCUMENTEVENT_SUCCESS;

    // A setting that cannot be read counts like a non-zero one: the monitor is started only for a
    // value of 0.
    const auto startFlag = PrinterSettings(printer).TryDword(pd::APUI_DWSTMONSTARTFLAG);
    if (!startFlag || *startFlag != 0) return DOCUMENTEVENT_UNSUPPORTED;

    port::DriverInfo driver;
    if (!port::GetDriverInfo(printer, driver)) return DOCUMENTEVENT_UNSUPPORTED;
    const std::u16string directory = DriverDirectory(driver);
    if (directory.empty() || !MonitorLibrariesPresent(directory)) return DOCUMENTEVENT_UNSUPPORTED;

    if (const auto job = ReadJob(printer, jobId); job && FormActive(*job) && FormKind(*job) == kFormRegister) {
        return DOCUMENTEVENT_SUCCESS; // a registration prints nothing to watch
    }

    // The first port that fails ends the attempt: no notice is mailed, and monitors started for
    // earlier ports are not stopped here.
    for (const auto& p : SplitPortList(info.portName)) {
        if (!StartStatusMonitor(directory, info.printerName, p, kMonitorModeJob)) return DOCUMENTEVENT_UNSUPPORTED;
    }

    const auto job = ReadJob(printer, jobId);
    if (job && FormActive(*job)) {
        // An active form of another kind clears the flag and sends no notice, although the
        // monitors have been started by now.
        if (FormKind(*job) != kFormPrint) {
            storedFormFlag.store(0);
            return DOCUMENTEVENT_UNSUPPORTED;
        }
        storedFormFlag.store(1);
    } else {
        storedFormFlag.store(0);
    }

    MonitorMessage message;
    // Both kinds get a notice without job id, names or flag, and whether it arrives does not alter
    // the result.
    if (job && job->ours &&
        (job->devMode.formJobKind == kFormJobKindPrint || job->devMode.formJobKind == kFormJobKindPrintOver)) {
        message.kind = MonitorNotice::StoredFormJobStarted;
        Notify(info, message, kNoticeWait);
        return DOCUMENTEVENT_UNSUPPORTED;
    }
    message.kind = MonitorNotice::JobStarted;
    message.jobId = jobId;
    // A job that cannot be read is still announced, by its id and with empty names.
    if (job) {
        message.documentName = ToUtf8(job->info.documentName);
        message.dataType = ToUtf8(job->info.dataType);
    }
    message.storedFormFlag = storedFormFlag.load();
    return Notify(info, message, kNoticeWait) ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_UNSUPPORTED;
}

int DeleteDc(port::PrinterHandle printer) {
    port::PrinterInfo2 info;
    if (printer == nullptr || !port::GetPrinterInfo(printer, info) || info.serverName.empty()) {
        return DOCUMENTEVENT_UNSUPPORTED;
    }
    MonitorMessage message;
    message.kind = MonitorNotice::DeviceContextDeleted;
    message.storedFormFlag = storedFormFlag.load();
    Notify(info, message); // nobody listening is no reason to fail
    return DOCUMENTEVENT_SUCCESS;
}

} // namespace

std::uint32_t StoredFormFlag() { return storedFormFlag.load(); }

int DocumentEvent(port::PrinterHandle printer, void* /*hdc*/, int event, std::uint32_t sizeIn, const void* input,
                  std::uint32_t /*sizeOut*/, void* /*output*/) {
    switch (event) {
    case DOCUMENTEVENT_STARTDOCPOST: return StartDocPost(printer, sizeIn, input);
    case DOCUMENTEVENT_DELETEDC: return DeleteDc(printer);
    default: return DOCUMENTEVENT_SUCCESS;
    }
}

} // namespace ktr
