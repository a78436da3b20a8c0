#include "server/ktr_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "outside/render/render.h"
#include "outside/render/sample_label.h"
#include "platform/text.h"
#include "server/device_settings.h"
#include "server/job_preview.h"
#include "server/job_progress.h"
#include "server/job_settings.h"
#include "server/printer_catalog.h"
#include "server/printer_status.h"
#include "tools/ktr/print_sources.h"
#include "tools/ktr/stored_value.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/devmode_validation.h"
#include "ui/core/driver_ui_types.h"
#include "ui/core/stored_devmode.h"
#include "ui/zrt45ui.h"

namespace ktr::server {

namespace {

constexpr std::int16_t kLandscapeOrientation = 2;
constexpr int kFine = 1200;
constexpr int kTenthsPerInch = 254;
// The raster resolutions offered: 300 dpi (IPP Everywhere's common one) is
// printed at 600 dpi, scaled.
constexpr int kResolutions[] = {300, 600, 1200};

// What the server keeps of one store printer for as long as it serves it:
// the strings PAPPL's driver data point into live here.
struct PrinterContext {
    std::string name;
    PrinterCatalog catalog;
    std::vector<std::string> strings;
    std::string identifyMessage; // the last Identify-Printer message
};

std::mutex registryMutex;
std::map<std::string, std::unique_ptr<PrinterContext>>& Registry() {
    static std::map<std::string, std::unique_ptr<PrinterContext>> registry;
    return registry;
}
// Contexts replaced or of printers gone: PAPPL may still hold pointers into
// their strings, so they stay until the server ends.
std::vector<std::unique_ptr<PrinterContext>>& Retired() {
    static std::vector<std::unique_ptr<PrinterContext>> retired;
    return retired;
}

PrinterContext* ContextOf(pappl_printer_t* printer) {
    const std::string name = StoreNameOf(printer);
    std::lock_guard lock(registryMutex);
    const auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second.get();
}

// The sample label as a PNG file in the spool folder, drawn at start-up.
std::string& SampleLabelFile() {
    static std::string path;
    return path;
}

std::u16string Utf16(const std::string& text) { return FromUtf8(text); }

// ---------------------------------------------------------------------------
// One job: the store printer, its print session and the page being received.

struct RasterJob {
    explicit RasterJob(const std::u16string& name) : printer(name, port::PrinterAccess::Use) {}
    // First, so that it outlives the port's use of its wait handler.
    std::unique_ptr<JobProgress> progress;
    tool::OpenedPrinter printer;
    render::PrintSession session;
    // The printable area of the page PAPPL hands over, at its resolution.
    port::Image page;
    std::uint32_t left = 0, top = 0;
    // The job's settings, as the session prints with them.
    DevMode devMode{};
    render::JobOptions options;
    cups_cspace_t space = CUPS_CSPACE_SRGB;
    unsigned bitsPerPixel = 24;
    std::string failure;
};

bool StartSession(pappl_job_t* job, PrinterContext& context, const pappl_pr_options_t& options, DocumentKind kind,
                  RasterJob& out, JobSettings& settings) {
    std::string error;
    if (!out.printer) {
        out.failure = "the printer is no longer in the store";
        return false;
    }
    if (!ReadJobSettings(options, context.catalog, kind, settings, error)) {
        out.failure = error;
        return false;
    }
    // The job's own colour and cut settings, through the pages' rules, on
    // the printer's stored settings; then its paper, resolution and copies.
    DevMode stored{};
    if (!ReadStoredDevMode(out.printer.get(), stored)) {
        out.failure = "the printer has no device mode";
        return false;
    }
    std::vector<SettingChange> changes;
    for (int i = 0; i < options.num_vendor; ++i) {
        SettingChange change{options.vendor[i].name, {}};
        if (!WordsFor(change.attribute, options.vendor[i].value, stored, context.catalog, change.words, error)) {
            out.failure = error;
            return false;
        }
        changes.push_back(std::move(change));
    }
    std::string refused;
    if (!EditSettings(context.name, out.printer.get(), changes, stored, error, refused)) {
        out.failure = refused + ": " + error;
        return false;
    }
    settings.request.base = stored;
    DevMode dm{};
    if (!render::BuildJobDevMode(out.printer.get(), settings.request, dm, error)) {
        out.failure = error;
        return false;
    }
    // Validated as every device mode the driver is handed.
    if (!ValidateDevMode(dm, out.printer.get())) {
        out.failure = "the job's settings are not usable on this printer";
        return false;
    }
    render::JobOptions jobOptions;
    const char* name = papplJobGetName(job);
    jobOptions.documentName = Utf16(name != nullptr && *name != '\0' ? name : "Label");
    jobOptions.placement = settings.placement;
    // The driver's document event once the job has started, as for ktr print.
    port::PrinterHandle handle = out.printer.get();
    jobOptions.documentStarted = [handle](std::uint32_t jobId) {
        return DrvDocumentEvent(handle, nullptr, DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId, 0, nullptr) !=
               DOCUMENTEVENT_FAILURE;
    };
    out.devMode = dm;
    out.options = jobOptions;
    // PAPPL is the queue: a printer that stops in the middle of a job (paper
    // out, cover open) or stops answering keeps the job waiting, saying why,
    // until it goes on or the job is cancelled.
    out.progress = std::make_unique<JobProgress>(job, FirstPortOf(handle), kind == DocumentKind::Pdf);
    port::SetPortWaitHandler(handle, out.progress->WaitHandler());
    KeepSentStream(job, handle);
    if (!out.session.Begin(out.printer.get(), dm, jobOptions, error)) {
        out.failure = error;
        return false;
    }
    return true;
}

void Fail(pappl_job_t* job, const std::string& why) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", why.c_str());
    SetJobMessage(job, why);
}

// PAPPL 1.3.1 can start one job on two threads at once (seen after a
// Release-Job while another job was queued): the first to claim a job
// prints it, the other leaves it alone, so no page is printed twice and no
// job's data is shared.
class JobClaim {
public:
    explicit JobClaim(pappl_job_t* job) : job_(job) {
        std::lock_guard lock(Mutex());
        claimed_ = Claimed().insert(job).second;
    }
    ~JobClaim() {
        if (!claimed_) return;
        std::lock_guard lock(Mutex());
        Claimed().erase(job_);
    }
    explicit operator bool() const { return claimed_; }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::set<pappl_job_t*>& Claimed() {
        static std::set<pappl_job_t*> claimed;
        return claimed;
    }
    pappl_job_t* job_;
    bool claimed_ = false;
};

// A job closed without a document has no file to read.
const char* DocumentFile(pappl_job_t* job) {
    const char* file = papplJobGetFilename(job);
    if (file == nullptr || *file == '\0') Fail(job, "the job has no document");
    return file != nullptr && *file != '\0' ? file : nullptr;
}

bool RasterStartJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*) {
    PrinterContext* context = ContextOf(papplJobGetPrinter(job));
    if (context == nullptr) {
        Fail(job, "the printer is not served");
        return false;
    }
    const char* format = papplJobGetFormat(job);
    const bool image =
        format != nullptr && (std::strcmp(format, "image/jpeg") == 0 || std::strcmp(format, "image/png") == 0);
    auto raster = std::make_unique<RasterJob>(Utf16(context->name));
    JobSettings settings;
    if (!StartSession(job, *context, *options, image ? DocumentKind::PapplImage : DocumentKind::ClientRaster, *raster,
                      settings)) {
        Fail(job, raster->failure);
        return false;
    }
    papplJobSetData(job, raster.release());
    return true;
}

bool RasterStartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
    auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
    if (raster == nullptr) return false;
    const cups_page_header2_t& h = options->header;
    const unsigned xres = std::max(1u, h.HWResolution[0]), yres = std::max(1u, h.HWResolution[1]);
    PrinterContext* context = ContextOf(papplJobGetPrinter(job));
    const CatalogPaper* paper = context ? context->catalog.PaperByName(options->media.size_name) : nullptr;
    // The page arrives whole, margins and all; the printer is handed its
    // printable area, placed by the paper's own margins.
    std::uint32_t left = 0, top = 0, width = h.cupsWidth, lines = h.cupsHeight;
    // A page of another size (an A4 document sent as raster) is taken whole
    // and fitted onto the label.
    const auto points = [](std::uint32_t tenths) { return static_cast<double>(tenths) * 72.0 / kTenthsPerInch; };
    constexpr double kSameSizePoints = 2.0;
    const bool samePage = paper != nullptr &&
                          std::abs(points(paper->record.paperWidth) - h.PageSize[0]) <= kSameSizePoints &&
                          std::abs(points(paper->record.paperLength) - h.PageSize[1]) <= kSameSizePoints;
    if (samePage) {
        const PaperRecord& p = paper->record;
        left = static_cast<std::uint32_t>(std::uint64_t{p.leftMargin} * xres / kTenthsPerInch);
        top = static_cast<std::uint32_t>(std::uint64_t{p.topMargin} * yres / kTenthsPerInch);
        width =
            static_cast<std::uint32_t>((std::uint64_t{p.printableWidth} * xres + kTenthsPerInch / 2) / kTenthsPerInch);
        lines =
            static_cast<std::uint32_t>((std::uint64_t{p.printableLength} * yres + kTenthsPerInch / 2) / kTenthsPerInch);
    }
    if (left >= h.cupsWidth) left = 0;
    if (top >= h.cupsHeight) top = 0;
    width = std::min(width, h.cupsWidth - left);
    lines = std::min(lines, h.cupsHeight - top);
    if (width == 0 || lines == 0 || !port::ImageSizeAllowed(width, lines)) {
        Fail(job, "the page's raster does not fit the paper");
        return false;
    }
    if (h.cupsBitsPerColor != 8 || (h.cupsBitsPerPixel != 8 && h.cupsBitsPerPixel != 24 && h.cupsBitsPerPixel != 32)) {
        Fail(job, "the page's raster is of a kind the printer does not take (" + std::to_string(h.cupsBitsPerPixel) +
                      " bits per pixel)");
        return false;
    }
    raster->left = left;
    raster->top = top;
    raster->space = h.cupsColorSpace;
    raster->bitsPerPixel = h.cupsBitsPerPixel;
    raster->page.width = width;
    raster->page.height = lines;
    raster->page.channels = 3;
    raster->page.pixels.assign(std::size_t{width} * lines * 3, 0xFF);
    return true;
}

bool RasterWriteLine(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned y, const unsigned char* line) {
    auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
    if (raster == nullptr) return false;
    if (y < raster->top || y - raster->top >= raster->page.height) return true;
    std::uint8_t* out = raster->page.pixels.data() + std::size_t{y - raster->top} * raster->page.width * 3;
    const unsigned channels = raster->bitsPerPixel / 8;
    const unsigned char* in = line + std::size_t{raster->left} * channels;
    const std::uint32_t width = raster->page.width;
    switch (channels) {
    case 1: {
        // Device black counts ink up from 0; grey counts light.
        const bool ink = raster->space == CUPS_CSPACE_K;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t v = ink ? static_cast<std::uint8_t>(255 - in[x]) : in[x];
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
        }
        break;
    }
    case 3: std::memcpy(out, in, std::size_t{width} * 3); break;
    case 4:
        // Device CMYK, taken to RGB plainly: the colour engine makes the inks.
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned k = in[4 * x + 3];
            for (int c = 0; c < 3; ++c) {
                const unsigned v = in[4 * x + c] + k;
                out[3 * x + c] = static_cast<std::uint8_t>(v >= 255 ? 0 : 255 - v);
            }
        }
        break;
    default: return false;
    }
    return true;
}

bool RasterEndPage(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned) {
    auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
    if (raster == nullptr) return false;
    if (papplJobIsCanceled(job)) return true;
    const render::PageSize size = raster->session.page();
    // A page at the job's own resolution goes dot for dot; another (300 dpi)
    // is scaled onto the printable area.
    const bool exact = raster->page.width == size.width && raster->page.height == size.lines;
    std::string error;
    auto rows = std::make_unique<port::MemoryImageRows>(std::move(raster->page));
    raster->page = {};
    if (!raster->session.Page(std::move(rows), error, exact ? render::Placement::ActualSize : render::Placement::Fit)) {
        Fail(job, error);
        return false;
    }
    raster->progress->PageSent();
    return true;
}

bool RasterEndJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
    std::unique_ptr<RasterJob> raster(static_cast<RasterJob*>(papplJobGetData(job)));
    papplJobSetData(job, nullptr);
    if (raster == nullptr) return false;
    // A cancelled job's session goes unfinished: its document is dropped.
    if (papplJobIsCanceled(job)) return true;
    render::JobResult result;
    std::string error;
    if (!raster->session.End(result, error)) {
        Fail(job, error);
        return false;
    }
    raster->progress->Finished();
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Printed %u pages as spooler job %u.", static_cast<unsigned>(result.pages),
                result.jobId);
    return true;
}

// ---------------------------------------------------------------------------
// PDF documents: each chosen page drawn at the job's resolution by the same
// page source `ktr print` reads PDF files with.

std::vector<std::pair<std::uint32_t, std::uint32_t>> PageRanges(pappl_job_t* job) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    ipp_attribute_t* attr = papplJobGetAttribute(job, "page-ranges");
    for (int i = 0; attr != nullptr && i < ippGetCount(attr); ++i) {
        int upper = 0;
        const int lower = ippGetRange(attr, i, &upper);
        if (lower >= 1 && upper >= lower) ranges.emplace_back(lower, upper);
    }
    return ranges;
}

bool PdfFilter(pappl_job_t* job, pappl_device_t*, void*) {
    JobClaim claim(job);
    if (!claim) {
        papplLogJob(job, PAPPL_LOGLEVEL_WARN, "The job is being printed already.");
        return true;
    }
    pappl_printer_t* printer = papplJobGetPrinter(job);
    PrinterContext* context = ContextOf(printer);
    if (context == nullptr) {
        Fail(job, "the printer is not served");
        return false;
    }
    tool::PrintSources sources;
    std::string error;
    const char* file = DocumentFile(job);
    if (file == nullptr) return false;
    if (!sources.Open({file}, PageRanges(job), error)) {
        // The spool file's name means nothing to the person printing.
        const auto colon = error.find(": ");
        Fail(job, "the PDF document cannot be read" + (colon == std::string::npos ? "" : error.substr(colon)));
        papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
        return false;
    }
    pappl_pr_options_t* options = papplJobCreatePrintOptions(job, static_cast<unsigned>(sources.Pages()), true);
    RasterJob raster(Utf16(context->name));
    JobSettings settings;
    const bool started = StartSession(job, *context, *options, DocumentKind::Pdf, raster, settings);
    papplJobDeletePrintOptions(options);
    if (!started) {
        Fail(job, raster.failure);
        return false;
    }
    papplJobSetImpressions(job, static_cast<int>(sources.Pages()));
    for (std::size_t i = 0; i < sources.Pages(); ++i) {
        if (papplJobIsCanceled(job)) return true; // the session drops the document
        std::unique_ptr<port::ImageRows> rows;
        // Drawn band by band at the size it prints, as ktr print draws it.
        if (!sources.LoadRows(i, raster.devMode, raster.options, rows, error)) {
            Fail(job, "page " + std::to_string(i + 1) + ": " + error);
            return false;
        }
        if (!raster.session.Page(std::move(rows), error)) {
            Fail(job, error);
            return false;
        }
        // Counted when the printer says it printed it.
        raster.progress->PageSent();
    }
    render::JobResult result;
    if (!raster.session.End(result, error)) {
        Fail(job, error);
        return false;
    }
    raster.progress->Finished();
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Printed %u PDF pages as spooler job %u.",
                static_cast<unsigned>(result.pages), result.jobId);
    return true;
}

// ---------------------------------------------------------------------------
// JPEG and PNG: decoded by the package's image port (a damaged file fails
// cleanly), then laid out by PAPPL for print-scaling and orientation, and
// printed through the raster callbacks above.

bool ImageFilter(pappl_job_t* job, pappl_device_t* device, void*) {
    JobClaim claim(job);
    if (!claim) {
        papplLogJob(job, PAPPL_LOGLEVEL_WARN, "The job is being printed already.");
        return true;
    }
    port::Image image;
    std::string error;
    const char* file = DocumentFile(job);
    if (file == nullptr) return false;
    if (!port::DecodeImageFile(file, image, error)) {
        const auto colon = error.find(": ");
        Fail(job, "the image cannot be read" + (colon == std::string::npos ? ": " + error : error.substr(colon)));
        papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
        return false;
    }
    if (image.channels == 4) image = render::OrientedRgb(image, 0);
    pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, true);
    papplJobSetImpressions(job, 1);
    const bool ok = papplJobFilterImage(job, device, options, image.pixels.data(), static_cast<int>(image.width),
                                        static_cast<int>(image.height), static_cast<int>(image.channels), 0, true);
    papplJobDeletePrintOptions(options);
    return ok;
}

// The printer's own command stream, sent as it is through the spooler.
bool RawFilter(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
    JobClaim claim(job);
    if (!claim) {
        papplLogJob(job, PAPPL_LOGLEVEL_WARN, "The job is being printed already.");
        return true;
    }
    PrinterContext* context = ContextOf(papplJobGetPrinter(job));
    if (context == nullptr) return false;
    tool::OpenedPrinter printer(Utf16(context->name), port::PrinterAccess::Use);
    const char* document = DocumentFile(job);
    if (document == nullptr) return false;
    std::FILE* file = std::fopen(document, "rb");
    if (!printer || file == nullptr) {
        if (file != nullptr) std::fclose(file);
        Fail(job, "the document cannot be sent");
        return false;
    }
    // The stream waits for a stopped printer as a drawn document does.
    JobProgress progress(job, FirstPortOf(printer.get()), false);
    port::SetPortWaitHandler(printer.get(), progress.WaitHandler());
    const char* name = papplJobGetName(job);
    KeepSentStream(job, printer.get());
    const std::uint32_t id = port::StartDocument(printer.get(), Utf16(name ? name : "Command stream"), u"RAW");
    bool ok = id != 0;
    char buffer[65536];
    std::size_t n = 0;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && !papplJobIsCanceled(job)) {
        std::uint32_t written = 0;
        ok = port::WriteDocument(printer.get(), buffer, static_cast<std::uint32_t>(n), &written) && written == n;
    }
    std::fclose(file);
    if (ok && !papplJobIsCanceled(job)) {
        ok = port::EndDocument(printer.get());
    } else if (id != 0) {
        port::CancelJob(printer.get(), id);
    }
    if (!ok) Fail(job, "the document could not be sent: " + port::LastError());
    if (ok && !papplJobIsCanceled(job)) progress.Finished();
    port::SetPortWaitHandler(printer.get(), nullptr);
    return ok;
}

// ---------------------------------------------------------------------------
// The device: the store printer's port, reached by the spooler when a job
// is written. Opening it asks the printer whether it can print, so that
// PAPPL holds the job while it cannot.

bool DeviceOpen(pappl_device_t* device, const char* uri, const char*) {
    const std::string name = PrinterNameOf(uri);
    if (name.empty()) {
        // A printer added with this port: asked through it.
        const std::string portName = PortOfDeviceUri(uri);
        if (portName.empty()) {
            papplDeviceError(device, "The device '%s' is no printer port.", uri);
            return false;
        }
        const PrinterStatus status = ReadPortStatus(portName);
        if (!status.canPrint) {
            papplDeviceError(device, "%s", status.message.c_str());
            return false;
        }
        return true;
    }
    tool::OpenedPrinter printer(Utf16(name), port::PrinterAccess::Use);
    if (!printer) {
        papplDeviceError(device, "The printer '%s' is not in the store.", name.c_str());
        return false;
    }
    const PrinterStatus status = ReadPrinterStatus(printer.get());
    if (!status.canPrint) {
        papplDeviceError(device, "%s", status.message.c_str());
        return false;
    }
    return true;
}

void DeviceClose(pappl_device_t*) {}
ssize_t DeviceRead(pappl_device_t*, void*, size_t) { return -1; }
// Nothing is written through PAPPL's device: documents go through the spooler.
ssize_t DeviceWrite(pappl_device_t*, const void*, size_t bytes) { return static_cast<ssize_t>(bytes); }
pappl_preason_t DeviceStatus(pappl_device_t*) { return PAPPL_PREASON_NONE; }
char* DeviceId(pappl_device_t*, char* buffer, size_t size) {
    std::snprintf(buffer, size, "MFG:Prismalane;MDL:KTR-9100E;CMD:KTR;");
    return buffer;
}

// The store's printers not served yet (added by `ktr printer add` while the
// server runs), for the web interface's Add Printer page.
bool ListStorePrinters(pappl_device_cb_t cb, void* data, pappl_deverror_cb_t, void*) {
    const auto names = port::ListPrinters();
    if (!names) return false;
    for (const auto& name : *names) {
        const std::string utf8 = ToUtf8(name);
        if (IsServed(utf8)) continue;
        const std::string info = utf8 + " (printer of the store)";
        if (cb(info.c_str(), DeviceUriOf(utf8).c_str(), "MFG:Prismalane;MDL:KTR-9100E;", data)) return true;
    }
    return false;
}

bool StatusCallback(pappl_printer_t* printer) {
    PrinterContext* context = ContextOf(printer);
    if (context == nullptr) return false;
    tool::OpenedPrinter handle(Utf16(context->name), port::PrinterAccess::Use);
    if (!handle) return false;
    ApplyPrinterStatus(printer, ReadPrinterStatus(handle.get()));
    return true;
}

void Identify(pappl_printer_t* printer, pappl_identify_actions_t, const char* message) {
    const std::string text = message != nullptr && *message != '\0' ? message : "Identify";
    papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify: %s", text.c_str());
    if (PrinterContext* context = ContextOf(printer)) {
        std::lock_guard lock(registryMutex);
        context->identifyMessage = text;
    }
}

// The package's sample label, printed as a PNG job.
const char* TestPage(pappl_printer_t* printer, char* buffer, size_t size) {
    std::lock_guard lock(registryMutex);
    if (SampleLabelFile().empty()) {
        papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "The sample label could not be drawn.");
        return nullptr;
    }
    std::snprintf(buffer, size, "%s", SampleLabelFile().c_str());
    return buffer;
}

// ---------------------------------------------------------------------------
// The driver's capabilities, from the printer's own lists and device mode.

// PAPPL's driver data for the store printer `name`; for an empty name, for
// a printer about to be added to the store: the model's papers, media and
// defaults, as the install event gives them.
bool FillDriverData(const std::string& name, pappl_pr_driver_data_t* data, ipp_t** attrs, std::string& error) {
    DevMode dm{};
    std::optional<PrinterCatalog> catalog;
    if (!name.empty()) {
        tool::OpenedPrinter printer(Utf16(name), port::PrinterAccess::Use);
        if (!printer) {
            error = "it is not in the store";
            return false;
        }
        catalog = ReadCatalog(printer.get(), error);
        if (catalog && !ReadStoredDevMode(printer.get(), dm)) error = "it has no device mode";
    } else {
        catalog = ReadCatalog(nullptr, error);
        if (catalog && !BuildDefaultDevMode(nullptr, dm)) error = "the model's defaults cannot be had";
    }
    if (!catalog || !error.empty()) {
        if (error.empty()) error = "its papers cannot be read";
        return false;
    }
    auto context = std::make_unique<PrinterContext>();
    context->name = name;
    context->catalog = std::move(*catalog);
    const PrinterCatalog& c = context->catalog;

    data->rstartjob_cb = RasterStartJob;
    data->rstartpage_cb = RasterStartPage;
    data->rwriteline_cb = RasterWriteLine;
    data->rendpage_cb = RasterEndPage;
    data->rendjob_cb = RasterEndJob;
    data->status_cb = StatusCallback;
    data->printfile_cb = RawFilter;
    data->format = kDriverFormat;
    std::snprintf(data->make_and_model, sizeof data->make_and_model, "%s", kDriverDescription);
    data->kind = PAPPL_KIND_LABEL | PAPPL_KIND_ROLL;
    data->ppm = 10;
    data->ppm_color = 10;
    data->has_supplies = true;
    data->orient_default = dm.dmOrientation == kLandscapeOrientation ? IPP_ORIENT_LANDSCAPE : IPP_ORIENT_PORTRAIT;
    data->color_supported = PAPPL_COLOR_MODE_COLOR | PAPPL_COLOR_MODE_MONOCHROME;
    data->color_default =
        DefaultsOf(dm, c).at("print-color-mode") == "monochrome" ? PAPPL_COLOR_MODE_MONOCHROME : PAPPL_COLOR_MODE_COLOR;
    data->content_default = PAPPL_CONTENT_AUTO;
    data->quality_default = dm.dmYResolution >= kFine ? IPP_QUALITY_HIGH : IPP_QUALITY_NORMAL;
    data->scaling_default = PAPPL_SCALING_AUTO;
    data->raster_types = PAPPL_PWG_RASTER_TYPE_SRGB_8 | PAPPL_PWG_RASTER_TYPE_SGRAY_8;
    data->force_raster_type = PAPPL_PWG_RASTER_TYPE_NONE;
    data->duplex = PAPPL_DUPLEX_NONE;
    data->sides_supported = PAPPL_SIDES_ONE_SIDED;
    data->sides_default = PAPPL_SIDES_ONE_SIDED;
    data->num_resolution = static_cast<int>(std::size(kResolutions));
    for (int i = 0; i < data->num_resolution; ++i) data->x_resolution[i] = data->y_resolution[i] = kResolutions[i];
    data->x_default = data->y_default = dm.dmYResolution >= kFine ? kFine : 600;

    // PAPPL keeps one set of margins for every size: those of the printer's
    // current paper. Each paper's own margins place its printable area.
    const CatalogPaper* current = c.PaperByNumber(dm.currentPaper.paperNumber);
    if (current == nullptr) current = &c.papers.front();
    data->left_right = std::max(current->left, current->right);
    data->bottom_top = std::max(current->top, current->bottom);
    data->borderless = false;

    context->strings.reserve(c.papers.size() + c.media.size() + 1);
    data->num_media = 0;
    for (const auto& p : c.papers) {
        if (data->num_media >= PAPPL_MAX_MEDIA) break;
        context->strings.push_back(p.pwgName);
        data->media[data->num_media++] = context->strings.back().c_str();
    }
    data->num_type = 0;
    for (const auto& m : c.media) {
        if (data->num_type >= PAPPL_MAX_TYPE) break;
        context->strings.push_back(m.keyword);
        data->type[data->num_type++] = context->strings.back().c_str();
    }
    const CatalogMedia* currentMedia = c.MediaByNumber(dm.mediaNumber);
    const std::string type = currentMedia ? currentMedia->keyword : (c.media.empty() ? "" : c.media.front().keyword);
    data->num_source = 1;
    data->source[0] = kMediaSource;
    FillMediaCol(*current, type, data->media_default);
    data->media_ready[0] = data->media_default;
    data->tracking_supported = PAPPL_MEDIA_TRACKING_CONTINUOUS | PAPPL_MEDIA_TRACKING_GAP | PAPPL_MEDIA_TRACKING_MARK;
    data->mode_supported = PAPPL_LABEL_MODE_CUTTER | PAPPL_LABEL_MODE_CUTTER_DELAYED | PAPPL_LABEL_MODE_TEAR_OFF;
    data->mode_configured = dm.cutControl != 0 ? PAPPL_LABEL_MODE_CUTTER : PAPPL_LABEL_MODE_TEAR_OFF;
    // The printer has no panel: an identify request's message is shown on
    // the printer's page of the web interface and in the log.
    data->identify_cb = Identify;
    data->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
    data->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
    data->testpage_cb = TestPage;

    // What PAPPL does not say by itself. The colour engine chooses its own
    // rendering; a PWG raster page has no back side to turn.
    ipp_t* extra = ippNew();
    ippAddBoolean(extra, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
    ippAddString(extra, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default", nullptr, "auto");
    ippAddString(extra, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported", nullptr, "auto");
    ippAddString(extra, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-sheet-back", nullptr, "normal");
    // The colour page's and the cut page's settings, per job and as defaults.
    const auto vendor = VendorNames();
    data->num_vendor = 0;
    for (const char* v : vendor) {
        if (data->num_vendor < PAPPL_MAX_VENDOR) data->vendor[data->num_vendor++] = v;
    }
    AddVendorAttributes(extra, dm);
    *attrs = extra;

    std::lock_guard lock(registryMutex);
    if (name.empty()) {
        Retired().push_back(std::move(context));
        return true;
    }
    if (auto& slot = Registry()[name]) Retired().push_back(std::move(slot));
    Registry()[name] = std::move(context);
    return true;
}

bool DriverCallback(pappl_system_t*, const char* driverName, const char* deviceUri, const char*,
                    pappl_pr_driver_data_t* data, ipp_t** attrs, void*) {
    if (driverName == nullptr || std::strcmp(driverName, kDriverName) != 0) return false;
    const std::string uri = deviceUri != nullptr ? deviceUri : "";
    const std::string name = PrinterNameOf(uri);
    // A printer of the store (ktr:///NAME), or one to be added to it with
    // the port the URI names (its name is known once PAPPL has made it).
    if (name.empty() && PortOfDeviceUri(uri).empty()) {
        papplLog(nullptr, PAPPL_LOGLEVEL_ERROR, "The device '%s' is no printer of the store and no port.", uri.c_str());
        return false;
    }
    // One PAPPL printer per store printer: two would print and be deleted
    // as one.
    if (!name.empty() && IsServed(name)) {
        papplLog(nullptr, PAPPL_LOGLEVEL_ERROR, "The printer '%s' of the store is served already.", name.c_str());
        return false;
    }
    std::string error;
    if (!FillDriverData(name, data, attrs, error)) {
        papplLog(nullptr, PAPPL_LOGLEVEL_ERROR, "The printer '%s' cannot be served: %s", name.c_str(), error.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string DeviceUriOf(const std::string& printerName) {
    std::string uri = std::string(kDeviceScheme) + ":///";
    for (unsigned char c : printerName) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri;
}

std::string PrinterNameOf(const std::string& deviceUri) {
    const std::string prefix = std::string(kDeviceScheme) + ":///";
    if (deviceUri.rfind(prefix, 0) != 0) return {};
    std::string name;
    for (std::size_t i = prefix.size(); i < deviceUri.size(); ++i) {
        const char c = deviceUri[i];
        if (c == '%') {
            if (i + 2 >= deviceUri.size()) return {};
            const std::string hex = deviceUri.substr(i + 1, 2);
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (end != hex.c_str() + 2) return {};
            name.push_back(static_cast<char>(value));
            i += 2;
        } else {
            name.push_back(c);
        }
    }
    return name;
}

std::string StoreNameOf(pappl_printer_t* printer) {
    const std::string name = PrinterNameOf(papplPrinterGetDeviceURI(printer));
    return name.empty() ? std::string(papplPrinterGetName(printer)) : name;
}

std::string PortOfDeviceUri(const std::string& deviceUri) {
    char scheme[32], userpass[256], host[256], resource[1024];
    int portNumber = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, deviceUri.c_str(), scheme, sizeof scheme, userpass, sizeof userpass, host,
                        sizeof host, &portNumber, resource, sizeof resource) < HTTP_URI_STATUS_OK)
        return {};
    const std::string kind = scheme;
    if (kind == "socket" && host[0] != '\0') {
        constexpr int kRawPort = 9100;
        const std::string address = std::strchr(host, ':') != nullptr ? "[" + std::string(host) + "]" : host;
        return "socket://" + address + ":" + std::to_string(portNumber > 0 ? portNumber : kRawPort);
    }
    if (kind == "file" && resource[0] == '/' && resource[1] != '\0') return resource;
    return {};
}

bool RefreshDriverData(pappl_printer_t* printer, const std::string& storeName, std::string& error) {
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    ipp_t* attrs = nullptr;
    if (!FillDriverData(storeName, &data, &attrs, error)) return false;
    const bool ok = papplPrinterSetDriverData(printer, &data, attrs);
    ippDelete(attrs);
    if (!ok) error = "PAPPL does not take the printer's capabilities";
    return ok;
}

void ForgetPrinter(const std::string& storeName) {
    std::lock_guard lock(registryMutex);
    const auto it = Registry().find(storeName);
    if (it == Registry().end()) return;
    Retired().push_back(std::move(it->second));
    Registry().erase(it);
}

std::optional<PrinterCatalog> CatalogOf(pappl_printer_t* printer) {
    PrinterContext* context = ContextOf(printer);
    std::lock_guard lock(registryMutex);
    if (context == nullptr) return std::nullopt;
    return context->catalog;
}

bool IsServed(const std::string& storeName) {
    std::lock_guard lock(registryMutex);
    return Registry().count(storeName) != 0;
}

std::string IdentifyMessage(pappl_printer_t* printer) {
    PrinterContext* context = ContextOf(printer);
    std::lock_guard lock(registryMutex);
    return context != nullptr ? context->identifyMessage : std::string();
}

void RegisterDriver(pappl_system_t* system, const std::string& spoolFolder, pappl_pr_create_cb_t createCallback) {
    // The sample label at the size of `samples/label.png`.
    constexpr std::uint32_t kSampleWidth = 960, kSampleHeight = 480;
    const std::string sample = spoolFolder + "/sample-label.png";
    std::string error;
    if (port::EncodePng(sample, render::DrawSampleLabel(kSampleWidth, kSampleHeight), error)) {
        SampleLabelFile() = sample;
    } else {
        papplLog(system, PAPPL_LOGLEVEL_WARN, "No test page: %s", error.c_str());
    }
    // The store printers' scheme, and the ports a printer added through
    // PAPPL names (the web interface's network printer is socket://): ours,
    // registered before PAPPL's own, so that every document goes through
    // the store printer's port and the device only asks the printer's state.
    papplDeviceAddScheme(kDeviceScheme, PAPPL_DEVTYPE_CUSTOM_LOCAL, ListStorePrinters, DeviceOpen, DeviceClose,
                         DeviceRead, DeviceWrite, DeviceStatus, DeviceId);
    papplDeviceAddScheme("socket", PAPPL_DEVTYPE_CUSTOM_NETWORK, nullptr, DeviceOpen, DeviceClose, DeviceRead,
                         DeviceWrite, DeviceStatus, DeviceId);
    papplDeviceAddScheme("file", PAPPL_DEVTYPE_CUSTOM_LOCAL, nullptr, DeviceOpen, DeviceClose, DeviceRead, DeviceWrite,
                         DeviceStatus, DeviceId);
    static pappl_pr_driver_t drivers[] = {
        {kDriverName, kDriverDescription, "MFG:Prismalane;MDL:KTR-9100E;", nullptr},
    };
    papplSystemSetPrinterDrivers(system, 1, drivers, nullptr, createCallback, DriverCallback, nullptr);
    papplSystemAddMIMEFilter(system, "application/pdf", kDriverFormat, PdfFilter, nullptr);
    papplSystemAddMIMEFilter(system, "image/png", kDriverFormat, ImageFilter, nullptr);
    papplSystemAddMIMEFilter(system, "image/jpeg", kDriverFormat, ImageFilter, nullptr);
}

} // namespace ktr::server
