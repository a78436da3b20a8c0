// The HTML Help library: loaded from the path registered for the help
// control's class, its HtmlHelpW taken by ordinal.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace ktr::port {

inline constexpr WORD kHtmlHelpOrdinal = 15; // HtmlHelpW

// The registered server's path, its variables expanded; empty when the
// class is not registered.
std::wstring RegisteredHelpLibrary();

// The help library by the full path registered for its control, else the
// system folder's copy: never by bare name, which Windows would look for
// in the program's own folder first. Null when neither loads.
HMODULE LoadHelpLibrary();

} // namespace ktr::port
