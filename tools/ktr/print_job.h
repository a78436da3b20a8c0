// A print job from label images, shared by ktr print and ktr form register:
// the print options, the stored-form choice, and the run itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/spooler.h"
#include "tools/ktr/arguments.h"
#include "ui/core/records.h"

namespace ktr::tool {

struct FormChoice {
    enum class Mode { None, Register, PrintOver } mode = Mode::None;
    std::filesystem::path path;
    std::u16string name; // Register
    bool knockOut = false;
    bool mask = false; // kind 3: the ink mask goes to the printer as an extra plane
    bool deleteAfter = false;
    std::int32_t page = 0; // formPage
};

// The options of ktr print (the printer or -o, paper, colour, cutter, form).
std::span<const OptionSpec> PrintOptionSpecs();

// The settings of the printer with a favourite applied (by name or
// drop-down position), as applying it on the paper page would; false with
// `error` when it cannot be had or its paper is not available.
bool FavouriteSettings(port::PrinterHandle printer, std::string_view favourite, DevMode& out, std::string& error);

// Sets the stored-form fields of a job's device mode.
bool ApplyFormChoice(const FormChoice& form, DevMode& devMode, std::string& error);

// Prints the images named by the positional words. A registration has no
// printer: it runs on a temporary one and writes only the form file.
int RunPrintJob(std::string_view command, const ParsedArguments& parsed, const FormChoice& form);

} // namespace ktr::tool
