// Whole print jobs as a person prints them: a label page given as a PPM
// file, read, converted by the colour engine with the factory settings
// (fine error diffusion) and encoded to the printer's stream, each job in a
// process of its own so that its CPU time and peak memory are its own.
//
// Two synthetic pages of the printable area of paper 302 at 1200 dpi
// (4582 x 6945 dots): flat label content (coloured blocks, text strokes, a
// barcode on white) and photo content (smooth gradients with noise); and a
// continuous label of 5124 x 60000 dots (1.27 m) drawn row by row, whose
// peak memory must not grow with its length. Each reports user and system
// seconds and the peak resident memory; the time shown is user + system.
//
// Before timing anything, small pages of both kinds are printed and the
// streams' digests compared with those of the unoptimised print path, so
// that a faster path that changes one byte of the output is caught.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cc/vector_clones.h"
#include "outside/di/zrt45di.h"
#include "outside/render/bench/label_rows.h"
#include "outside/render/print_request.h"
#include "outside/render/render.h"
#include "platform/image_codec.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "ui/core/model_factory_data.h"
#include "ui/core/printer_settings.h"

namespace ktr::render {
namespace {

constexpr std::uint32_t kPageWidth = 4582; // paper 302's printable area at 1200 dpi
constexpr std::uint32_t kPageLines = 6945;
constexpr std::uint32_t kPaper302 = 302;
constexpr std::int32_t kFine = 1200;
constexpr std::uint32_t kLongWidth = 5124;  // the head
constexpr std::uint32_t kLongLines = 60000; // 1.27 m at 1200 dpi
constexpr std::uint32_t kLongWidthTenths = 1085;
constexpr std::uint32_t kLongLengthTenths = 12700;

// A temporary folder with a store of one installed printer whose port is a
// file there.
class JobFolder {
public:
    JobFolder() {
        folder_ = std::filesystem::temp_directory_path() / ("ktr-job-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        setenv("KTR_STORE", (folder_ / "store.db").c_str(), 1);
        port::NewPrinter p;
        p.name = u"Bench";
        p.portName = FromUtf8(port().string());
        port::AddPrinter(p);
        const port::PrinterHandle printer = port::OpenPrinter(u"Bench", port::PrinterAccess::Administer);
        const std::uint64_t model = DifmMapper(difm::kMapperKind, kModelName);
        WriteInstalledValues(PrinterSettings(printer), ModelFactoryData(model));
        DifmUnMapper(difm::kMapperKind, model);
        port::ClosePrinter(printer);
    }
    ~JobFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::filesystem::path port() const { return folder_ / "job.prn"; }
    std::filesystem::path File(const std::string& name) const { return folder_ / name; }

private:
    std::filesystem::path folder_;
};

// Writes the rows as a binary PPM file.
bool WritePpm(port::ImageRows& rows, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << rows.width() << ' ' << rows.height() << "\n255\n";
    std::vector<std::uint8_t> row(rows.rowBytes());
    std::string error;
    for (std::uint32_t y = 0; y < rows.height() && out; ++y) {
        rows.Row(y, row.data(), error);
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    return static_cast<bool>(out);
}

// One job: the image (a file, or rows drawn as printed) at actual size on
// paper 302, or on a continuous paper as long as the image.
bool PrintJob(const std::filesystem::path& file, std::unique_ptr<port::ImageRows> drawn, std::string& error) {
    const port::PrinterHandle printer = port::OpenPrinter(u"Bench", port::PrinterAccess::Use);
    PrintRequest request;
    request.resolution = kFine;
    request.oneBitBands = false;
    if (!drawn) request.paper = kPaper302;
    DevMode dm{};
    if (!BuildJobDevMode(printer, request, dm, error)) return false;
    if (drawn) {
        PaperRecord& paper = dm.currentPaper;
        paper.paperKind = 2; // continuous stock as wide as the head
        paper.leftMargin = paper.rightMargin = 0;
        paper.topMargin = paper.bottomMargin = 15;
        paper.printableWidth = paper.paperWidth = kLongWidthTenths;
        paper.printableLength = kLongLengthTenths;
        paper.paperLength = kLongLengthTenths + 30;
    }
    JobOptions options;
    options.placement = Placement::ActualSize;
    JobResult result;
    const bool ok = PrintImageRows(
        printer, dm, options, 1,
        [&](std::size_t, std::unique_ptr<port::ImageRows>& rows, std::string& why) {
            rows = drawn ? std::move(drawn) : port::OpenImageRows(file.string(), why);
            return rows != nullptr;
        },
        nullptr, result, error);
    port::ClosePrinter(printer);
    return ok;
}

struct ChildUse {
    bool ok = false;
    double user = 0, system = 0, peakMiB = 0;
};

// Runs the job in a child process whose loops are limited to `set` (the
// parent never prints, so that each child makes the choice afresh) and
// takes its resource use.
template <typename Job>
ChildUse InChild(cc::InstructionSet set, Job job) {
    ChildUse use;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("KTR_CPU", cc::InstructionSetName(set), 1);
        _exit(job() ? 0 : 1);
    }
    if (pid < 0) return use;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return use;
    use.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    use.user = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    use.system = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
    use.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes
    return use;
}

std::uint64_t FileDigest(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Fnv1a(bytes.data(), bytes.size());
}

// False when a small page's stream is not the recorded one (which the job
// says on standard error).
bool SameOutput(const JobFolder& folder) {
    const Content contents[2] = {Content::Flat, Content::Photo};
    for (int i = 0; i < 2; ++i) {
        LabelRows rows(contents[i], kDigestWidth, kDigestLines);
        const auto file = folder.File("digest.ppm");
        std::string error;
        if (!WritePpm(rows, file) || !PrintJob(file, nullptr, error)) {
            std::fprintf(stderr, "the small page was not printed: %s\n", error.c_str());
            return false;
        }
        const std::uint64_t digest = FileDigest(folder.port());
        if (digest != kDigests[i]) {
            std::fprintf(stderr, "the %s page's stream has digest %016llx, not %016llx (KTR_CPU=%s)\n",
                         i == 0 ? "flat" : "photo", static_cast<unsigned long long>(digest),
                         static_cast<unsigned long long>(kDigests[i]), std::getenv("KTR_CPU"));
            return false;
        }
    }
    return true;
}

void Report(benchmark::State& state, const ChildUse& use) {
    state.SetIterationTime(use.user + use.system);
    // The last job's figures (every job is the same).
    state.counters["user_s"] = use.user;
    state.counters["sys_s"] = use.system;
    state.counters["peak_MiB"] = use.peakMiB;
}

void PrintPage(benchmark::State& state, Content content, cc::InstructionSet set) {
    JobFolder folder;
    if (!InChild(set, [&] { return SameOutput(folder); }).ok) {
        state.SkipWithError("a small page's stream is not the recorded one");
        return;
    }
    LabelRows rows(content, kPageWidth, kPageLines);
    const auto file = folder.File("page.ppm");
    if (!WritePpm(rows, file)) {
        state.SkipWithError("the page could not be written");
        return;
    }
    for (auto _ : state) {
        const ChildUse use = InChild(set, [&] {
            std::string why;
            return PrintJob(file, nullptr, why);
        });
        if (!use.ok) {
            state.SkipWithError("the job failed");
            break;
        }
        Report(state, use);
    }
}

// The long label, drawn as it is printed.
void PrintLongLabel(benchmark::State& state, cc::InstructionSet set) {
    JobFolder folder;
    for (auto _ : state) {
        const ChildUse use = InChild(set, [&] {
            std::string why;
            return PrintJob({}, std::make_unique<LabelRows>(Content::Flat, kLongWidth, kLongLines), why);
        });
        if (!use.ok) {
            state.SkipWithError("the job failed");
            break;
        }
        Report(state, use);
    }
}

// Each job on every path this processor offers, its own first
// (BM_PrintFlatPage/avx512, .../avx2, ... /portable).
const bool kRegistered = [] {
    for (int s = static_cast<int>(cc::NativeInstructionSet()); s >= 0; --s) {
        const auto set = static_cast<cc::InstructionSet>(s);
        const std::string path = cc::InstructionSetName(set);
        benchmark::RegisterBenchmark(("BM_PrintFlatPage/" + path).c_str(),
                                     [set](benchmark::State& st) { PrintPage(st, Content::Flat, set); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("BM_PrintPhotoPage/" + path).c_str(),
                                     [set](benchmark::State& st) { PrintPage(st, Content::Photo, set); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    for (int s = static_cast<int>(cc::NativeInstructionSet()); s >= 0; --s) {
        const auto set = static_cast<cc::InstructionSet>(s);
        benchmark::RegisterBenchmark(("BM_PrintLongLabel/" + std::string(cc::InstructionSetName(set))).c_str(),
                                     [set](benchmark::State& st) { PrintLongLabel(st, set); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
    return true;
}();

} // namespace
} // namespace ktr::render
