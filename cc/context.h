// The engine context behind an MCC4 handle: the caller's record, the plan of
// stages chosen once at MCC4Init, the tables and curves, and every buffer a
// line needs, sized at MCC4Init.
#pragma once

#include <cstdint>
#include <string>

#include "cc/adjustment_curves.h"
#include "cc/black_generation.h"
#include "cc/buffer.h"
#include "cc/dump.h"
#include "cc/duty.h"
#include "cc/error_diffusion.h"
#include "cc/mcc4.h"
#include "cc/sharpen.h"
#include "cc/substitution.h"

namespace ktr {

namespace cc {

// Planar RGB working line from the caller's input layout.
using UnpackFn = void (*)(const std::uint8_t* in, std::uint8_t* rgb, std::uint32_t width);
// CMYK input straight into the ink working line.
using CmykInputFn = void (*)(Mcc4Context& ctx, const std::uint8_t* in);
// RGB working line -> ink working line, duty planes, plane mask.
using SeparationFn = void (*)(Mcc4Context& ctx);
// Ink working line -> output planes.
using HalftoneFn = void (*)(Mcc4Context& ctx, std::uint8_t* out);

enum class Matching {
    None,
    Interpolate,   // tetrahedral interpolation
    QuantiseNodes, // error-diffused to the nodes, then looked up
};

// Per-line values reread from the record at the start of each line.
struct LineState {
    std::uint32_t index = 0;
    PlaneDuties duties{};
};

// Results of the colour separation by input colour: a direct-mapped cache
// that extends the reuse of the previous pixel's result to colours seen
// earlier (matching to the nodes leaves at most 4096 colours).
inline constexpr int kSeparationCacheBits = 14;
inline constexpr std::size_t kSeparationCacheSize = std::size_t(1) << kSeparationCacheBits;

// Lines that exceed this are refused at MCC4Init: buffers stay reasonable
// whatever the record says (the head has 5124 columns).
inline constexpr std::uint32_t kMaxLineWidth = 65536;
// Buffer width used when the record gives a line width of 0.
inline constexpr std::uint32_t kDefaultBufferWidth = 10240;

} // namespace cc

struct Mcc4Context {
    Mcc4Params* params = nullptr;

    // Layout and plan, fixed at MCC4Init.
    std::uint32_t width = 0;
    int planes = 0;
    std::uint32_t deviceFlags = 0;
    cc::UnpackFn unpack = nullptr;       // null for CMYK input
    cc::CmykInputFn cmykInput = nullptr; // null for RGB input
    bool vivid = false;
    bool grayTone = false;
    int sharpness = 0; // 0: no sharpening
    cc::Matching matching = cc::Matching::None;
    bool substituteInMatching = false;
    bool substituteInSeparation = false;
    bool eightBitOutput = false;
    cc::SeparationFn separate = nullptr;
    bool separationWritesEveryDuty = false; // else the duty line is cleared before each line
    cc::HalftoneFn halftone = nullptr;

    // Tables (read-only, shared).
    const std::uint8_t* gamma = nullptr;
    const std::uint8_t* lut = nullptr;
    const std::uint8_t* ucabg = nullptr; // four curves
    const std::uint8_t* trc = nullptr;   // six curves
    const std::uint8_t* dither = nullptr;

    // Curves of this job.
    cc::Curve balance[4];        // cyan, magenta, yellow, black
    cc::Curve inkCurve[4];       // balance then density, for cyan, magenta, yellow and gray
    cc::Curve contrast;          // identity when contrast is 0
    bool identityCurves = false; // contrast and the four ink curves all the identity
    cc::Curve grayCurve;         // one-plane output by luminance
    cc::ChromaticQuotients chromatic;
    std::int8_t tone[3] = {0, 0, 0};

    // Buffers.
    cc::Buffer<std::uint8_t> rgb;          // 3 planes
    cc::Buffer<std::uint8_t> ink;          // 4 planes (planeCount used)
    cc::Buffer<std::uint8_t> duty;         // 4 planes
    cc::Buffer<std::uint8_t> sharpenStore; // 3 lines of 3 planes
    cc::SharpenLines sharpenLines;
    cc::ErrorTables errorTables;
    cc::Buffer<std::int32_t> halftoneRows; // planeCount rows
    cc::Buffer<std::int32_t> nodeRows;     // 3 rows
    cc::ReceiptColours receiptColours;
    // Low half: 0 empty, else R | G << 8 | B << 16 | 1 << 24; high half:
    // C | M << 8 | Y << 16 | K << 24.
    cc::Buffer<std::uint64_t> separationCache;
    // The chromatic pixels of a line queued for the row form of black
    // generation: c, m, y, k rows of width entries (the whole line when it
    // is separated whole, then followed by a row of neutral flags); then
    // the cache key of each queued colour, and the first column, the column
    // after the end and the queue slot of each run of pixels waiting for one
    // (width entries each).
    cc::Buffer<std::int32_t> chromaticRows;
    cc::Buffer<std::uint32_t> chromaticIndex;
    // Lines the automatic separation still computes whole, without the
    // cache, after a line where most colours were new.
    std::uint32_t wholeRowLines = 0;

    // Line state.
    cc::LineState line;
    std::uint32_t planeMask = 0;
    std::uint32_t lastLine[4] = {0, 0, 0, 0};

    // Diagnostics.
    std::string diagnosticRoot;
    cc::BitmapLog inputLog, matchedLog, resultLog;

    std::uint8_t* InkPlane(int plane) { return ink.data() + plane * std::size_t(width); }
    std::uint8_t* DutyPlane(int plane) { return duty.data() + plane * std::size_t(width); }
    std::int32_t* HalftoneRow(int plane) {
        return halftoneRows.data() + plane * std::size_t(cc::ErrorRowLength(width));
    }
    cc::ChromaticPixels ChromaticQueue() {
        std::int32_t* row = chromaticRows.data();
        return {row, row + width, row + 2 * std::size_t(width), row + 3 * std::size_t(width)};
    }
    std::int32_t* NeutralRow() { return chromaticRows.data() + 4 * std::size_t(width); }
    std::int32_t* NodeRow(int plane) { return nodeRows.data() + plane * std::size_t(cc::ErrorRowLength(width)); }
};

} // namespace ktr
