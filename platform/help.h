// Help: a topic of the driver's help file ("::/NAME.html").
#pragma once

#include <string_view>

#include "platform/dialog.h"

namespace ktr::port {

KTR_PORT_API bool ShowHelpTopic(Dialog* owner, std::u16string_view helpFile, std::u16string_view topic);

} // namespace ktr::port
