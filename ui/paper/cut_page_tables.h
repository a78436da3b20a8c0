// The cut page's caption and help-text tables.
#pragma once

#include <span>

#include "ui/core/page_services.h"

namespace ktr {

std::span<const ControlText> CutPageCaptions();
std::span<const ControlText> CutPageHelpTexts();

} // namespace ktr
