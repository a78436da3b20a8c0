#include "outside/di/model_identity.h"

#include <string_view>

#include "outside/di/zrt45di.h"
#include "platform/spooler.h"

namespace ktr::difm {

std::optional<std::u16string> ReadName(const char16_t* name) {
    for (std::size_t n = 0; n <= kMaxNameChars; ++n) {
        if (name[n] == 0) return std::u16string(name, n);
    }
    return std::nullopt;
}

bool IsPrinterOfThisModel(const std::u16string& printerName) {
    port::PrinterHandle printer = port::OpenPrinter(printerName, port::PrinterAccess::Use);
    if (printer == nullptr) return false;
    port::PrinterInfo2 info;
    const bool ok = port::GetPrinterInfo(printer, info);
    port::ClosePrinter(printer);
    return ok && info.driverName == std::u16string_view(kModelName);
}

std::optional<ModelHandle> IdentifyModel(const std::u16string& name) {
    if (name.empty()) return std::nullopt;
    // A device mode starts with its device name, which for this driver is
    // the model name; it reads the same as the model name itself.
    if (name == std::u16string_view(kModelName)) return ModelHandle{NamedBy::ModelName, name};
    if (name == std::u16string_view(kFamilyName)) return ModelHandle{NamedBy::FamilyName, name};
    if (IsPrinterOfThisModel(name)) return ModelHandle{NamedBy::Printer, name};
    return std::nullopt;
}

} // namespace ktr::difm
