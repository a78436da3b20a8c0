// Notices to the person whose job is printing, on Windows: a message to the
// active console session through the terminal services, or a message box.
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
            const DWORD session = ::WTSGetActiveConsoleSessionId();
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
