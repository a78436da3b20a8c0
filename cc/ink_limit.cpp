#include "cc/ink_limit.h"

#include <algorithm>

#include "cc/vector_clones.h"

namespace ktr::cc {

// x * limit / max(total, limit) for inks of 0..255 (a total of at most 1020)
// in single precision: both operands are exact, and where the quotient is
// not an integer it is at least 1 / 1020 below the next one, far more than
// the rounding of a quotient below 256 (2^-17), so truncation gives the
// integer quotient. Beneath the limit the divisor is the limit itself and
// the quotient exactly x, which lets the loop run without a branch.
KTR_WIDE_VECTOR_CLONES(void, LimitTotalInkRow,
                       (std::int32_t* __restrict c, std::int32_t* __restrict m, std::int32_t* __restrict y,
                        std::int32_t* __restrict k, std::size_t count),
                       (c, m, y, k, count)) {
    // Blocks of pixels none of which is over the limit are left as they
    // are (the quotient would be the ink itself).
    constexpr std::size_t kBlock = 64;
    for (std::size_t from = 0; from < count; from += kBlock) {
        const std::size_t end = std::min(count, from + kBlock);
        int most = 0;
        for (std::size_t i = from; i < end; ++i) most = std::max(most, c[i] + m[i] + y[i] + k[i]);
        if (most <= kTotalInkLimit) continue;
        for (std::size_t i = from; i < end; ++i) {
            const float divisor = static_cast<float>(std::max(c[i] + m[i] + y[i] + k[i], kTotalInkLimit));
            c[i] = static_cast<std::int32_t>(static_cast<float>(c[i] * kTotalInkLimit) / divisor);
            m[i] = static_cast<std::int32_t>(static_cast<float>(m[i] * kTotalInkLimit) / divisor);
            y[i] = static_cast<std::int32_t>(static_cast<float>(y[i] * kTotalInkLimit) / divisor);
            k[i] = static_cast<std::int32_t>(static_cast<float>(k[i] * kTotalInkLimit) / divisor);
        }
    }
}

} // namespace ktr::cc
