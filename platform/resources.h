// Pictures of the resource library (ZRT45RD): bitmaps, icons and raw data
// by number. On Windows they are the library's own resources; on this
// machine the library carries the same files in a table it exports.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/dialog.h" // IconHandle
#include "platform/dib.h"
#include "platform/library.h"

namespace ktr::port {

KTR_PORT_API std::optional<Dib> LoadBitmapResource(LibraryHandle library, std::uint32_t id);
// A resource of a named type ("BIN" ...).
KTR_PORT_API std::optional<std::vector<std::uint8_t>> LoadDataResource(LibraryHandle library, const char* type,
                                                                       std::uint32_t id);
// An icon at `size`; a zero size loads it at its natural size. Null when
// the library has no such icon.
KTR_PORT_API IconHandle LoadIconResource(LibraryHandle library, std::uint32_t id, Size size);
// The size of the icon's colour bitmap.
KTR_PORT_API Size IconSize(IconHandle icon);
KTR_PORT_API void DestroyIcon(IconHandle icon);

} // namespace ktr::port
