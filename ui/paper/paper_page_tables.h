// The paper page's caption and help-text tables.
#pragma once

#include <span>

#include "ui/core/page_services.h"

namespace ktr {

std::span<const ControlText> PaperPageCaptions();
std::span<const ControlText> PaperPageHelpTexts();

} // namespace ktr
