// The driver's install event, as the spooler runs it on a printer just
// added: the default device mode and every installed printer-data value.
#pragma once

#include <string>
#include <string_view>

namespace ktr::tool {

// False with a one-line `error` when the driver could not set the printer up.
bool RunInstallEvent(std::u16string_view printerName, std::string& error);

} // namespace ktr::tool
