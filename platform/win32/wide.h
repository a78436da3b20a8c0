// Wide text between the ports (char16_t) and the Windows calls (wchar_t,
// also 16-bit there), and the failure text each thread keeps.
#pragma once

#include "platform/win32/windows_api.h"

#include <string>
#include <string_view>

namespace ktr::port::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline std::u16string U(const wchar_t* text) {
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// Replaces this thread's failure text with `what` and the system's last
// error; returns false.
bool Fail(std::string_view what);

} // namespace ktr::port::win32
