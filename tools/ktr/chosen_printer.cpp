/*
 * Settles on a printer name from the first source that is present, and stops there: an argument or
 * variable that does not parse is a usage error, not a reason to try the next source. An empty
 * variable counts as unset, while an empty argument is refused. The stored default is copied
 * without passing through ParseName.
 */
#include "tools/ktr/chosen_printer.h"

#include <cstdlib>

#include "platform/spooler.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"

namespace ktr::tool {

int ChoosePrinter(std::optional<std::string_view> named, std::u16string& printer, std::string& error) {
    if (named) {
        if (named->empty()) {
            error = "the printer name must not be empty";
            return kExitUsage;
        }
        return ParseName(*named, "the printer name", printer, error) ? kExitOk : kExitUsage;
    }
    if (const char* variable = std::getenv(kPrinterVariable); variable && *variable) {
        return ParseName(variable, std::string(kPrinterVariable), printer, error) ? kExitOk : kExitUsage;
    }
    const auto stored = port::GetDefaultPrinter();
    if (!stored) {
        error = "no printer given, and no default: " + port::LastError();
        return kExitFailure;
    }
    if (stored->empty()) {
        error =
            "no printer given: name one with --printer NAME, or set a default with 'ktr printer default NAME' "
            "or " +
            std::string(kPrinterVariable);
        return kExitUsage;
    }
    printer = *stored;
    return kExitOk;
}

} // namespace ktr::tool
