#include "cc/ink_limit.h"

#include <algorithm>

#include "cc/vector_clones.h"

namespace ktr::cc {

// x * limit / max(total, limit) for inks of 0..255 (a total of at most 1020),
// in double: both operands are exact and far below 2^26, so the correctly
// rounded quotient never reaches the next integer and truncation gives the
// integer quotient. Beneath the limit the divisor is the limit itself and
// the quotient exactly x, which lets the loop run without a branch.
KTR_WIDE_VECTOR_CLONES(void, LimitTotalInkRow,
                       (std::int32_t* __restrict c, std::int32_t* __restrict m, std::int32_t* __restrict y,
                        std::int32_t* __restrict k, std::size_t count),
                       (c, m, y, k, count)) {
    for (std::size_t i = 0; i < count; ++i) {
        const double divisor = std::max(c[i] + m[i] + y[i] + k[i], kTotalInkLimit);
        c[i] = static_cast<std::int32_t>(double(c[i] * kTotalInkLimit) / divisor);
        m[i] = static_cast<std::int32_t>(double(m[i] * kTotalInkLimit) / divisor);
        y[i] = static_cast<std::int32_t>(double(y[i] * kTotalInkLimit) / divisor);
        k[i] = static_cast<std::int32_t>(double(k[i] * kTotalInkLimit) / divisor);
    }
}

} // namespace ktr::cc
