// A print job from label images, shared by ktr print and ktr form register:
// the print options, the stored-form choice, and the run itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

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

// Sets the stored-form fields of a job's device mode.
bool ApplyFormChoice(const FormChoice& form, DevMode& devMode, std::string& error);

// Prints the images named by the positional words. A registration has no
// printer: it runs on a temporary one and writes only the form file.
int RunPrintJob(std::string_view command, const ParsedArguments& parsed, const FormChoice& form);

} // namespace ktr::tool
