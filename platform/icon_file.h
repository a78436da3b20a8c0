// Icon files (".ico") of one 24-bit image, as the resource library's
// pictures are made.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/dib.h"

namespace ktr::port {

// The colour image of the icon's first entry (24 or 32 bits), as a 24-bit
// bitmap; nullopt for anything else.
std::optional<Dib> ParseIconImage(std::span<const std::uint8_t> file);
// An icon file of one 24-bit image with an empty (opaque) mask.
std::vector<std::uint8_t> EncodeIcon(const Dib& image);

} // namespace ktr::port
