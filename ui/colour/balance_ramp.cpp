/*
 * Fills the space between the two square arrow areas one pixel column at a time, each column's
 * colour mixed by Mix in proportion to its distance from the left.
 */
#include "ui/colour/balance_ramp.h"

namespace ktr {

namespace {
constexpr std::int32_t kWhite = 255;

std::uint8_t Mix(std::uint8_t ink, std::int32_t step, std::int32_t steps) {
    // step 0 is white, the last step the ink itself
    return static_cast<std::uint8_t>(kWhite + (ink - kWhite) * step / steps);
}
} // namespace

void PaintBalanceRamp(port::Canvas& canvas, port::Colour ink) {
    const port::Size extent = canvas.Extent();
    const std::int32_t arrow = extent.height;
    const std::int32_t track = extent.width - 2 * arrow;
    if (track <= 0 || extent.height <= 0) return;
    // A one-pixel track would make the divisor 0; with 1, Mix stays defined and that column comes
    // out white.
    const std::int32_t steps = track > 1 ? track - 1 : 1;
    for (std::int32_t x = 0; x < track; ++x) {
        const port::Colour c{Mix(ink.red, x, steps), Mix(ink.green, x, steps), Mix(ink.blue, x, steps)};
        canvas.FillRect({arrow + x, 0, arrow + x + 1, extent.height}, c);
    }
}

} // namespace ktr
