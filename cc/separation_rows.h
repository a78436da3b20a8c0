// The steps of the colour separation in row form: for a line separated
// whole (every pixel computed, no cache) gray removal and tone curves, and
// for every line the inks written out with their duties and plane mask.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "cc/black_generation.h"

namespace ktr::cc {

// The curves gray removal runs through: contrast, then the ink curves of
// cyan, magenta, yellow and gray.
struct GrayRemovalCurves {
    const std::uint8_t* contrast;
    const std::uint8_t* ink[4];
    // Every curve is the identity (as IdentityCurves tells, once per job),
    // so that RemoveGrayRow takes plain arithmetic.
    bool identity = false;
};

bool IdentityCurves(const GrayRemovalCurves& curves);

// Contrast, then the gray component taken out of the three colours and
// everything through the ink curves: c1, m1, y1 and the gray as c, m, y, k.
// `neutral` tells whether the automatic rule takes the simple branch.
inline Inks RemoveGray(const GrayRemovalCurves& curves, std::uint8_t r, std::uint8_t g, std::uint8_t b, bool& neutral) {
    r = curves.contrast[r];
    g = curves.contrast[g];
    b = curves.contrast[b];
    int c1 = 255 - r, m1 = 255 - g, y1 = 255 - b;
    const int gray = std::min(c1, std::min(m1, y1));
    c1 = curves.ink[0][c1 - gray];
    m1 = curves.ink[1][m1 - gray];
    y1 = curves.ink[2][y1 - gray];
    neutral = ((r == g) & (g == b)) | ((c1 == m1) & (m1 == y1));
    return {c1, m1, y1, curves.ink[3][gray]};
}

// RemoveGray for every pixel of a planar RGB line of `width` pixels: the
// results into the rows of `out`, and 1 into `neutral` where the simple
// rule applies (0 elsewhere).
void RemoveGrayRow(const GrayRemovalCurves& curves, const std::uint8_t* rgb, std::uint32_t width,
                   const ChromaticPixels& out, std::int32_t* neutral);

// The output tone curves (six 256-entry curves, the first four for cyan,
// magenta, yellow and black) over `count` pixels, in place.
void ToneCurvesRow(const std::uint8_t* trc, const ChromaticPixels& pixels, std::size_t count);

// Where a separated line goes: the four ink planes and four duty planes
// (`width` bytes each), and the duty groups.
struct SeparatedLine {
    std::uint8_t* ink[4];
    std::uint8_t* duty; // four planes
    const std::uint8_t* single;
    const std::uint8_t* mixed;
};

// Writes a line computed whole: white pixels (all 255 in `rgb`) get no ink
// and keep their duty, black ones (all 0) only `black` ink, every other
// pixel the inks of `inks`. Each inked pixel gets the duty group for its
// number of inks; with `keepFixedDuty`, a non-black pixel only where it has
// no duty yet. Returns the mask of planes that got ink.
std::uint32_t WriteSeparatedRow(const std::uint8_t* rgb, std::uint32_t width, const ChromaticPixels& inks,
                                std::uint8_t black, bool keepFixedDuty, const SeparatedLine& out);

// The same for a line whose colour pixels (neither white nor black) have
// their inks in the ink planes of `out` already, whatever the others hold.
std::uint32_t FinishSeparatedRow(const std::uint8_t* rgb, std::uint32_t width, std::uint8_t black, bool keepFixedDuty,
                                 const SeparatedLine& out);

// The first pixel at or after x of a planar RGB line that is not (r, g, b)
// (width if none), found a word at a time.
std::uint32_t SameRunEnd(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t x, std::uint8_t r, std::uint8_t g,
                         std::uint8_t b);

} // namespace ktr::cc
