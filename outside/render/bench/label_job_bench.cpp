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

#include "outside/di/zrt45di.h"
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
constexpr std::uint32_t kDigestWidth = 640;
constexpr std::uint32_t kDigestLines = 480;

enum class Content { Flat, Photo };

std::uint32_t Hash(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Label content drawn one row at a time: any height, no image in memory.
class LabelRows final : public port::ImageRows {
public:
    LabelRows(Content content, std::uint32_t width, std::uint32_t height) : content_(content) {
        width_ = width;
        height_ = height;
        channels_ = 3;
    }
    bool Row(std::uint32_t y, std::uint8_t* row, std::string&) override {
        if (content_ == Content::Flat)
            FlatRow(y, row);
        else
            PhotoRow(y, row);
        return true;
    }

private:
    void Fill(std::uint8_t* row, std::uint32_t x0, std::uint32_t x1, const std::uint8_t (&rgb)[3]) const {
        for (std::uint32_t x = x0; x < x1 && x < width_; ++x) std::copy(rgb, rgb + 3, row + 3 * x);
    }
    // Per cent of the page's width or height.
    std::uint32_t W(std::uint32_t percent) const { return width_ * percent / 100; }
    std::uint32_t H(std::uint32_t percent) const { return height_ * percent / 100; }

    // Word-shaped strokes on text lines of `lineHeight` in the box.
    void Text(std::uint8_t* row, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, std::uint32_t lineHeight) const {
        const std::uint32_t pitch = lineHeight * 3 / 2, stroke = std::max(2u, lineHeight / 7);
        const std::uint32_t line = y / pitch, inLine = y % pitch;
        if (inLine >= lineHeight) return;
        static constexpr std::uint8_t kBlack[3] = {0, 0, 0};
        std::uint32_t x = x0, word = 0;
        while (x < x1) {
            const std::uint32_t length = stroke * (6 + Hash(line, word++) % 24);
            if (x + length > x1) break;
            const bool bar = inLine >= lineHeight / 2 - stroke / 2 && inLine < lineHeight / 2 + stroke / 2;
            for (std::uint32_t i = 0; i < length; ++i) {
                if (bar || (i / stroke) % 3 != 2) std::copy(kBlack, kBlack + 3, row + 3 * (x + i));
            }
            x += length + 4 * stroke;
        }
    }

    void FlatRow(std::uint32_t y, std::uint8_t* row) const {
        std::memset(row, 0xFF, rowBytes());
        static constexpr std::uint8_t kBlue[3] = {0, 84, 166}, kGold[3] = {255, 204, 0}, kRed[3] = {220, 30, 40},
                                      kGreen[3] = {0, 150, 70}, kYellow[3] = {250, 210, 0}, kGrey[3] = {225, 225, 225},
                                      kOrange[3] = {255, 120, 0}, kBlack[3] = {0, 0, 0};
        const std::uint32_t band = y % std::max(1u, H(100));
        if (band < H(12)) {
            Fill(row, 0, width_, kBlue);
            if (band >= H(2) && band < H(10)) Fill(row, W(4), W(20), kGold);
        } else if (band >= H(16) && band < H(30)) {
            Fill(row, W(5), W(35), kRed);
            Fill(row, W(38), W(66), kGreen);
            Fill(row, W(69), W(95), kYellow);
        } else if (band >= H(34) && band < H(52)) {
            Fill(row, W(5), W(95), kGrey);
            if (band >= H(36) && band < H(50)) Text(row, band - H(36), W(7), W(93), H(1));
        } else if (band >= H(55) && band < H(72)) {
            Text(row, band - H(55), W(5), W(95), H(1));
        } else if (band >= H(73) && band < H(74)) {
            Fill(row, W(5), W(95), kBlack);
        } else if (band >= H(76) && band < H(92)) {
            if (band < H(88)) Fill(row, W(5), W(30), kOrange);
            const std::uint32_t module = std::max(2u, width_ / 400);
            std::uint32_t x = W(36);
            for (std::uint32_t bar = 0; x < W(95); ++bar) {
                const std::uint32_t w = module * (1 + Hash(bar, 7) % 4);
                if (bar % 2 == 0) Fill(row, x, std::min(x + w, W(95)), kBlack);
                x += w;
            }
        } else if (band >= H(93) && band < H(98)) {
            Text(row, band - H(93), W(36), W(95), H(100) / 120);
        }
    }

    void PhotoRow(std::uint32_t y, std::uint8_t* row) const {
        const int gy = static_cast<int>(std::uint64_t{y} * 255 / std::max(1u, height_ - 1));
        for (std::uint32_t x = 0; x < width_; ++x) {
            const int gx = static_cast<int>(std::uint64_t{x} * 255 / std::max(1u, width_ - 1));
            const int d = static_cast<int>(((x + y) >> 4) & 511);
            const int wave = (d < 256 ? d : 511 - d) / 4 - 32;
            const std::uint32_t n = Hash(x, y);
            const int v[3] = {gx + wave + static_cast<int>(n & 31) - 16,
                              gy + wave + static_cast<int>((n >> 8) & 31) - 16,
                              255 - (gx + gy) / 2 + wave + static_cast<int>((n >> 16) & 31) - 16};
            for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<std::uint8_t>(std::clamp(v[c], 0, 255));
        }
    }

    Content content_;
};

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

// Runs the job in a child process and takes its resource use.
template <typename Job>
ChildUse InChild(Job job) {
    ChildUse use;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(job() ? 0 : 1);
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

std::uint64_t Fnv1a(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        h ^= static_cast<std::uint8_t>(*it);
        h *= 0x100000001B3ull;
    }
    return h;
}

// Digests of the streams of the small pages (flat, photo) as the print
// path wrote them before it was made faster.
constexpr std::uint64_t kDigests[2] = {0x49b67669368ee87eull, 0x7660c91d47c8d361ull};

// False with `error` when a small page's stream is not the recorded one.
bool SameOutput(JobFolder& folder, std::string& error) {
    const Content contents[2] = {Content::Flat, Content::Photo};
    for (int i = 0; i < 2; ++i) {
        LabelRows rows(contents[i], kDigestWidth, kDigestLines);
        const auto file = folder.File("digest.ppm");
        if (!WritePpm(rows, file) || !PrintJob(file, nullptr, error)) return false;
        const std::uint64_t digest = Fnv1a(folder.port());
        if (digest != kDigests[i]) {
            char text[120];
            std::snprintf(text, sizeof text, "the %s page's stream has digest %016llx, not %016llx",
                          i == 0 ? "flat" : "photo", static_cast<unsigned long long>(digest),
                          static_cast<unsigned long long>(kDigests[i]));
            error = text;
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

void PrintPage(benchmark::State& state, Content content) {
    JobFolder folder;
    std::string error;
    if (!SameOutput(folder, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    LabelRows rows(content, kPageWidth, kPageLines);
    const auto file = folder.File("page.ppm");
    if (!WritePpm(rows, file)) {
        state.SkipWithError("the page could not be written");
        return;
    }
    for (auto _ : state) {
        const ChildUse use = InChild([&] {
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

void BM_PrintFlatPage(benchmark::State& state) { PrintPage(state, Content::Flat); }
void BM_PrintPhotoPage(benchmark::State& state) { PrintPage(state, Content::Photo); }
BENCHMARK(BM_PrintFlatPage)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PrintPhotoPage)->Unit(benchmark::kMillisecond)->UseManualTime();

// The long label, drawn as it is printed.
void BM_PrintLongLabel(benchmark::State& state) {
    JobFolder folder;
    for (auto _ : state) {
        const ChildUse use = InChild([&] {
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
BENCHMARK(BM_PrintLongLabel)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
} // namespace ktr::render
