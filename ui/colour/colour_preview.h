// The colour preview of the colour page and the colour adjustment dialog:
// the sample picture of the resource library run through the colour
// engine's preview with the device mode's colour settings.
#pragma once

#include <optional>

#include "platform/canvas.h"
#include "platform/dib.h"
#include "platform/library.h"
#include "ui/core/records.h"

namespace ktr {

// The picture the preview shows for `dm`: bitmap 395 as it is for black
// only in monochrome, else the sample picture through MCC4Preview of the
// loaded colour engine. Nothing when a library or the picture is missing
// or the engine refuses.
std::optional<port::Dib> RenderColourPreview(port::LibraryHandle resources, port::LibraryHandle engine,
                                             const DevMode& dm);

// The preview stretched over the whole canvas; nothing drawn when there is
// no preview.
void DrawColourPreview(port::Canvas& canvas, port::LibraryHandle resources, port::LibraryHandle engine,
                       const DevMode& dm);

// True when the preview shows the unprocessed black-only picture.
bool PreviewIsBlackOnly(const DevMode& dm);

} // namespace ktr
