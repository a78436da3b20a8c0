// Loading a library of the package at run time and finding its entry points
// by name (the command library loads the colour engine this way).
#pragma once

#include <string>
#include <string_view>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

using LibraryHandle = void*;

// Loads `baseName` (no extension, e.g. u"ZRT45CC") from `directory`; the
// platform adds its own file extension. Null on failure.
KTR_PORT_API LibraryHandle LoadLibraryFrom(std::u16string_view directory, std::u16string_view baseName);
KTR_PORT_API void* FindEntryPoint(LibraryHandle library, const char* name);
KTR_PORT_API bool FreeLibrary(LibraryHandle library);

// The file name a library of the package has on this platform.
KTR_PORT_API std::u16string LibraryFileName(std::u16string_view baseName);

} // namespace ktr::port
