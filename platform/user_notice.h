// Notices to the person whose job is printing: a message to the job owner's
// session, or a message box. On Windows they are the real calls; on this
// machine a notice is one line on the standard error of the process that
// prints, and tests may take the notices instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

struct UserNotice {
    enum class Kind {
        SessionMessage, // to the job owner's desktop session, waiting for the reply
        MessageBox,
    };
    Kind kind = Kind::MessageBox;
    std::u16string title;
    std::u16string text;
    std::uint32_t style = 0; // message-box style bits
};

// Error icon, system-modal.
inline constexpr std::uint32_t kNoticeErrorSystemModal = 0x1010;

KTR_PORT_API void NotifyUser(const UserNotice& notice);

// Tests: every notice of this process goes to `hook` instead; an empty hook
// restores the standard behaviour.
KTR_PORT_API void SetNoticeHook(std::function<void(const UserNotice&)> hook);

} // namespace ktr::port
