// Channels 1 to 4 of a print job: start of document, start of page, one
// band, end of document.
#pragma once

#include <cstdint>

namespace ktr::gd {

struct CommandContext;

std::int32_t StartDocument(CommandContext& context, std::intptr_t a, std::intptr_t b);
std::int32_t StartPage(CommandContext& context, std::intptr_t a, std::intptr_t b);
std::int32_t EncodeBand(CommandContext& context, std::intptr_t a, std::intptr_t b);
std::int32_t EndDocument(CommandContext& context, std::intptr_t a, std::intptr_t b);

// Plane count of the band planes for a colour block's plane count: 1, 4 or
// 6; any other value is treated as 4.
std::uint32_t BandPlanes(std::int32_t planeCount);
// False for the counts a rendering driver sizes fewer or more planes for
// than the band would read (2, 3 and 5): the page start refuses them.
bool BandPlaneCountAccepted(std::int32_t planeCount);

} // namespace ktr::gd
