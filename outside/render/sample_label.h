// A made-up colourful label of any size, drawn from simple shapes: a
// heading bar, a logo, lines of text-like blocks, colour swatches and a
// barcode-like pattern. The repository's sample image and the benchmark's
// page come from it.
#pragma once

#include <cstdint>

#include "platform/image_codec.h"

namespace ktr::render {

// An RGB image `width` × `height` (each at least 64).
port::Image DrawSampleLabel(std::uint32_t width, std::uint32_t height);

} // namespace ktr::render
