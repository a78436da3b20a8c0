#include "outside/render/render.h"

#include <cstring>
#include <memory>
#include <vector>

#include "gd/device_record.h"
#include "gd/zrt45gd.h"
#include "outside/render/job_diagnosis.h"
#include "platform/text.h"
#include "ui/core/printer_settings.h"

namespace ktr::render {

namespace {

constexpr char16_t kRawDataType[] = u"RAW";
constexpr std::uint32_t kMonoBandsOn = 1;
constexpr std::uint32_t kTenthsMmPerInch = 254;

std::uint32_t Planes(std::int32_t planeCount) {
    // As the command library sizes its planes: 1, 6, or 4 for anything else.
    return planeCount == 1 || planeCount == 6 ? static_cast<std::uint32_t>(planeCount) : 4u;
}

std::uint32_t Dots(std::uint32_t tenthsMm, std::int32_t resolution) {
    return static_cast<std::uint32_t>(
        (std::uint64_t{tenthsMm} * static_cast<std::uint32_t>(resolution) + kTenthsMmPerInch / 2) / kTenthsMmPerInch);
}

// The open document and command context of one job; whatever is still open
// when it goes is closed, and an unfinished document is cancelled.
class Job {
public:
    Job(port::PrinterHandle printer, std::unique_ptr<gd::DeviceRecord> record)
        : printer_(printer), record_(std::move(record)) {}
    ~Job() {
        if (context_ != nullptr) CloseCommandTransform(context_);
        if (jobId_ != 0 && !ended_ && !port::AbortDocument(printer_, FromUtf8(failure_))) port::EndDocument(printer_);
    }

    bool Start(const std::u16string& name, std::string& error) {
        jobId_ = port::StartDocument(printer_, name, kRawDataType);
        if (jobId_ == 0) {
            const auto failure = port::LastPortFailure();
            if (failure.fault != port::PortFault::None) {
                // The job was recorded, failed; its printer did not answer.
                fault_ = failure.fault;
                failedJob_ = failure.jobId;
                error = failure.reason;
            } else {
                error = "cannot start the document: " + port::LastError();
            }
            return false;
        }
        context_ = OpenCommandTransform(record_.get(), printer_);
        if (context_ == nullptr) {
            error = "the command library refused the job: " + WhyOpenFailed(record_->devMode);
            return false;
        }
        return true;
    }

    // `sent` pages of `pages` are whole on their way when the channel runs.
    bool Channel(std::uint32_t channel, const char* what, std::size_t sent, std::size_t pages, std::string& error) {
        if (ExecCommandTransform(context_, channel, 0, 0) != 0) return true;
        if (!PortFailed(sent, pages, error)) error = std::string("the command library failed at ") + what;
        return false;
    }

    // True when the port failed the job (error set to its reason).
    bool PortFailed(std::size_t sent, std::size_t pages, std::string& error) {
        const auto failure = port::LastPortFailure();
        if (failure.fault == port::PortFault::None) return false;
        fault_ = failure.fault;
        ended_ = true; // the spooler has ended the document and recorded why
        if (failure.fault == port::PortFault::ConnectionClosed) {
            const std::string of = " of " + std::to_string(pages);
            error = sent == 0 ? "the printer closed the connection before page 1" + of
                              : "the printer closed the connection after page " + std::to_string(sent) + of;
            port::SetJobProgress(printer_, jobId_, 0, FromUtf8(error));
        } else {
            error = failure.reason;
        }
        return true;
    }

    // The reason the job is recorded with if it ends unfinished.
    void Failing(const std::string& why) { failure_ = why; }
    port::PortFault fault() const { return fault_; }
    std::uint32_t failedJob() const { return jobId_ != 0 ? jobId_ : failedJob_; }

    bool Finish(std::string& error) {
        void* context = context_;
        context_ = nullptr;
        if (CloseCommandTransform(context) == 0) {
            error = "the command library could not close the job";
            return false;
        }
        if (!port::EndDocument(printer_)) {
            const auto failure = port::LastPortFailure();
            if (failure.fault != port::PortFault::None) {
                ended_ = true;
                fault_ = failure.fault;
                error = failure.fault == port::PortFault::ConnectionClosed
                            ? "the printer closed the connection before it had taken the whole job"
                            : failure.reason;
                if (failure.fault == port::PortFault::ConnectionClosed)
                    port::SetJobProgress(printer_, jobId_, 0, FromUtf8(error));
            } else {
                error = "cannot end the document: " + port::LastError();
            }
            return false;
        }
        ended_ = true;
        return true;
    }

    gd::DeviceRecord& record() { return *record_; }
    std::uint32_t id() const { return jobId_; }

private:
    port::PrinterHandle printer_;
    std::unique_ptr<gd::DeviceRecord> record_;
    void* context_ = nullptr;
    std::uint32_t jobId_ = 0;
    std::uint32_t failedJob_ = 0; // a job the spooler recorded failed at its start
    bool ended_ = false;
    port::PortFault fault_ = port::PortFault::None;
    std::string failure_;
};

} // namespace

std::unique_ptr<gd::DeviceRecord> MakeDeviceRecord(port::PrinterHandle printer, const DevMode& devMode,
                                                   const BandShape& shape, std::uint32_t pageLines) {
    auto record = std::make_unique<gd::DeviceRecord>();
    std::memset(static_cast<void*>(record.get()), 0, sizeof(gd::DeviceRecord));
    gd::DeviceRecord& r = *record;
    std::memcpy(r.tag, gd::kDeviceRecordTag, sizeof gd::kDeviceRecordTag);
    r.printer = printer;
    r.bandLayout = shape.layout == BandLayout::Lines ? gd::kLayoutLines : 0;
    r.extent88 = shape.Extent88();
    r.extent92 = shape.Extent92();
    r.sourceStride = shape.RowBytes();
    r.rotatedExtent = shape.bandLines;
    r.pageLines = pageLines;
    r.paper = devMode.currentPaper;
    r.devMode = devMode;
    r.pagesInJob = 0;
    r.pagesSinceCut = 0;
    return record;
}

PageSize PrintablePage(const PaperRecord& paper, std::int32_t resolution) {
    return {Dots(paper.printableWidth, resolution), Dots(paper.printableLength, resolution)};
}

std::unique_ptr<port::ImageRows> PdfPageRows(const port::PdfDocument& pdf, std::uint32_t index, const DevMode& devMode,
                                             const JobOptions& options, std::string& error) {
    double width = 0, height = 0;
    if (!pdf.PageSize(index, width, height, error)) return nullptr;
    const double dpi = devMode.dmYResolution;
    const std::uint32_t iw = port::PageDots(width, dpi), ih = port::PageDots(height, dpi);
    if (!port::ImageSizeAllowed(iw, ih)) {
        error = "page " + std::to_string(index + 1) + " is too large to draw at " +
                std::to_string(devMode.dmYResolution) + " dpi";
        return nullptr;
    }
    const PageSize page = PrintablePage(devMode.currentPaper, devMode.dmYResolution);
    const bool turned = devMode.dmOrientation == kLandscape;
    if (options.placement == Placement::ActualSize) {
        // An upright page is cut to the page as it is drawn.
        if (turned || page.width == 0 || page.lines == 0) return pdf.RenderRows(index, dpi, dpi, iw, ih, error);
        return pdf.RenderRows(index, dpi, dpi, std::min(iw, page.width), std::min(ih, page.lines), error);
    }
    // A turned page is fitted turned: its width runs along the page's lines.
    const FittedSize fitted =
        turned ? FitOnPage(ih, iw, page.width, page.lines) : FitOnPage(iw, ih, page.width, page.lines);
    const std::uint32_t w = turned ? fitted.lines : fitted.width, h = turned ? fitted.width : fitted.lines;
    if (w == 0 || h == 0) return pdf.RenderRows(index, dpi, dpi, iw, ih, error); // no page: Prepare says so
    return pdf.RenderRows(index, w * 72.0 / width, h * 72.0 / height, w, h, error);
}

std::uint32_t BandLinesOf(port::PrinterHandle printer, std::uint32_t requested) {
    std::uint32_t lines = requested;
    if (lines == 0 && printer != nullptr) lines = PrinterSettings(printer).Dword(pd::APGD_DWBANDHEIGHT, 0);
    if (lines == 0 || lines > kMaxBandLines) lines = kDefaultBandLines;
    return lines;
}

namespace {

// The whole image of a row source, to be turned.
bool ReadWhole(port::ImageRows& rows, port::Image& image, std::string& error) {
    image.width = rows.width();
    image.height = rows.height();
    image.channels = rows.channels();
    image.pixels.resize(rows.rowBytes() * rows.height());
    for (std::uint32_t y = 0; y < rows.height(); ++y) {
        if (!rows.Row(y, image.pixels.data() + y * rows.rowBytes(), error)) return false;
    }
    return true;
}

} // namespace

bool PrintImages(port::PrinterHandle printer, const DevMode& devMode, const JobOptions& options, std::size_t pages,
                 const PageLoader& load, const PageProgress& progress, JobResult& result, std::string& error) {
    return PrintImageRows(
        printer, devMode, options, pages,
        [&](std::size_t index, std::unique_ptr<port::ImageRows>& rows, std::string& why) {
            port::Image image;
            if (!load(index, image, why)) return false;
            rows = std::make_unique<port::MemoryImageRows>(std::move(image));
            return true;
        },
        progress, result, error);
}

bool PrintImageRows(port::PrinterHandle printer, const DevMode& devMode, const JobOptions& options, std::size_t pages,
                    const PageRowLoader& load, const PageProgress& progress, JobResult& result, std::string& error) {
    result = {};
    if (pages == 0) {
        error = "nothing to print";
        return false;
    }
    const PageSize page = PrintablePage(devMode.currentPaper, devMode.dmYResolution);
    if (page.width == 0 || page.lines == 0) {
        error = "the paper has no printable area";
        return false;
    }
    BandShape shape;
    shape.layout = options.layout;
    shape.oneBit = devMode.monoBands == kMonoBandsOn;
    shape.planes = Planes(devMode.colourBlock.planeCount);
    shape.width = page.width;
    shape.bandLines = std::min(BandLinesOf(printer, options.bandLines), page.lines);
    const std::uint32_t bandCount = (page.lines + shape.bandLines - 1) / shape.bandLines;
    const std::int32_t turn = devMode.dmOrientation != kLandscape ? 0 : options.landscapeDegrees == 270 ? 270 : 90;

    // Every field the command library reads is in place before channel 1:
    // it sets up the page geometry there already.
    BandBuilder band(shape);
    Job job(printer, MakeDeviceRecord(printer, devMode, shape, page.lines));
    gd::DeviceRecord& record = job.record();
    record.bandBits = band.data();
    record.bandCount = bandCount;
    std::size_t sent = 0;
    // The job's record and the caller learn why it ended unfinished.
    auto fail = [&] {
        job.Failing(error);
        result.jobId = job.failedJob();
        result.fault = job.fault();
        result.pagesSent = sent;
        return false;
    };
    if (!job.Start(options.documentName, error)) return fail();
    if (options.documentStarted && !options.documentStarted(job.id())) {
        error = "the driver refused the document";
        return fail();
    }
    if (!job.Channel(gd::kChannelStartDocument, "the start of the document", 0, pages, error)) {
        if (job.fault() == port::PortFault::None) error += ": " + WhyStartFailed(printer, devMode);
        return fail();
    }

    std::vector<std::uint8_t> line(std::size_t{page.width} * 3);
    PageRaster raster;
    for (std::size_t p = 0; p < pages; ++p) {
        std::unique_ptr<port::ImageRows> rows;
        std::string why;
        if (!load(p, rows, why) || !rows) {
            error = "page " + std::to_string(p + 1) + ": " + (why.empty() ? "no image" : why);
            return fail();
        }
        bool prepared = false;
        if (turn == 0) {
            prepared = raster.Prepare(std::move(rows), page.width, page.lines, options.placement, why);
        } else {
            port::Image image;
            prepared = ReadWhole(*rows, image, why) &&
                       raster.Prepare(OrientedRgb(image, turn), page.width, page.lines, options.placement, why);
        }
        if (!prepared) {
            error = "page " + std::to_string(p + 1) + ": " + why;
            return fail();
        }
        if (!job.Channel(gd::kChannelStartPage, "the start of a page", sent, pages, error)) return fail();
        for (std::uint32_t n = 1; n <= bandCount; ++n) {
            const std::uint32_t first = (n - 1) * shape.bandLines;
            const std::uint32_t lines = n < bandCount ? shape.bandLines : page.lines - first;
            band.Begin(lines);
            for (std::uint32_t j = 0; j < lines; ++j) {
                raster.Line(first + j, line.data());
                band.PutLine(j, line.data());
            }
            if (!raster.failure().empty()) {
                error = "page " + std::to_string(p + 1) + ": " + raster.failure();
                return fail();
            }
            record.bandNumber = n;
            record.rotatedExtent = lines;
            if (!job.Channel(gd::kChannelBand, "a band", sent, pages, error)) {
                if (job.fault() == port::PortFault::None)
                    error = "page " + std::to_string(p + 1) + ", band " + std::to_string(n) + ": " + error;
                return fail();
            }
        }
        sent = p + 1;
        if (!port::EndDocumentPage(printer)) {
            error = "page " + std::to_string(p + 1) + ": " + port::LastError();
            return fail();
        }
        if (progress) progress({p + 1, pages, bandCount, page});
    }
    if (!job.Channel(gd::kChannelEndDocument, "the end of the document", sent, pages, error)) return fail();
    if (!job.Finish(error)) return fail();
    result.jobId = job.id();
    result.pages = pages;
    result.pagesSent = pages;
    result.page = page;
    result.bandLines = shape.bandLines;
    return true;
}

} // namespace ktr::render
