// Text on the clipboard.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

KTR_PORT_API bool SetClipboardText(std::u16string_view text);
KTR_PORT_API std::optional<std::u16string> ClipboardText();

// Puts plain text on the clipboard on behalf of `owner` without making it
// yet: `render` makes it when a program first asks for it, or when the
// owner closes while the text is still offered. `render` must stay valid
// until the owner closes. (Where the clipboard cannot wait, the text is
// made at once.)
KTR_PORT_API bool OfferClipboardText(Dialog& owner, const std::function<std::u16string()>& render);

} // namespace ktr::port
