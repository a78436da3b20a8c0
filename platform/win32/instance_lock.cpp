// Instance locks on Windows: a named mutex with the user's own default
// security (no null access list), so only the user's processes open it.
#include "platform/win32/windows_api.h" // first: see there

#include "platform/instance_lock.h"

#include <string>

#include "platform/win32/wide.h"

namespace ktr::port {

using namespace win32;

InstanceLock AcquireInstanceLock(std::u16string_view name) {
    const std::u16string n(name);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, W(n));
    if (!mutex) {
        Fail("cannot create the instance mutex");
        return nullptr;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        Fail("another process runs under this name");
        return nullptr;
    }
    return mutex;
}

void ReleaseInstanceLock(InstanceLock lock) {
    if (lock) ::CloseHandle(static_cast<HANDLE>(lock));
}

} // namespace ktr::port
