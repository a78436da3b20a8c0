// Pasting one picture into another: an 8-bit or 24-bit bitmap copied into a
// 24-bit bitmap at x, y, without transparency.
#pragma once

#include <cstdint>

#include "platform/dib.h"

namespace ktr {

// Status -4 when the source does not fit at x, y; -5 for a source of
// another depth (or a target that is not 24-bit). The target is left as it
// was on failure.
bool PasteBitmap(const port::Dib& source, port::Dib& target, std::int32_t x, std::int32_t y, std::int32_t* status);

} // namespace ktr
