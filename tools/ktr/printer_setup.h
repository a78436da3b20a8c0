// Adding a printer to the store and removing it, as `ktr printer add` and
// `ktr printer remove` do: the printer added with its port, the driver's
// install event run on it (its default device mode and printer data), and
// the first printer made the default. The printer application adds and
// removes its printers through the same calls.
#pragma once

#include <string>
#include <string_view>

#include "platform/spooler.h"

namespace ktr::tool {

// The port of a printer added without one: each job to its own file
// beside the store.
inline constexpr char16_t kDefaultPrinterPort[] = u"FILE:";

// False with a one-line `error` when the printer cannot be added or the
// install event fails (the printer is then removed again). `madeDefault`
// tells whether it became the default printer.
bool AddStorePrinter(const port::NewPrinter& printer, bool& madeDefault, std::string& error);

bool RemoveStorePrinter(std::u16string_view name, std::string& error);

} // namespace ktr::tool
