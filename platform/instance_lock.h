// One running copy of a program per name ("Global\NAME"): a named mutex on
// Windows, made with the user's own default security; on this machine a
// locked file "lk-" and the name's hash in the per-user private folder
// ktr-locks (beside the mailslots, see platform/posix/runtime_socket.h).
// The lock is held until it is released or the process ends.
#pragma once

#include <string_view>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

inline constexpr char16_t kInstanceLockPrefix[] = u"Global\\";

using InstanceLock = void*;

// Null when another process holds the name (or it cannot be made; the
// failure text says which).
KTR_PORT_API InstanceLock AcquireInstanceLock(std::u16string_view name);
KTR_PORT_API void ReleaseInstanceLock(InstanceLock lock);

} // namespace ktr::port
