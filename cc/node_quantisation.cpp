#include "cc/node_quantisation.h"

#include "cc/tables.h"

namespace ktr::cc {

namespace {

// The nearest node level, half a node step (8.5) either side: the level
// boundaries (17j + 8.5) * 4096 are whole multiples of 2048, so the level
// follows from acc / 2048 by table.
constexpr int kHalfStepShift = 11;
constexpr int kHalfSteps = 2 * 255 + 2;

struct LevelTable {
    std::uint8_t level[kHalfSteps];
    constexpr LevelTable() : level() {
        for (int h = 0; h < kHalfSteps; ++h) {
            // h half steps: below 17 (8.5 steps) -> 0, from 493 (246.5) -> 255.
            level[h] = h < 17 ? 0 : (h >= 493 ? 255 : static_cast<std::uint8_t>(kLutNodeStep * ((h - 17) / 34 + 1)));
        }
    }
};
constexpr LevelTable kLevels;

inline std::int32_t NodeLevel(std::int32_t acc) {
    if (acc < 0) return 0;
    const std::int32_t h = acc >> kHalfStepShift;
    return h >= kHalfSteps ? 255 : kLevels.level[h];
}

// Per-plane state of the diffusion along one line.
struct NodeCarry {
    std::int32_t right = 0, p1 = 0, p2 = 0, f1 = 0, f2 = 0;
};

// The three planes are independent; running them side by side lets their
// serial error chains overlap.
template <int kStep>
void Quantise(std::uint8_t* const planes[3], std::int32_t* const rows[3], std::uint32_t width,
              const ErrorTables& tables) {
    if (width == 0) return;
    const std::int32_t* t4 = tables.t[4];
    const std::int32_t* t5 = tables.t[5];
    const std::int32_t* t6 = tables.t[6];
    const std::int32_t* t7 = tables.t[7];
    NodeCarry carry[3];
    std::uint32_t x = kStep > 0 ? 0 : width - 1;
    for (std::uint32_t n = 0; n < width; ++n, x += kStep) {
        for (int p = 0; p < 3; ++p) {
            NodeCarry& c = carry[p];
            std::int32_t* entry = rows[p] + kErrorRowGuard + x;
            const std::int32_t acc = std::int32_t(planes[p][x]) * kErrorUnit + *entry + c.right + c.f2;
            const std::int32_t level = NodeLevel(acc);
            planes[p][x] = static_cast<std::uint8_t>(level);
            const std::int32_t err = acc - level * kErrorUnit;
            const int i = (err >> 12) & 255;
            c.right = t4[i];
            entry[-2 * kStep] = c.p2 + t7[i];
            c.p2 = c.p1 + t6[i];
            c.p1 = t5[i];
            c.f2 = c.f1;
            c.f1 = err % kErrorUnit; // remainder with the sign of err
        }
    }
    // The last two pixels of the scan keep their pending sums.
    const std::uint32_t last = kStep > 0 ? width - 1 : 0;
    for (int p = 0; p < 3; ++p) {
        std::int32_t* entry = rows[p] + kErrorRowGuard + last;
        entry[0] = carry[p].p1;
        entry[-kStep] = carry[p].p2;
    }
}

} // namespace

void QuantiseToNodes(std::uint8_t* const planes[3], std::int32_t* const rows[3], std::uint32_t width, bool leftToRight,
                     const ErrorTables& tables) {
    if (leftToRight)
        Quantise<1>(planes, rows, width, tables);
    else
        Quantise<-1>(planes, rows, width, tables);
}

} // namespace ktr::cc
