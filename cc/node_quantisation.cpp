#include "cc/node_quantisation.h"

#include "cc/tables.h"

namespace ktr::cc {

namespace {

// Level boundaries in 1/4096: the nearest node level, half a step (8.5)
// around each.
constexpr std::int32_t kLowestLevelEnd = 34816;   // 8.5 * 4096
constexpr std::int32_t kHighestLevelStart = 1009664; // 246.5 * 4096
constexpr std::int32_t kLevelSpan = kLutNodeStep * kErrorUnit;

template <int kStep>
void Quantise(std::uint8_t* plane, std::int32_t* row, std::uint32_t width, const ErrorTables& tables)
{
    const std::int32_t* t4 = tables.t[4];
    const std::int32_t* t5 = tables.t[5];
    const std::int32_t* t6 = tables.t[6];
    const std::int32_t* t7 = tables.t[7];
    if (width == 0)
        return;
    std::int32_t right = 0, p1 = 0, p2 = 0, f1 = 0, f2 = 0;
    std::uint32_t x = kStep > 0 ? 0 : width - 1;
    std::int32_t* entry = row + kErrorRowGuard + x;
    for (std::uint32_t n = 0; n < width; ++n, x += kStep, entry += kStep) {
        const std::int32_t acc = std::int32_t(plane[x]) * kErrorUnit + *entry + right + f2;
        std::int32_t level;
        if (acc < kLowestLevelEnd)
            level = 0;
        else if (acc >= kHighestLevelStart)
            level = 255;
        else
            level = kLutNodeStep * ((acc - kLowestLevelEnd) / kLevelSpan + 1);
        plane[x] = static_cast<std::uint8_t>(level);
        const std::int32_t err = acc - level * kErrorUnit;
        const int i = (err >> 12) & 255;
        right = t4[i];
        entry[-2 * kStep] = p2 + t7[i];
        p2 = p1 + t6[i];
        p1 = t5[i];
        f2 = f1;
        f1 = err % kErrorUnit; // remainder with the sign of err
    }
    // The last two pixels of the scan keep their pending sums.
    entry -= kStep;
    entry[0] = p1;
    entry[-kStep] = p2;
}

} // namespace

void QuantisePlaneToNodes(std::uint8_t* plane, std::int32_t* row, std::uint32_t width, bool leftToRight,
                          const ErrorTables& tables)
{
    if (leftToRight)
        Quantise<1>(plane, row, width, tables);
    else
        Quantise<-1>(plane, row, width, tables);
}

} // namespace ktr::cc
