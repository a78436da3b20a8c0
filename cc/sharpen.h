// Sharpening with a 3 x 3 kernel: -1 on the eight neighbours, a centre
// weight and a divisor per strength. On the print path it has a one-line
// delay: each line returns the sharpened line before it.
#pragma once

#include <cstdint>

namespace ktr::cc {

struct SharpenKernel {
    int centre;
    int divisor;
};

// Kernel of sharpness 1, 2 or 3; false for any other value.
bool SharpenKernelFor(int sharpness, SharpenKernel& out);

// One filtered value from the 3 x 3 neighbourhood (rows above, middle,
// below; columns x - 1, x, x + 1 of each), clamped.
inline std::uint8_t SharpenValue(const SharpenKernel& k, int centre, int neighbourSum) {
    const int v = (k.centre * centre - neighbourSum) / k.divisor;
    return static_cast<std::uint8_t>(v <= 0 ? 0 : (v > 255 ? 255 : v));
}

// Filters one plane's interior pixels 1 .. width - 2 into `out`; pixels 0
// and width - 1 take the middle row's values. Rows are `width` bytes.
void SharpenRow(const SharpenKernel& k, const std::uint8_t* above, const std::uint8_t* middle,
                const std::uint8_t* below, std::uint8_t* out, std::uint32_t width);

// The delay line: three RGB line buffers (planar, 3 x width bytes each),
// rotated by pointer.
struct SharpenLines {
    std::uint8_t* above = nullptr;
    std::uint8_t* middle = nullptr;
    std::uint8_t* below = nullptr;
};

// Runs the stage on the RGB working line. Line 0 of a page primes the delay
// and passes unchanged; later lines are replaced by the sharpened previous
// line. False when the kernel or the buffers are missing.
bool SharpenLine(SharpenLines& lines, int sharpness, std::uint8_t* rgb, std::uint32_t width, std::uint32_t lineIndex);

} // namespace ktr::cc
