// Starting a program of the package from the driver folder.
#pragma once

#include <string>
#include <string_view>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

// Starts `baseName` (no extension; the platform adds its own) from
// `directory` with exactly one argument, handed over as it is: no shell and
// no command-line parsing stand between the caller and the program. Returns
// once the program has started (not when it ends); false, with LastError()
// set, when it cannot be started.
KTR_PORT_API bool StartProgram(std::u16string_view directory, std::u16string_view baseName, std::string_view argument);

// The file name a program of the package has on this platform.
KTR_PORT_API std::u16string ProgramFileName(std::u16string_view baseName);

} // namespace ktr::port
