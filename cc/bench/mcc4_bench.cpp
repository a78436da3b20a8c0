// Throughput of the colour engine on the print head's full line of 5124
// pixels: lines per second of MCC4Execution for each halftoning method on
// flat label content and on photographic content, and the time of a whole
// 150 mm colour page at 1200 dpi (7087 lines).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "cc/bit_packing.h"
#include "cc/mcc4.h"

namespace {

using namespace ktr;

constexpr std::uint32_t kHeadWidth = 5124;
constexpr std::uint32_t kPageLines = 7087; // 150 mm at 1200 dpi
constexpr std::uint32_t kDistinctLines = 64;

// A label page is label content with a photograph in its lower third.
enum Content { kLabel, kPhoto, kLabelPage };

// A label line: white ground, solid colour blocks, black text strokes.
std::vector<std::uint8_t> LabelLine(std::uint32_t line) {
    std::vector<std::uint8_t> px(4 * kHeadWidth, 255);
    auto fill = [&](std::uint32_t from, std::uint32_t to, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (std::uint32_t x = from; x < to && x < kHeadWidth; ++x) {
            px[4 * x] = r;
            px[4 * x + 1] = g;
            px[4 * x + 2] = b;
        }
    };
    fill(200, 1400, 230, 30, 40);                                                             // red band
    fill(1600, 2600, 20, 80, 160);                                                            // blue block
    fill(2800, 3200, 250, 200, 0);                                                            // yellow mark
    for (std::uint32_t x = 3400 + (line % 7) * 3; x < 4900; x += 37) fill(x, x + 9, 0, 0, 0); // text strokes
    return px;
}

// A photographic line: smooth gradients with noise, every pixel different.
std::vector<std::uint8_t> PhotoLine(std::uint32_t line) {
    std::mt19937 rng(line);
    std::vector<std::uint8_t> px(4 * kHeadWidth);
    for (std::uint32_t x = 0; x < kHeadWidth; ++x) {
        px[4 * x] = static_cast<std::uint8_t>((x / 20 + line * 2 + rng() % 24) & 255);
        px[4 * x + 1] = static_cast<std::uint8_t>((128 + x / 40 + rng() % 24) & 255);
        px[4 * x + 2] = static_cast<std::uint8_t>((255 - x / 25 + line + rng() % 24) & 255);
        px[4 * x + 3] = 0;
    }
    return px;
}

// The standard colour job: four planes, matching through the 3-D table,
// the colour block's other defaults.
Mcc4Params ColourJob(std::int32_t halftone, std::int32_t processFlags) {
    Mcc4Params p;
    std::memset(&p, 0, sizeof p);
    p.colour.planeCount = kMcc4PlanesColour;
    p.colour.matchingMode = kMcc4MatchingTable3D;
    p.colour.matchingTable = 2;
    p.colour.gammaSelect = 2;
    p.colour.halftoneMethod = halftone;
    p.colour.mediaCode = 1;
    p.colour.toneSelect = 255;
    p.colour.processFlags = processFlags;
    p.lineWidth = kHeadWidth;
    p.inputFormat = kMcc4InputRgb;
    return p;
}

struct Lines {
    Content content;
    std::vector<std::vector<std::uint8_t>> label, photo;
    explicit Lines(Content c) : content(c) {
        for (std::uint32_t i = 0; i < kDistinctLines; ++i) {
            label.push_back(LabelLine(i));
            photo.push_back(PhotoLine(i));
        }
    }
    const std::uint8_t* For(std::uint32_t line) const {
        const bool isPhoto = content == kPhoto || (content == kLabelPage && line >= kPageLines * 2 / 3);
        return (isPhoto ? photo : label)[line % kDistinctLines].data();
    }
};

void Run(benchmark::State& state, std::uint32_t linesPerIteration) {
    const auto halftone = static_cast<std::int32_t>(state.range(0));
    const auto content = static_cast<Content>(state.range(1));
    const auto processFlags = static_cast<std::int32_t>(state.range(2));
    const Lines lines(content);
    Mcc4Params p = ColourJob(halftone, processFlags);
    Mcc4Context* ctx = MCC4Init(&p);
    if (!ctx) {
        state.SkipWithError("MCC4Init failed");
        return;
    }
    std::vector<std::uint8_t> out(4 * cc::PlaneBytes(kHeadWidth));
    std::uint32_t line = 0;
    for (auto _ : state) {
        for (std::uint32_t n = 0; n < linesPerIteration; ++n, ++line) {
            if (line == kPageLines) {
                line = 0;
                ctx = MCC4Reset(ctx, &p);
            }
            p.lineIndex = line;
            std::memset(out.data(), 0, out.size());
            if (!MCC4Execution(ctx, lines.For(line), out.data())) {
                state.SkipWithError("MCC4Execution failed");
                break;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    MCC4Close(ctx);
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()) * linesPerIteration, benchmark::Counter::kIsRate);
    static constexpr const char* kNames[] = {"label", "photo", "label page"};
    state.SetLabel(std::string(kNames[content]) +
                   (processFlags & kMcc4ProcessQuantiseNodes ? ", node quantisation" : ", interpolation"));
}

void BM_Line(benchmark::State& state) { Run(state, 1); }

// One page per iteration, from a fresh context.
void BM_Page(benchmark::State& state) { Run(state, kPageLines); }

void LineArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"halftone", "content", "process"});
    for (int content : {kLabel, kPhoto}) {
        for (int halftone : {1, 2, 3}) {
            for (int process : {1, 0}) b->Args({halftone, content, process});
        }
    }
}

void PageArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"halftone", "content", "process"});
    for (int halftone : {1, 2, 3}) b->Args({halftone, kLabelPage, 1});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Line)->Apply(LineArgs);
BENCHMARK(BM_Page)->Apply(PageArgs);
