// The simulated printer's speed: taking in a full-width fine-mode colour
// page (5124 dots, 150 mm = 7087 lines, the sample label in four planes,
// PackBits-compressed as the command library sends it; compare with
// print_bench's BM_EncodeFullWidthPage_Lines, which makes such a page), and the service
// answering a status request on loopback over a kept connection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gd/packbits.h"
#include "outside/printer/command_executor.h"
#include "outside/printer/simulator_server.h"
#include "outside/render/band_source.h"
#include "outside/render/page_raster.h"
#include "outside/render/sample_label.h"
#include "outside/service/service_request.h"
#include "outside/service/status_service.h"
#include "platform/named_pipe.h"
#include "platform/service_status.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace ktr::printer {
namespace {

constexpr std::uint32_t kHeadDots = 5124;
constexpr std::uint32_t kPageLines = 7087;
constexpr std::uint32_t kBandLines = 256;
constexpr std::uint32_t kLineBytes = 5184 / 8; // the width rounded up to 64 dots

void Put16Be(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(v);
}

void Append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// One job of one page: job start, print set-up, page set-up, the bands,
// the page end and the job end.
std::vector<std::uint8_t> FullWidthPageJob() {
    std::vector<std::uint8_t> job;
    Append(job, {0x1B, 'K', 4, 0, 0, 1, 0, 0, 0x1B, 'b', 4, 0, 1, 1, 0, 0});
    std::vector<std::uint8_t> setup(4 + 36, 0);
    setup[0] = 0x1B;
    setup[1] = 'p';
    setup[2] = 36;
    setup[4 + 0] = 2; // continuous stock
    setup[4 + 1] = 3;
    Put16Be(setup, 4 + 2, kPageLines);
    Put16Be(setup, 4 + 4, kHeadDots);
    Put16Be(setup, 4 + 8, kPageLines);
    Put16Be(setup, 4 + 12, kHeadDots);
    Put16Be(setup, 4 + 30, 1200);
    setup[4 + 32] = 4;
    setup[4 + 33] = 1;
    job.insert(job.end(), setup.begin(), setup.end());
    Append(job, {0x1B, 'n', 2, 0, 0, 1});
    // The sample label over the whole page, cut into 1-bit CMYK bands as
    // the rendering driver hands them to the command library.
    render::PageRaster raster;
    std::string error;
    raster.Prepare(render::DrawSampleLabel(kHeadDots, kPageLines), kHeadDots, kPageLines, render::Placement::ActualSize,
                   error);
    render::BandShape shape;
    shape.oneBit = true;
    shape.planes = 4;
    shape.width = kHeadDots;
    shape.bandLines = kBandLines;
    render::BandBuilder builder(shape);
    const std::size_t rowBytes = shape.RowBytes();
    std::vector<std::uint8_t> line(std::size_t{kHeadDots} * 3), plane, packed;
    for (std::uint32_t first = 0; first < kPageLines; first += kBandLines) {
        const std::uint32_t lines = std::min(kBandLines, kPageLines - first);
        builder.Begin(lines);
        for (std::uint32_t j = 0; j < lines; ++j) {
            raster.Line(first + j, line.data());
            builder.PutLine(j, line.data());
        }
        const std::uint32_t bytes = kLineBytes * lines;
        Append(job, {0x1B, 'u', 12, 0, 'C', 'M', 'Y', 'K', 0, 0, 0, 0, static_cast<std::uint8_t>(bytes >> 24),
                     static_cast<std::uint8_t>(bytes >> 16), static_cast<std::uint8_t>(bytes >> 8),
                     static_cast<std::uint8_t>(bytes)});
        for (std::size_t p = 0; p < 4; ++p) {
            // 1 is white in the bands and a dot on the printer.
            plane.assign(bytes, 0);
            const std::uint8_t* source = builder.data() + p * rowBytes * kBandLines;
            for (std::uint32_t y = 0; y < lines; ++y) {
                for (std::size_t x = 0; x < rowBytes && x < kLineBytes; ++x) {
                    plane[std::size_t{y} * kLineBytes + x] = static_cast<std::uint8_t>(~source[y * rowBytes + x]);
                }
            }
            packed.assign(gd::PackBitsBound(plane.size()), 0x80);
            const std::size_t n = gd::PackBitsEncode(plane, packed.data());
            Append(job, {0x1B, 'F', static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                         static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24), 0, 0});
            job.insert(job.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
        }
    }
    Append(job, {0x1B, 's', 4, 0, 0, 0, 1, 0, 0x1B, 's', 4, 0, 0, 0, 2, 0});
    return job;
}

// Taken in and laid out as the page's planes; no picture is written.
void BM_TakeInFullWidthColourPage(benchmark::State& state) {
    const auto job = FullWidthPageJob();
    DeviceModel device{std::filesystem::path()};
    JobOutput output{std::filesystem::path(), true};
    std::vector<std::uint8_t> replies;
    for (auto _ : state) {
        CommandExecutor executor(device, output);
        std::string error;
        // As it comes off a connection: 256 KiB at a time.
        for (std::size_t at = 0; at < job.size(); at += 256 * 1024) {
            const std::size_t n = std::min<std::size_t>(256 * 1024, job.size() - at);
            if (!executor.Feed({job.data() + at, n}, replies, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(job.size()) * state.iterations());
    state.counters["stream_bytes"] = static_cast<double>(job.size());
}
BENCHMARK(BM_TakeInFullWidthColourPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// A status request to the service on a kept connection, answered from a
// simulated printer on loopback.
void BM_ServiceStatusRequest(benchmark::State& state) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("ktr-printer-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder / "runtime");
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    setenv("KTR_STORE", (folder / "store.db").c_str(), 1);
    SimulatorOptions options;
    options.listen = "127.0.0.1:0";
    SimulatorServer simulator(options);
    std::string error;
    if (!simulator.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string port = "socket://" + simulator.address();
    port::NewPrinter p;
    p.name = u"Bench";
    p.portName = FromUtf8(port);
    port::AddPrinter(p);
    service::StatusService service(port::kStatusServicePipe);
    if (!service.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    port::PipeHandle pipe = port::ConnectPipe(port::kStatusServicePipe);
    const auto first = service::BuildRequest(service::kRequestStatus, "HOST\\bench", "Bench", port);
    std::vector<std::uint8_t> reply;
    if (!pipe || !port::TransactPipe(pipe, first, reply, service::kReplyBytes, 5000) || reply[0] != 2) {
        state.SkipWithError("the service does not answer");
        port::ClosePipe(pipe);
        return;
    }
    const std::uint8_t status[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        if (!port::TransactPipe(pipe, status, reply, service::kReplyBytes, 5000) || reply[0] != 2) {
            state.SkipWithError("a status request failed");
            break;
        }
    }
    port::ClosePipe(pipe);
    service.Stop();
    simulator.Stop();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ServiceStatusRequest)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace ktr::printer
