// Notices to the person whose job is printing, on Windows: a message to the
// job owner's session through the terminal services, or a message box.
#include "platform/win32/windows_api.h" // first: see there

#include "platform/user_notice.h"

#include <mutex>

#include "platform/win32/wide.h"

namespace ktr::port {

using namespace win32;

namespace {

std::mutex hookMutex;
std::function<void(const UserNotice&)>& Hook() {
    static std::function<void(const UserNotice&)> hook;
    return hook;
}

using SendMessageFn = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, DWORD, LPWSTR, DWORD, DWORD, DWORD, DWORD*, BOOL);

// WTSSendMessageW, looked up when first needed so that the library loads
// where the terminal services are absent.
SendMessageFn SessionMessage() {
    static SendMessageFn function = [] {
        HMODULE wtsapi = ::LoadLibraryW(L"wtsapi32.dll");
        return wtsapi ? reinterpret_cast<SendMessageFn>(
                            reinterpret_cast<void*>(::GetProcAddress(wtsapi, "WTSSendMessageW")))
                      : nullptr;
    }();
    return function;
}

// The session of the job's owner: the one the printing thread's token (or,
// when the thread does not impersonate, the process's token) belongs to.
DWORD OwnerSession() {
    HANDLE token = nullptr;
    if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
        !::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return ::WTSGetActiveConsoleSessionId();
    }
    DWORD session = 0, size = 0;
    const bool known = ::GetTokenInformation(token, TokenSessionId, &session, sizeof session, &size) != FALSE;
    ::CloseHandle(token);
    return known ? session : ::WTSGetActiveConsoleSessionId();
}

} // namespace

void NotifyUser(const UserNotice& notice) {
    {
        std::lock_guard lock(hookMutex);
        if (Hook()) {
            Hook()(notice);
            return;
        }
    }
    std::u16string title = notice.title, text = notice.text;
    if (notice.kind == UserNotice::Kind::SessionMessage) {
        if (auto send = SessionMessage()) {
            DWORD response = 0;
            const DWORD session = OwnerSession();
            if (send(nullptr, session, const_cast<wchar_t*>(W(title)), static_cast<DWORD>(title.size() * 2),
                     const_cast<wchar_t*>(W(text)), static_cast<DWORD>(text.size() * 2), notice.style, 0, &response,
                     TRUE)) {
                return;
            }
        }
    }
    ::MessageBoxW(nullptr, W(text), W(title), notice.style);
}

void SetNoticeHook(std::function<void(const UserNotice&)> hook) {
    std::lock_guard lock(hookMutex);
    Hook() = std::move(hook);
}

} // namespace ktr::port
