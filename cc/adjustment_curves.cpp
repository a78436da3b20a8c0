/*
 * Fills 256-entry byte tables from the adjustment settings, so that an adjustment becomes a lookup
 * by value. The builders share no state and need no order of calls. Integer curves are clamped
 * directly, while the floating-point ones go through ClampToByte.
 */
#include "cc/adjustment_curves.h"

#include <algorithm>
#include <cmath>

namespace ktr::cc {

namespace {

constexpr int kPreviewBalanceLimit = 50;

// Curves may come out of range for adjustments beyond the dialog's limits
// (a density over 100 gives infinite powers); they are clamped, never
// converted out of range.
std::uint8_t ClampToByte(double v) {
    if (!(v > 0.0)) // also NaN
        return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(v); // truncation
}

} // namespace

void BuildIdentityCurve(Curve& out) {
    for (int i = 0; i < 256; ++i) out[i] = static_cast<std::uint8_t>(i);
}

void BuildBalanceCurve(int balance, Curve& out) {
    // Widened before the addition, so that an extreme balance cannot overflow. Balance 20 gives
    // factor 120: entry 200 becomes 240, and entry 220 (264) saturates at 255.
    const long long factor = static_cast<long long>(balance) + 100;
    for (int i = 0; i < 256; ++i) {
        const long long v = factor * i / 100;
        out[i] = static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255));
    }
}

void BuildDensityCurve(int density, Curve& out) {
    const double exponent = (100.0 - density) / 100.0;
    // Density 100 makes the exponent 0 and every entry 255, entry 0 included, because pow(0, 0) is
    // 1.
    for (int i = 0; i < 256; ++i) out[i] = ClampToByte(std::pow(i / 255.0, exponent) * 255.0);
}

void BuildContrastCurve(int contrast, Curve& out) {
    for (int v = 0; v < 256; ++v) out[v] = ClampToByte(v + (v - 127.5) * contrast / 100.0);
}

void BuildPreviewDensityCurve(int density, Curve& out) {
    const double exponent = (100.0 - density) / 100.0;
    for (int v = 0; v < 256; ++v) out[v] = ClampToByte(255.0 - std::pow((255 - v) / 255.0, exponent) * 255.0);
}

// Sum 50 takes v = 100 to 100 - 77 = 23.
void BuildPreviewBalanceCurve(int balanceSum, Curve& out) {
    for (int v = 0; v < 256; ++v)
        out[v] = static_cast<std::uint8_t>(std::clamp(v - balanceSum * (255 - v) / 100, 0, 255));
}

int PreviewBalanceSum(int colourBalance, int blackBalance) {
    const long long sum = static_cast<long long>(colourBalance) + blackBalance;
    return static_cast<int>(std::clamp<long long>(sum, -kPreviewBalanceLimit, kPreviewBalanceLimit));
}

} // namespace ktr::cc
