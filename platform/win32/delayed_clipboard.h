// Text offered on the clipboard and made when asked for: the owner window's
// share of the clipboard messages.
#pragma once

#include "platform/win32/windows_api.h"

namespace ktr::port::win32 {

// Handles WM_RENDERFORMAT, WM_RENDERALLFORMATS and WM_DESTROYCLIPBOARD for
// text `window` offered; false for any other message or window.
bool HandleClipboardRequest(HWND window, UINT message, WPARAM wParam);
// The owner window goes: nothing it offered is made any more.
void ForgetClipboardOffer(HWND window);

} // namespace ktr::port::win32
