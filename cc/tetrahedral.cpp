#include "cc/tetrahedral.h"

#include "cc/pixel_runs.h"
#include "cc/tables.h"

namespace ktr::cc {

namespace {

// Byte offsets of a node step along each axis (red, green, blue).
constexpr int kStepR = 3;
constexpr int kStepG = 3 * kLutNodes;
constexpr int kStepB = 3 * kLutNodes * kLutNodes;

struct Axis {
    int index;    // node index * step
    int fraction; // 0..16
    int step;     // to the next node; 0 when the fraction is 0, so that the
                  // top node is never passed (its weight is 0 then anyway)
};

Axis AxisOf(std::uint8_t v, int step) {
    const int fraction = v % kLutNodeStep;
    return {(v / kLutNodeStep) * step, fraction, fraction ? step : 0};
}

// The tetrahedron that holds a point is given by the order of its three
// fractions: from N(0,0,0) the path steps along the axis of the largest
// fraction, then of the middle one, to N(1,1,1); the weights are 17 - f1,
// f1 - f2, f2 - f3 and f3 for the sorted fractions f1 >= f2 >= f3. Where
// fractions are equal the vertex between them has weight 0, so either order
// gives the same sum. The order is looked up from three comparisons instead
// of branching on them.
struct Order {
    std::uint8_t first, second, third; // axes 0 red, 1 green, 2 blue
};

// Index: (fr > fg) << 2 | (fg > fb) << 1 | (fr > fb). Codes 1 and 6 are
// contradictions and cannot occur.
constexpr Order kOrders[8] = {
    {2, 1, 0}, // b >= g >= r
    {0, 1, 2}, // -
    {1, 2, 0}, // g > b >= r
    {1, 0, 2}, // g >= r > b
    {2, 0, 1}, // b >= r > g
    {0, 2, 1}, // r > b >= g
    {0, 1, 2}, // -
    {0, 1, 2}, // r > g > b
};

} // namespace

void InterpolatePixel(const std::uint8_t* lut, const std::uint8_t* gamma, std::uint8_t r, std::uint8_t g,
                      std::uint8_t b, std::uint8_t out[3]) {
    const Axis axes[3] = {AxisOf(r, kStepR), AxisOf(g, kStepG), AxisOf(b, kStepB)};
    const int fr = axes[0].fraction, fg = axes[1].fraction, fb = axes[2].fraction;
    const Order& o = kOrders[(fr > fg) << 2 | (fg > fb) << 1 | (fr > fb)];
    const Axis& a1 = axes[o.first];
    const Axis& a2 = axes[o.second];
    const Axis& a3 = axes[o.third];
    const std::uint8_t* n000 = lut + axes[0].index + axes[1].index + axes[2].index;
    const std::uint8_t* v1 = n000 + a1.step;
    const std::uint8_t* v2 = v1 + a2.step;
    const std::uint8_t* n111 = v2 + a3.step;
    const int w0 = kLutNodeStep - a1.fraction;
    const int w1 = a1.fraction - a2.fraction;
    const int w2 = a2.fraction - a3.fraction;
    const int w3 = a3.fraction;
    for (int c = 0; c < 3; ++c) out[c] = gamma[(n000[c] * w0 + v1[c] * w1 + v2[c] * w2 + n111[c] * w3) / kLutNodeStep];
}

void InterpolateLine(std::uint8_t* rgb, std::uint32_t width, const std::uint8_t* lut, const std::uint8_t* gamma) {
    // White passes unchanged, without GAMMA.
    MapColouredPixels(rgb, width, [lut, gamma](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t* out) {
        InterpolatePixel(lut, gamma, r, g, b, out);
    });
}

void LookUpNodesLine(std::uint8_t* rgb, std::uint32_t width, const std::uint8_t* lut, const std::uint8_t* gamma) {
    MapColouredPixels(rgb, width, [lut, gamma](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t* out) {
        const std::uint8_t* node =
            lut + (r / kLutNodeStep) * kStepR + (g / kLutNodeStep) * kStepG + (b / kLutNodeStep) * kStepB;
        for (int c = 0; c < 3; ++c) out[c] = gamma[node[c]];
    });
}

} // namespace ktr::cc
