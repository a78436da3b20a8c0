// Posting on this machine: the window handle is the headless host's queue.
#include "platform/posted_message.h"

namespace ktr::port {

bool PostWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::span<const std::uint8_t> data) {
    if (!window) return false;
    static_cast<PostedMessageQueue*>(window)->Post({message, wParam, {data.begin(), data.end()}});
    return true;
}

} // namespace ktr::port
