// Whether the sheet's printer prints to a file: the utility pages ask
// before they talk to the printer.
#pragma once

namespace ktr {

bool IsFilePort();

} // namespace ktr
