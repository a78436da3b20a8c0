// MCC4Execution as a whole: argument checks, input layouts, what is written
// to the output, page state across MCC4Reset, and every method on
// photographic content.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cc/bit_packing.h"
#include "cc/tests/engine_fixture.h"

namespace ktr::cc {
namespace {

using test::DefaultParams;
using test::Open;

// Drives MCC4Execution from opening a context to the packed output, one line per call, with
// synthetic photographic lines as input. Photo builds a line that depends only on width and seed,
// and RunPage feeds a whole page of them, using the line number as seed, so two pages can be
// compared byte for byte. The settings record stays linked to the context: tests change lineIndex
// in it before a call and the engine picks that up. Output buffers are cleared by the tests,
// because the engine leaves the bytes of planes without ink alone.
std::vector<std::uint8_t> Photo(std::uint32_t width, std::uint32_t seed) {
    // Smooth gradients with noise, so that runs are short and every
    // tetrahedron and black-generation branch is visited.
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> line(4 * width);
    for (std::uint32_t x = 0; x < width; ++x) {
        line[4 * x] = static_cast<std::uint8_t>((x * 3 + rng() % 16) & 255);
        line[4 * x + 1] = static_cast<std::uint8_t>((x * 5 / 2 + seed * 7 + rng() % 16) & 255);
        line[4 * x + 2] = static_cast<std::uint8_t>((255 - x + rng() % 32) & 255);
        line[4 * x + 3] = 0;
    }
    return line;
}

// p must be the record ctx was opened with, since the line number travels through it. The result
// holds the lines in order, each with its planes one after another.
std::vector<std::uint8_t> RunPage(Mcc4Params& p, Mcc4Context*& ctx, std::uint32_t lines) {
    const std::uint32_t planeBytes = PlaneBytes(p.lineWidth);
    std::vector<std::uint8_t> page;
    for (std::uint32_t line = 0; line < lines; ++line) {
        p.lineIndex = line;
        const auto in = Photo(p.lineWidth, line);
        // A fresh zeroed buffer for each line; dots are only added to it, so a reused one would
        // keep those of the line before.
        std::vector<std::uint8_t> out(std::size_t(p.colour.planeCount) * planeBytes, 0);
        EXPECT_EQ(MCC4Execution(ctx, in.data(), out.data()), 1);
        page.insert(page.end(), out.begin(), out.end());
    }
    return page;
}

TEST(Execution, RefusesMissingArguments) {
    Mcc4Params p = DefaultParams(8);
    auto ctx = Open(p);
    ASSERT_TRUE(ctx);
    // Eight pixels need 32 input bytes, and one output byte for each of the four planes.
    std::vector<std::uint8_t> in(32, 0), out(4, 0);
    EXPECT_EQ(MCC4Execution(nullptr, in.data(), out.data()), 0);
    EXPECT_EQ(MCC4Execution(ctx.get(), nullptr, out.data()), 0);
    EXPECT_EQ(MCC4Execution(ctx.get(), in.data(), nullptr), 0);
    // The refused calls leave the context usable.
    EXPECT_EQ(MCC4Execution(ctx.get(), in.data(), out.data()), 1);
}

// An unsupported sharpness does not stop Init: the context opens, and it is each line that returns
// 0.
TEST(Execution, UnknownSharpnessFailsEveryLine) {
    Mcc4Params p = DefaultParams(8);
    p.colour.sharpness = 4;
    auto ctx = Open(p);
    ASSERT_TRUE(ctx);
    std::vector<std::uint8_t> in(32, 0), out(4, 0);
    for (std::uint32_t line = 0; line < 3; ++line) {
        p.lineIndex = line;
        EXPECT_EQ(MCC4Execution(ctx.get(), in.data(), out.data()), 0);
    }
}

TEST(Execution, InputLayoutsGiveTheSameResult) {
    // Wide enough for the 64-pixel steps of the four-byte unpacking and a tail.
    constexpr std::uint32_t w = 157;
    const auto rgba = Photo(w, 3);
    std::vector<std::uint8_t> rgb3, planar(3 * w);
    for (std::uint32_t x = 0; x < w; ++x) {
        rgb3.insert(rgb3.end(), {rgba[4 * x], rgba[4 * x + 1], rgba[4 * x + 2]});
        for (int c = 0; c < 3; ++c) planar[c * w + x] = rgba[4 * x + c];
    }
    std::vector<std::uint8_t> expected;
    using Layout = std::pair<std::uint32_t, const std::vector<std::uint8_t>*>;
    // The four-byte layout runs first and its output becomes the expected one, so the other three
    // are measured against it. 157 pixels are two steps of 64 and a tail of 29.
    for (auto [format, line] : {Layout{kMcc4InputRgb, &rgba}, Layout{kMcc4InputRgb3, &rgb3},
                                Layout{kMcc4InputRgbPlanar, &planar}, Layout{kMcc4InputRgbPlanar3, &planar}}) {
        Mcc4Params p = DefaultParams(w);
        p.inputFormat = format;
        // Eight-bit output gives a byte per pixel and plane, so a difference of one level shows,
        // which dots could hide.
        p.deviceFlags = kMcc4DeviceEightBitOutput;
        auto ctx = Open(p);
        ASSERT_TRUE(ctx);
        std::vector<std::uint8_t> out(4 * w, 0);
        ASSERT_EQ(MCC4Execution(ctx.get(), line->data(), out.data()), 1);
        if (expected.empty()) expected = out;
        EXPECT_EQ(out, expected) << std::hex << format;
    }
}

TEST(Execution, OnlySetBitsOfInkedPlanesAreWritten) {
    // A magenta-free line (pure cyan) into an output that is not clear: the
    // planes without ink keep the caller's bytes.
    Mcc4Params p = DefaultParams(16);
    test::FullDuties(p);
    p.colour.halftoneMethod = kMcc4HalftoneErrorDiffusion;
    p.colour.processFlags = 0;
    auto ctx = Open(p);
    ASSERT_TRUE(ctx);
    const auto in = test::FlatLine(16, 0, 255, 255);
    std::vector<std::uint8_t> out(8, 0x24);
    ASSERT_EQ(MCC4Execution(ctx.get(), in.data(), out.data()), 1);
    // Two bytes per plane: cyan has a dot on all 16 pixels, while the other three planes keep the
    // 0x24 they were given.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xFF, 0xFF, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24}));
}

TEST(Execution, VividAndGrayToneAreForColourOutputOnly) {
    constexpr std::uint32_t w = 24;
    std::vector<std::uint8_t> outs[2];
    for (int vivid = 0; vivid < 2; ++vivid) {
        Mcc4Params p = DefaultParams(w);
        p.colour.planeCount = 1;
        p.colour.vivid = vivid;
        p.colour.monochrome = vivid;
        // The tone is set in both runs, so the runs differ only in the vivid and monochrome
        // switches, which must have no effect with one plane.
        p.colour.toneSelect = 2;
        p.deviceFlags = kMcc4DeviceEightBitOutput;
        auto ctx = Open(p);
        ASSERT_TRUE(ctx);
        const auto in = Photo(w, 9);
        outs[vivid].assign(w, 0);
        ASSERT_EQ(MCC4Execution(ctx.get(), in.data(), outs[vivid].data()), 1);
    }
    EXPECT_EQ(outs[0], outs[1]);
}

TEST(Execution, SharpeningDelaysTheLineByOne) {
    // The matched log holds the RGB line after sharpening (no matching here):
    // line 0, then line 0 sharpened, then line 1 sharpened.
    Mcc4Params p = DefaultParams(3);
    p.colour.sharpness = 1;
    p.deviceFlags = kMcc4DeviceLogMatched;
    auto ctx = Open(p);
    ASSERT_TRUE(ctx);
    const std::uint8_t lines[3][3] = {{100, 120, 100}, {40, 90, 60}, {70, 80, 90}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        p.lineIndex = i;
        const auto in = test::RgbLine({{lines[i][0], lines[i][0], lines[i][0]},
                                       {lines[i][1], lines[i][1], lines[i][1]},
                                       {lines[i][2], lines[i][2], lines[i][2]}});
        std::vector<std::uint8_t> out(4, 0);
        ASSERT_EQ(MCC4Execution(ctx.get(), in.data(), out.data()), 1);
    }
    ASSERT_EQ(ctx->matchedLog.rows(), 3u);
    const std::uint8_t want[3][3] = {{100, 120, 100}, {100, 81, 100}, {40, 102, 60}};
    for (int row = 0; row < 3; ++row) {
        const std::uint8_t* logged = ctx->matchedLog.data() + row * 12; // (3 * 3 + 3) & ~3
        // The pixels are gray, so one byte of the three is enough to check each.
        for (int x = 0; x < 3; ++x) EXPECT_EQ(logged[3 * x], want[row][x]) << "row " << row << " pixel " << x;
    }
}

// Sharpening holds lines back and error diffusion carries error from line to line. If either
// survived the reset, the second page would differ from the first although its input is the same.
TEST(Execution, ResetStartsThePageAfresh) {
    Mcc4Params p = DefaultParams(33);
    p.colour.matchingMode = 0;
    p.colour.matchingTable = 1;
    p.colour.sharpness = 2;
    // A raw pointer, because MCC4Reset returns the context to go on with and the result of
    // MCC4Close is checked.
    Mcc4Context* ctx = MCC4Init(&p);
    ASSERT_NE(ctx, nullptr);
    const auto first = RunPage(p, ctx, 12);
    ctx = MCC4Reset(ctx, &p);
    ASSERT_NE(ctx, nullptr);
    const auto second = RunPage(p, ctx, 12);
    EXPECT_EQ(first, second);
    EXPECT_EQ(MCC4Close(ctx), 1);
}

// Every method and matching path on photographic content, at odd widths
// (partial last bytes, both scan directions); the sanitizer build watches
// the buffers.
TEST(Execution, AllPathsOnPhotographicContent) {
    struct Path {
        std::int32_t planes, halftone, matchingMode, processFlags, substitutionOn, sharpness, vivid, monochrome;
        std::uint32_t flags;
    } paths[] = {
        {4, 1, 0, 0, 0, 0, 0, 0, 0},    {4, 2, 0, 1, 0, 0, 0, 0, 0},     {4, 3, 0, 1, 1, 0, 0, 0, 0},
        {4, 3, 6, 1, 1, 0, 0, 0, 0},    {4, 3, 0, 0, 0, 3, 1, 0, 0},     {4, 2, 0, 0, 0, 1, 0, 1, 0x2000},
        {4, 3, 6, 2, 0, 0, 0, 0, 0x20}, {4, 1, 6, 0, 0, 0, 0, 0, 0x100}, {1, 3, 6, 0, 0, 2, 0, 0, 0x11},
        {1, 1, 6, 0, 0, 0, 0, 0, 0},    {4, 3, 0, 1, 0, 0, 0, 0, 0x40},
    };
    const Mcc4ReceiptColour receipt[] = {{0x13, {10, 20, 30}, {50, 60, 70}, 1}};
    // 1 is the narrowest line, 7 stays below one byte, and 333 is 41 full bytes and 5 pixels.
    for (std::uint32_t width : {1u, 7u, 333u}) {
        for (const Path& path : paths) {
            Mcc4Params p = DefaultParams(width);
            p.colour.planeCount = path.planes;
            p.colour.halftoneMethod = path.halftone;
            p.colour.matchingMode = path.matchingMode;
            p.colour.matchingTable = 1;
            p.colour.processFlags = path.processFlags;
            p.colour.substitutionOn = path.substitutionOn;
            p.colour.sharpness = path.sharpness;
            p.colour.vivid = path.vivid;
            p.colour.monochrome = path.monochrome;
            p.colour.toneSelect = 3;
            p.deviceFlags = path.flags;
            p.substitutionCount = 1;
            p.substitutionTable = receipt;
            Mcc4Context* ctx = MCC4Init(&p);
            ASSERT_NE(ctx, nullptr) << width;
            const auto page = RunPage(p, ctx, 6);
            EXPECT_EQ(MCC4Close(ctx), 1);
            bool anyDot = false;
            for (auto b : page) anyDot |= b != 0;
            // A page must hold at least one dot, except at width 1, where six pixels may give
            // none, and on the path with flag 0x100.
            EXPECT_TRUE(anyDot || path.flags == 0x100 || width == 1)
                << "width " << width << " path " << (&path - paths);
        }
    }
}

} // namespace
} // namespace ktr::cc
