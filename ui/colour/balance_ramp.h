// The colour balance scroll bars of the colour adjustment dialog are
// painted as ramps from white to their ink's colour, so that the direction
// of "more ink" can be seen at a glance.
#pragma once

#include "platform/canvas.h"

namespace ktr {

// Paints the ramp across the track of a horizontal scroll bar that fills
// the canvas: the arrow buttons at both ends are squares of the bar's
// height and keep the face colour; the track runs from white at its left
// end to `ink` at its right end.
void PaintBalanceRamp(port::Canvas& canvas, port::Colour ink);

} // namespace ktr
