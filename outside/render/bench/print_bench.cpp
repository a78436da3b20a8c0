// Throughput of the print path: a full-width fine-mode page (5124 dots,
// 150 mm = 7087 lines) of label content encoded by the command library from
// 1-bit bands, alone and over a stored copy of itself, and a whole job of
// the sample label from image to stream.
// Output goes to a file port in a temporary store.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gd/zrt45gd.h"
#include "outside/di/zrt45di.h"
#include "outside/render/print_request.h"
#include "outside/render/render.h"
#include "outside/render/sample_label.h"
#include "platform/library.h"
#include "platform/text.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/model_factory_data.h"
#include "ui/core/printer_settings.h"

namespace ktr::render {
namespace {

constexpr std::uint32_t kHeadDots = 5124;
constexpr std::uint32_t kPageLines = 7087; // 150 mm at 1200 dpi
constexpr std::int32_t kFine = 1200;

// A store in a temporary folder with one installed printer whose port is a
// file there. The command library loads the colour engine from the build's
// folder, or the test engine while the package has none.
class BenchPrinter {
public:
    BenchPrinter() {
        folder_ = std::filesystem::temp_directory_path() / ("ktr-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        setenv("KTR_STORE", (folder_ / "store.db").c_str(), 1);
        if (!HasEngine() && std::filesystem::exists(KTR_STUB_DRIVER_DIR))
            setenv("KTR_DRIVER_DIR", KTR_STUB_DRIVER_DIR, 1);
        port_ = folder_ / "page.prn";
        port::NewPrinter p;
        p.name = u"Bench";
        p.portName = FromUtf8(port_.string());
        port::AddPrinter(p);
        printer_ = port::OpenPrinter(u"Bench", port::PrinterAccess::Administer);
        const std::uint64_t model = DifmMapper(difm::kMapperKind, kModelName);
        WriteInstalledValues(PrinterSettings(printer_), ModelFactoryData(model));
        DifmUnMapper(difm::kMapperKind, model);
    }
    ~BenchPrinter() {
        port::ClosePrinter(printer_);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    port::PrinterHandle handle() const { return printer_; }
    std::uintmax_t OutputBytes() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(port_, ec);
        return ec ? 0 : size;
    }

private:
    static bool HasEngine() {
        return std::filesystem::exists(std::filesystem::path(KTR_BUILD_BIN_DIR) /
                                       ToUtf8(port::LibraryFileName(kMcc4LibraryName)));
    }

    std::filesystem::path folder_;
    std::filesystem::path port_;
    port::PrinterHandle printer_ = nullptr;
};

DevMode FullWidthDevMode(port::PrinterHandle printer) {
    PrintRequest request;
    request.resolution = kFine;
    request.oneBitBands = true;
    DevMode dm{};
    std::string error;
    BuildJobDevMode(printer, request, dm, error);
    // Continuous stock as wide as the head: the image starts at column 0.
    PaperRecord& paper = dm.currentPaper;
    paper.paperKind = 2;
    paper.leftMargin = 0;
    paper.rightMargin = 0;
    paper.topMargin = 15;
    paper.bottomMargin = 15;
    paper.printableWidth = 1085;
    paper.printableLength = 1500;
    paper.paperWidth = 1085;
    paper.paperLength = 1530;
    return dm;
}

// The sample label at full width, cut into 1-bit CMYK bands once.
struct PreparedPage {
    BandShape shape;
    std::uint32_t bands = 0;
    std::vector<std::vector<std::uint8_t>> bits;
};

PreparedPage PreparePage(BandLayout layout) {
    PreparedPage page;
    page.shape.layout = layout;
    page.shape.oneBit = true;
    page.shape.planes = 4;
    page.shape.width = kHeadDots;
    page.shape.bandLines = kDefaultBandLines;
    page.bands = (kPageLines + kDefaultBandLines - 1) / kDefaultBandLines;
    PageRaster raster;
    std::string error;
    raster.Prepare(DrawSampleLabel(kHeadDots, kPageLines), kHeadDots, kPageLines, Placement::ActualSize, error);
    BandBuilder builder(page.shape);
    std::vector<std::uint8_t> line(std::size_t{kHeadDots} * 3);
    for (std::uint32_t n = 0; n < page.bands; ++n) {
        const std::uint32_t first = n * kDefaultBandLines;
        const std::uint32_t lines = std::min(kDefaultBandLines, kPageLines - first);
        builder.Begin(lines);
        for (std::uint32_t j = 0; j < lines; ++j) {
            raster.Line(first + j, line.data());
            builder.PutLine(j, line.data());
        }
        page.bits.emplace_back(builder.data(), builder.data() + page.shape.BandBytes());
    }
    return page;
}

// Runs one page through an open context; false when a channel fails.
bool EncodePage(void* context, gd::DeviceRecord& record, const PreparedPage& page) {
    bool ok = ExecCommandTransform(context, gd::kChannelStartPage, 0, 0) != 0;
    for (std::uint32_t n = 0; ok && n < page.bands; ++n) {
        record.bandBits = const_cast<std::uint8_t*>(page.bits[n].data());
        record.bandNumber = n + 1;
        record.rotatedExtent = std::min(kDefaultBandLines, kPageLines - n * kDefaultBandLines);
        ok = ExecCommandTransform(context, gd::kChannelBand, 0, 0) != 0;
    }
    return ok;
}

void SetFormPath(DevMode& dm, const std::filesystem::path& path) {
    const std::u16string text = path.u16string();
    std::fill(std::begin(dm.formPath), std::end(dm.formPath), u'\0');
    std::copy_n(text.begin(), std::min(text.size(), std::size(dm.formPath) - 1), dm.formPath);
}

// Registers the page as a one-page stored form; false when it cannot.
bool RegisterForm(port::PrinterHandle printer, DevMode dm, const PreparedPage& page,
                  const std::filesystem::path& path) {
    dm.formMode = kFormOn | kFormRegister;
    SetFormPath(dm, path);
    auto record = MakeDeviceRecord(printer, dm, page.shape, kPageLines);
    record->bandCount = page.bands;
    if (port::StartDocument(printer, u"form", u"RAW") == 0) return false;
    void* context = OpenCommandTransform(record.get(), printer);
    bool ok = context != nullptr && ExecCommandTransform(context, gd::kChannelStartDocument, 0, 0) != 0 &&
              EncodePage(context, *record, page) && ExecCommandTransform(context, gd::kChannelEndDocument, 0, 0) != 0;
    if (context != nullptr) ok = CloseCommandTransform(context) != 0 && ok;
    return port::EndDocument(printer) && ok;
}

// How a measured page meets a stored form: not at all, laid over it, or
// knocking it out.
enum class FormUse { None, Overlay, KnockOut };

// One iteration: one page (channel 2 and every band) inside one document.
void EncodeFullWidthPage(benchmark::State& state, BandLayout layout, FormUse formUse = FormUse::None) {
    BenchPrinter printer;
    DevMode dm = FullWidthDevMode(printer.handle());
    const PreparedPage page = PreparePage(layout);
    if (formUse != FormUse::None) {
        // The page over a stored copy of itself, every page bound to it.
        const auto form =
            std::filesystem::temp_directory_path() / ("ktr-bench-" + std::to_string(std::random_device{}()) + ".ofe");
        if (!RegisterForm(printer.handle(), dm, page, form)) {
            state.SkipWithError("the form could not be registered");
            return;
        }
        dm.formMode = kFormOn | kFormPrint | kFormDeleteAfterRead;
        dm.formOption = formUse == FormUse::Overlay ? kFormOptionOverlay : kFormOptionKnockOut;
        dm.formPage = 0xFFFF0000; // negative: stored page 0 for every page
        SetFormPath(dm, form);
    }
    auto record = MakeDeviceRecord(printer.handle(), dm, page.shape, kPageLines);
    record->bandCount = page.bands;
    if (port::StartDocument(printer.handle(), u"bench", u"RAW") == 0) {
        state.SkipWithError(("cannot start the document: " + port::LastError()).c_str());
        return;
    }
    void* context = OpenCommandTransform(record.get(), printer.handle());
    if (context == nullptr || ExecCommandTransform(context, gd::kChannelStartDocument, 0, 0) == 0) {
        state.SkipWithError("the command library refused the job (is a colour engine in the driver folder?)");
        if (context) CloseCommandTransform(context);
        port::EndDocument(printer.handle());
        return;
    }
    std::size_t pages = 0;
    for (auto _ : state) {
        if (!EncodePage(context, *record, page)) {
            state.SkipWithError("a channel failed");
            break;
        }
        ++pages;
    }
    ExecCommandTransform(context, gd::kChannelEndDocument, 0, 0);
    CloseCommandTransform(context);
    port::EndDocument(printer.handle());
    const double bytes = static_cast<double>(printer.OutputBytes());
    state.SetItemsProcessed(static_cast<std::int64_t>(pages));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["stream_bytes_per_page"] = pages ? bytes / static_cast<double>(pages) : 0;
}

void BM_EncodeFullWidthPage_Lines(benchmark::State& state) { EncodeFullWidthPage(state, BandLayout::Lines); }
void BM_EncodeFullWidthPage_Columns(benchmark::State& state) { EncodeFullWidthPage(state, BandLayout::Columns); }
BENCHMARK(BM_EncodeFullWidthPage_Lines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeFullWidthPage_Columns)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same page printed over a stored full page; the goal is at most 1.5
// times the page alone.
void BM_EncodeFullWidthPage_OverForm(benchmark::State& state) {
    EncodeFullWidthPage(state, BandLayout::Lines, FormUse::Overlay);
}
void BM_EncodeFullWidthPage_KnockOutForm(benchmark::State& state) {
    EncodeFullWidthPage(state, BandLayout::Lines, FormUse::KnockOut);
}
BENCHMARK(BM_EncodeFullWidthPage_OverForm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeFullWidthPage_KnockOutForm)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole one-page job: the sample label decoded already, scaled to a
// 100 x 150 mm label in fine mode, converted by the colour engine, to the
// file port.
void BM_PrintSampleLabelJob(benchmark::State& state) {
    BenchPrinter printer;
    PrintRequest request;
    request.paper = 302;
    request.resolution = kFine;
    request.oneBitBands = false;
    DevMode dm{};
    std::string error;
    BuildJobDevMode(printer.handle(), request, dm, error);
    const port::Image label = DrawSampleLabel(960, 480);
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        JobResult result;
        const bool ok = PrintImages(
            printer.handle(), dm, {}, 1,
            [&](std::size_t, port::Image& image, std::string&) {
                image = label;
                return true;
            },
            nullptr, result, error);
        if (!ok) {
            state.SkipWithError(error.c_str());
            break;
        }
        bytes += printer.OutputBytes();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_PrintSampleLabelJob)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ktr::render
