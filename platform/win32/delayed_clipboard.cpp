#include "platform/win32/windows_api.h" // first: see there

#include "platform/win32/delayed_clipboard.h"

#include <mutex>

#include "platform/clipboard.h"
#include "platform/win32/win32_dialog.h"

namespace ktr::port::win32 {

namespace {

// The one offer the process has on the clipboard.
struct Offer {
    HWND owner = nullptr;
    std::function<std::u16string()> render;
};
std::mutex offerMutex;
Offer offer;

// The text in the system's plain-text format (the ANSI code page).
HGLOBAL AnsiText(const std::u16string& text) {
    const int size = ::WideCharToMultiByte(CP_ACP, 0, W(text), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return nullptr;
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size));
    if (!memory) return nullptr;
    auto* target = static_cast<char*>(::GlobalLock(memory));
    ::WideCharToMultiByte(CP_ACP, 0, W(text), -1, target, size, nullptr, nullptr);
    ::GlobalUnlock(memory);
    return memory;
}

// Makes the text and hands it to the clipboard (which is open: by the
// system for WM_RENDERFORMAT, by the caller otherwise).
void Render(HWND window) {
    std::function<std::u16string()> render;
    {
        std::lock_guard lock(offerMutex);
        if (offer.owner != window || !offer.render) return;
        render = offer.render;
    }
    if (HGLOBAL memory = AnsiText(render())) {
        if (!::SetClipboardData(CF_TEXT, memory)) ::GlobalFree(memory);
    }
}

} // namespace

bool HandleClipboardRequest(HWND window, UINT message, WPARAM wParam) {
    switch (message) {
    case WM_RENDERFORMAT:
        if (wParam != CF_TEXT) return false;
        Render(window);
        return true;
    case WM_RENDERALLFORMATS:
        // The owner is closing with the text still offered: made now.
        if (::OpenClipboard(window)) {
            if (::GetClipboardOwner() == window) Render(window);
            ::CloseClipboard();
        }
        ForgetClipboardOffer(window);
        return true;
    case WM_DESTROYCLIPBOARD: ForgetClipboardOffer(window); return true;
    default: return false;
    }
}

void ForgetClipboardOffer(HWND window) {
    std::lock_guard lock(offerMutex);
    if (offer.owner == window) offer = {};
}

} // namespace ktr::port::win32

namespace ktr::port {

bool OfferClipboardText(Dialog& owner, const std::function<std::u16string()>& render) {
    HWND window = win32::WindowOf(&owner);
    if (!window || !render || !::OpenClipboard(window)) return false;
    ::EmptyClipboard(); // the previous owner forgets its offer
    {
        std::lock_guard lock(win32::offerMutex);
        win32::offer = {window, render};
    }
    // A format offered without data gives no handle back: the error says.
    ::SetLastError(ERROR_SUCCESS);
    const bool offered = ::SetClipboardData(CF_TEXT, nullptr) != nullptr || ::GetLastError() == ERROR_SUCCESS;
    ::CloseClipboard();
    if (!offered) win32::ForgetClipboardOffer(window);
    return offered;
}

} // namespace ktr::port
