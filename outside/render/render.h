// The rendering driver stand-in: prints label images, one page each, as
// one spooler document through the command library, the way the rendering
// driver of the printing system does: it fills the "APPDEV" device record,
// opens a command context on it and drives channels 1 to 4 band by band.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gd/device_record.h"
#include "outside/render/band_source.h"
#include "outside/render/page_raster.h"
#include "platform/image_codec.h"
#include "platform/pdf_document.h"
#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr::render {

// Band height when the printer data hold none (APGD_DWBANDHEIGHT).
inline constexpr std::uint32_t kDefaultBandLines = 256;
inline constexpr std::uint32_t kMaxBandLines = 4096;
// dmOrientation of a landscape page.
inline constexpr std::int16_t kLandscape = 2;

struct JobOptions {
    std::u16string documentName = u"Label";
    BandLayout layout = BandLayout::Lines;
    Placement placement = Placement::Fit;
    std::uint32_t bandLines = 0;        // 0: the printer's band height, else kDefaultBandLines
    std::int32_t landscapeDegrees = 90; // counter-clockwise turn of landscape pages (90 or 270)
    // Told the spooler's job id once the document has started, as the
    // driver's document event is; false fails the document.
    std::function<bool(std::uint32_t jobId)> documentStarted;
};

// The page in dots: the printable area of the paper at the job's
// resolution, to the nearest dot.
struct PageSize {
    std::uint32_t width = 0;
    std::uint32_t lines = 0;
};
PageSize PrintablePage(const PaperRecord& paper, std::int32_t resolution);

struct PageDone {
    std::size_t page = 0; // from 1
    std::size_t pages = 0;
    std::uint32_t bands = 0;
    PageSize size;
};

// Provides the image of page `index` (from 0).
using PageLoader = std::function<bool(std::size_t index, port::Image& image, std::string& error)>;
using PageProgress = std::function<void(const PageDone&)>;

struct JobResult {
    std::uint32_t jobId = 0; // also of a job that failed, once it was started
    std::size_t pages = 0;
    PageSize page;
    std::uint32_t bandLines = 0;
    // Why the job failed, when its port failed it (the printer stopped
    // answering, closed the connection, a full disk...); None otherwise.
    port::PortFault fault = port::PortFault::None;
    std::size_t pagesSent = 0; // pages whole on their way to the port
};

// Prints `pages` images as one document on `printer` with the job's device
// mode. On failure the document is ended without output and its job
// recorded failed (or cancelled, when it was), and `error` holds one line
// that names the cause: the port's own (see JobResult::fault) or the page's.
bool PrintImages(port::PrinterHandle printer, const DevMode& devMode, const JobOptions& options, std::size_t pages,
                 const PageLoader& load, const PageProgress& progress, JobResult& result, std::string& error);

// The same with each page's image read row by row as its bands are made:
// a page upright holds a few rows of its image at a time, whatever its
// length (a turned page is read whole to be turned).
using PageRowLoader =
    std::function<bool(std::size_t index, std::unique_ptr<port::ImageRows>& rows, std::string& error)>;
bool PrintImageRows(port::PrinterHandle printer, const DevMode& devMode, const JobOptions& options, std::size_t pages,
                    const PageRowLoader& load, const PageProgress& progress, JobResult& result, std::string& error);

// The same one page at a time, for a caller that is handed its pages as
// they come (a print queue reading a document as it arrives): Begin starts
// the document, Page prints one page, End ends it. A session dropped
// before End cancels its document, so nothing reaches the port.
class PrintSession {
public:
    PrintSession();
    ~PrintSession();
    PrintSession(const PrintSession&) = delete;
    PrintSession& operator=(const PrintSession&) = delete;

    // `expectedPages` tells a port failure's message how many pages the
    // job has (0 when not known yet).
    bool Begin(port::PrinterHandle printer, const DevMode& devMode, const JobOptions& options, std::string& error,
               std::size_t expectedPages = 0);
    // The page's placement when given, else the job's.
    bool Page(std::unique_ptr<port::ImageRows> rows, std::string& error,
              std::optional<Placement> placement = std::nullopt);
    bool End(JobResult& result, std::string& error);
    // Ends the job unfinished for a reason of the caller's (the document
    // cannot be read): the job is recorded with it once the session goes.
    void Fail(const std::string& why);
    // What a failed Begin, Page or End leaves: the job, the port's fault and
    // the pages sent.
    const JobResult& outcome() const { return outcome_; }

    // The page in dots (known after Begin), bands per page, pages printed.
    PageSize page() const { return page_; }
    std::uint32_t bandCount() const { return bandCount_; }
    std::size_t pagesDone() const { return pagesDone_; }
    std::uint32_t jobId() const;

private:
    struct State;
    port::PrinterHandle printer_ = nullptr;
    JobOptions options_;
    PageSize page_;
    BandShape shape_;
    std::uint32_t bandCount_ = 0;
    std::int32_t turn_ = 0;
    std::size_t pagesDone_ = 0;
    std::size_t expectedPages_ = 0;
    JobResult outcome_;
    std::unique_ptr<State> state_;
};

// The rows of page `index` (from 0) of a PDF document as a job with
// `devMode` and `options` prints it, drawn at the size the page takes on
// the label (fitted to the printable area, or at the job's resolution and
// cut to the page with Placement::ActualSize), band by band as they are
// read: the page is neither held whole nor resampled. The document must
// outlive the rows. Null with a one-line `error`.
std::unique_ptr<port::ImageRows> PdfPageRows(const port::PdfDocument& pdf, std::uint32_t index, const DevMode& devMode,
                                             const JobOptions& options, std::string& error);

// A zeroed device record filled for a job of pages of `pageLines` lines in
// bands of `shape`: everything the command library reads before channel 1.
// The band bits, band number and count are the caller's, per band.
std::unique_ptr<gd::DeviceRecord> MakeDeviceRecord(port::PrinterHandle printer, const DevMode& devMode,
                                                   const BandShape& shape, std::uint32_t pageLines);

// The band height the renderer uses on `printer`.
std::uint32_t BandLinesOf(port::PrinterHandle printer, std::uint32_t requested);

} // namespace ktr::render
