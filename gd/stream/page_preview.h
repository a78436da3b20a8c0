// A page's planes as a picture of the printed dots: one pixel per dot, the
// ink combination of each dot in a fixed colour.
#pragma once

#include <cstdint>
#include <string>

#include "gd/stream/page_planes.h"
#include "platform/image_codec.h"

namespace ktr::stream {

struct DotColour {
    std::uint8_t red, green, blue;
};

// The colour of a dot by the inks laid on it: black wins; otherwise the
// cyan, magenta and yellow combination, light cyan and light magenta
// counting as their full inks when mixed with another ink.
DotColour ColourOfDot(bool cyan, bool magenta, bool yellow, bool black, bool lightCyan, bool lightMagenta);

// An RGB picture `page.width` wide and as high as the page's printed length;
// lines past the planes stay white, lines past the printed length are cut.
// False with `error` when the page is empty or too large for a picture.
bool RenderPreview(const PageBitmaps& page, port::Image& out, std::string& error);

} // namespace ktr::stream
