#include "tools/ktr/chosen_printer.h"

#include <cstdlib>

#include "platform/spooler.h"
#include "tools/ktr/arguments.h"

namespace ktr::tool {

bool ChoosePrinter(std::optional<std::string_view> named, std::u16string& printer, std::string& error) {
    if (named) {
        if (named->empty()) {
            error = "the printer name must not be empty";
            return false;
        }
        return ParseName(*named, "the printer name", printer, error);
    }
    if (const char* variable = std::getenv(kPrinterVariable); variable && *variable) {
        return ParseName(variable, std::string(kPrinterVariable), printer, error);
    }
    const auto stored = port::GetDefaultPrinter();
    if (!stored) {
        error = port::LastError();
        return false;
    }
    if (stored->empty()) {
        error = "no printer given: name one with --printer NAME, or set a default with 'ktr printer default NAME' "
                "or " +
                std::string(kPrinterVariable);
        return false;
    }
    printer = *stored;
    return true;
}

} // namespace ktr::tool
