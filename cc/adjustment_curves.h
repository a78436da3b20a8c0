// The per-value curves built from the user's colour adjustments: balance,
// density and contrast for the separation, and their preview forms.
#pragma once

#include <cstdint>

namespace ktr::cc {

using Curve = std::uint8_t[256];

// Entry i = min(255, (balance + 100) * i / 100), never below 0.
void BuildBalanceCurve(int balance, Curve& out);
// Entry i = truncate(pow(i / 255, (100 - density) / 100) * 255).
void BuildDensityCurve(int density, Curve& out);
// Entry v = truncate(clamp(v + (v - 127.5) * contrast / 100)).
void BuildContrastCurve(int contrast, Curve& out);
void BuildIdentityCurve(Curve& out);

// Preview forms, on light values: density works on 255 - v, balance lowers
// v by sum% of the distance to white.
void BuildPreviewDensityCurve(int density, Curve& out);
void BuildPreviewBalanceCurve(int balanceSum, Curve& out);

// Balance sums of the preview: clamp(colour + black) to -50..50.
int PreviewBalanceSum(int colourBalance, int blackBalance);

} // namespace ktr::cc
