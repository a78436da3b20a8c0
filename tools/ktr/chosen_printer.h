// The printer a command works on when it may be left out: the one named,
// else KTR_PRINTER, else the store's default printer (as lpoptions -d).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ktr::tool {

// The environment variable that names the printer for this shell.
inline constexpr const char* kPrinterVariable = "KTR_PRINTER";

// kExitOk with `printer` set; else the exit code with a one-line `error`:
// kExitUsage when no printer is named anywhere or the name is not valid
// UTF-8, kExitFailure when the store cannot tell its default.
int ChoosePrinter(std::optional<std::string_view> named, std::u16string& printer, std::string& error);

} // namespace ktr::tool
