#include "outside/render/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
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

// Rounds to the nearest dot: 1000 tenths of a millimetre at 600 dots per inch gives (600000 + 127)
// / 254 = 2362. The product is taken in 64 bits so that a long paper cannot overflow it.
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

    // `sent` pages of `pages` (0 when not known yet) are whole on their way
    // when the channel runs.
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
            const std::string of = pages == 0 ? std::string() : " of " + std::to_string(pages);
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

// The centre `width` x `height` of a larger source, read forward as the
// source is.
class CentredRows final : public port::ImageRows {
public:
    CentredRows(std::unique_ptr<port::ImageRows> source, std::uint32_t width, std::uint32_t height)
        : source_(std::move(source)), row_(source_->rowBytes()) {
        width_ = width;
        height_ = height;
        channels_ = source_->channels();
        left_ = (source_->width() - width) / 2;
        top_ = (source_->height() - height) / 2;
    }
    bool Row(std::uint32_t y, std::uint8_t* row, std::string& error) override {
        if (!source_->Row(y + top_, row_.data(), error)) return false;
        std::memcpy(row, row_.data() + std::size_t{left_} * channels_, rowBytes());
        return true;
    }

private:
    std::unique_ptr<port::ImageRows> source_;
    std::vector<std::uint8_t> row_;
    std::uint32_t left_ = 0, top_ = 0;
};

} // namespace

// The record is zeroed as raw bytes first, so a field not set here reads as 0. The band pointer,
// count and number are left for PrintImageRows, which also replaces rotatedExtent for each band.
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
    if (options.placement == Placement::Fill && !turned && page.width != 0 && page.lines != 0) {
        // Drawn at the scale that covers the page, then cut to it, centred.
        const double scale = std::max(static_cast<double>(page.width) / iw, static_cast<double>(page.lines) / ih);
        const std::uint32_t w = std::max<std::uint32_t>(page.width, static_cast<std::uint32_t>(std::ceil(iw * scale)));
        const std::uint32_t h = std::max<std::uint32_t>(page.lines, static_cast<std::uint32_t>(std::ceil(ih * scale)));
        if (!port::ImageSizeAllowed(w, h)) {
            error = "page " + std::to_string(index + 1) + " is too large to draw filling the page";
            return nullptr;
        }
        auto rows = pdf.RenderRows(index, w * 72.0 / width, h * 72.0 / height, w, h, error);
        if (!rows) return nullptr;
        return std::make_unique<CentredRows>(std::move(rows), page.width, page.lines);
    }
    // A turned page is fitted turned: its width runs along the page's lines.
    const FittedSize fitted =
        turned ? FitOnPage(ih, iw, page.width, page.lines) : FitOnPage(iw, ih, page.width, page.lines);
    const std::uint32_t w = turned ? fitted.lines : fitted.width, h = turned ? fitted.width : fitted.lines;
    if (w == 0 || h == 0) return pdf.RenderRows(index, dpi, dpi, iw, ih, error); // no page: Prepare says so
    return pdf.RenderRows(index, w * 72.0 / width, h * 72.0 / height, w, h, error);
}

// The request wins over the printer's setting, which is read only when the request is 0. A height
// above kMaxBandLines, from either source, falls back to the default and is not cut to the
// maximum.
std::uint32_t BandLinesOf(port::PrinterHandle printer, std::uint32_t requested) {
    std::uint32_t lines = requested;
    if (lines == 0 && printer != nullptr) lines = PrinterSettings(printer).Dword(pd::APGD_DWBANDHEIGHT, 0);
    if (lines == 0 || lines > kMaxBandLines) lines = kDefaultBandLines;
    return lines;
}

namespace {

// The whole image of a row source, to be turned.
bool ReadWhole(port::ImageRows& rows, port::Image& image, std::string& error) {
    // Turning by 90 or 270 degrees makes the first output line from a source column, so each row
    // must be in memory beforehand. On failure `image` is left partly filled.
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
    PrintSession session;
    if (!session.Begin(printer, devMode, options, error, pages)) {
        result = session.outcome();
        return false;
    }
    for (std::size_t p = 0; p < pages; ++p) {
        std::unique_ptr<port::ImageRows> rows;
        std::string why;
        if (!load(p, rows, why) || !rows) {
            error = "page " + std::to_string(p + 1) + ": " + (why.empty() ? "no image" : why);
            session.Fail(error);
            result = session.outcome();
            return false;
        }
        if (!session.Page(std::move(rows), error)) {
            result = session.outcome();
            return false;
        }
        if (progress) progress({p + 1, pages, session.bandCount(), session.page()});
    }
    const bool ended = session.End(result, error);
    if (!ended) result = session.outcome();
    return ended;
}

struct PrintSession::State {
    State(port::PrinterHandle printer, std::unique_ptr<gd::DeviceRecord> record, const BandShape& shape)
        : job(printer, std::move(record)), band(shape) {}
    Job job;
    BandBuilder band;
    PageRaster raster;
    std::vector<std::uint8_t> line;
};

PrintSession::PrintSession() = default;
PrintSession::~PrintSession() = default;

void PrintSession::Fail(const std::string& why) {
    if (state_) {
        state_->job.Failing(why);
        outcome_.jobId = state_->job.failedJob();
        outcome_.fault = state_->job.fault();
    }
    outcome_.pagesSent = pagesDone_;
}

bool PrintSession::Begin(port::PrinterHandle printer, const DevMode& devMode, const JobOptions& options,
                         std::string& error, std::size_t expectedPages) {
    printer_ = printer;
    options_ = options;
    pagesDone_ = 0;
    expectedPages_ = expectedPages;
    outcome_ = {};
    page_ = PrintablePage(devMode.currentPaper, devMode.dmYResolution);
    if (page_.width == 0 || page_.lines == 0) {
        error = "the paper has no printable area";
        return false;
    }
    shape_ = BandShape{};
    shape_.layout = options.layout;
    shape_.oneBit = devMode.monoBands == kMonoBandsOn;
    shape_.planes = Planes(devMode.colourBlock.planeCount);
    shape_.width = page_.width;
    shape_.bandLines = std::min(BandLinesOf(printer, options.bandLines), page_.lines);
    bandCount_ = (page_.lines + shape_.bandLines - 1) / shape_.bandLines;
    turn_ = devMode.dmOrientation != kLandscape ? 0 : options.landscapeDegrees == 270 ? 270 : 90;

    // Every field the command library reads is in place before channel 1:
    // it sets up the page geometry there already.
    state_ = std::make_unique<State>(printer, MakeDeviceRecord(printer, devMode, shape_, page_.lines), shape_);
    Job& job = state_->job;
    gd::DeviceRecord& record = job.record();
    record.bandBits = state_->band.data();
    record.bandCount = bandCount_;
    // The job's record and the caller learn why it ended unfinished.
    auto fail = [&] {
        Fail(error);
        return false;
    };
    if (!job.Start(options.documentName, error)) return fail();
    if (options.documentStarted && !options.documentStarted(job.id())) {
        error = "the driver refused the document";
        return fail();
    }
    if (!job.Channel(gd::kChannelStartDocument, "the start of the document", 0, expectedPages_, error)) {
        if (job.fault() == port::PortFault::None) error += ": " + WhyStartFailed(printer, devMode);
        return fail();
    }
    state_->line.assign(std::size_t{page_.width} * 3, 0);
    return true;
}

std::uint32_t PrintSession::jobId() const { return state_ ? state_->job.id() : 0; }

bool PrintSession::Page(std::unique_ptr<port::ImageRows> rows, std::string& error, std::optional<Placement> placement) {
    const std::size_t p = pagesDone_;
    State& s = *state_;
    Job& job = s.job;
    auto fail = [&] {
        Fail(error);
        return false;
    };
    const Placement place = placement.value_or(options_.placement);
    std::string why;
    bool prepared = false;
    if (turn_ == 0) {
        prepared = s.raster.Prepare(std::move(rows), page_.width, page_.lines, place, why);
    } else {
        port::Image image;
        prepared = ReadWhole(*rows, image, why) &&
                   s.raster.Prepare(OrientedRgb(image, turn_), page_.width, page_.lines, place, why);
    }
    if (!prepared) {
        error = "page " + std::to_string(p + 1) + ": " + why;
        return fail();
    }
    if (!job.Channel(gd::kChannelStartPage, "the start of a page", p, expectedPages_, error)) return fail();
    gd::DeviceRecord& record = job.record();
    for (std::uint32_t n = 1; n <= bandCount_; ++n) {
        const std::uint32_t first = (n - 1) * shape_.bandLines;
        const std::uint32_t lines = n < bandCount_ ? shape_.bandLines : page_.lines - first;
        s.band.Begin(lines);
        for (std::uint32_t j = 0; j < lines; ++j) {
            s.raster.Line(first + j, s.line.data());
            s.band.PutLine(j, s.line.data());
        }
        if (!s.raster.failure().empty()) {
            error = "page " + std::to_string(p + 1) + ": " + s.raster.failure();
            return fail();
        }
        record.bandNumber = n;
        record.rotatedExtent = lines;
        if (!job.Channel(gd::kChannelBand, "a band", p, expectedPages_, error)) {
            if (job.fault() == port::PortFault::None)
                error = "page " + std::to_string(p + 1) + ", band " + std::to_string(n) + ": " + error;
            return fail();
        }
    }
    pagesDone_ = p + 1;
    if (!port::EndDocumentPage(printer_)) {
        error = "page " + std::to_string(p + 1) + ": " + port::LastError();
        return fail();
    }
    return true;
}

bool PrintSession::End(JobResult& result, std::string& error) {
    result = {};
    if (pagesDone_ == 0) {
        error = "nothing to print";
        Fail(error);
        return false;
    }
    const std::size_t pages = expectedPages_ != 0 ? expectedPages_ : pagesDone_;
    if (!state_->job.Channel(gd::kChannelEndDocument, "the end of the document", pagesDone_, pages, error) ||
        !state_->job.Finish(error)) {
        Fail(error);
        return false;
    }
    result.jobId = state_->job.id();
    result.pages = pagesDone_;
    result.pagesSent = pagesDone_;
    result.page = page_;
    result.bandLines = shape_.bandLines;
    return true;
}

} // namespace ktr::render
