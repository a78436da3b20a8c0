// A page as it will look on the label: the printed dots with their dot gain.
//
// The printer lays far fewer dots than there are cells: the duty tables
// ask for about 46 % of the cells in a solid black area at the factory
// setting, because a drop of ink spreads well past its cell on the label.
// This view draws each dot as a round dot kDotGainRadius dot pitches in
// radius, centred on its cell, and gives each pixel (one per cell) the ink
// cover of its area, sampled at 4 × 4 points; overlapping inks multiply as
// filters (subtractive mixing) in the colours of ColourOfDot. At that
// radius the factory duty covers a solid area fully, and a lone dot shows
// as a small soft spot. The exact dot map stays available (RenderPreview).
#pragma once

#include <string>

#include "gd/stream/page_planes.h"
#include "platform/image_codec.h"

namespace ktr::stream {

// In dot pitches: a printed dot 2.4 cells across.
inline constexpr double kDotGainRadius = 1.2;

// Same size and limits as RenderPreview.
bool RenderLabelPreview(const PageBitmaps& page, port::Image& out, std::string& error);

} // namespace ktr::stream
