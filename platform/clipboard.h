// Text on the clipboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

KTR_PORT_API bool SetClipboardText(std::u16string_view text);
KTR_PORT_API std::optional<std::u16string> ClipboardText();

} // namespace ktr::port
