// ktr form: stored forms. register runs a registration job that writes a
// form file; info and preview show what the stored-form settings show
// about a form file.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "gd/stream/form_information.h"
#include "gd/stream/form_preview.h"
#include "gd/stream/form_walk.h"
#include "outside/di/di_text.h"
#include "platform/image_codec.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/print_job.h"

namespace ktr::tool {

namespace {

constexpr std::string_view kFormHelp =
    "usage: ktr form register|info|preview ...\n"
    "\n"
    "Stored forms: a job kept in a form file (.ofe) to be printed over later\n"
    "with 'ktr print --form'.\n";

constexpr std::string_view kRegisterHelp =
    "usage: ktr form register IMAGE... --name NAME -o FORM.ofe [PRINT OPTIONS]\n"
    "\n"
    "Runs a registration job: the images, one page each, go into the form file\n"
    "FORM.ofe instead of a printer, on a temporary printer with the model's\n"
    "factory settings (the store is not touched). NAME is the form's name (31\n"
    "characters at most). The print options are those of 'ktr print' (paper,\n"
    "resolution, --black, --bits, layout, cutter...); --form-page N numbers the\n"
    "stored pages from N (default 0). The folder must exist and the name must\n"
    "end in \".ofe\".\n";

constexpr std::string_view kInfoHelp =
    "usage: ktr form info FORM.ofe [--inches]\n"
    "\n"
    "Shows the form's name, its stored page numbers and the information text of\n"
    "its first page set-up, as the stored-form settings show it (lengths in\n"
    "millimetres, or inches with --inches). A file that is not a valid form file\n"
    "exits 1 and says where reading stopped.\n";

constexpr std::string_view kPreviewHelp =
    "usage: ktr form preview FORM.ofe -o PAGE.png\n"
    "\n"
    "Renders the form's first page as the stored-form settings preview it: one\n"
    "pixel per dot, each dot in the colour of its inks. Exits 1 with the\n"
    "preview's code when the page cannot be rendered.\n";

// Counted in UTF-16 units, since the name is measured after its conversion. The number also stands
// in the help text and in the error message, so the three have to change together.
constexpr std::size_t kMaxFormNameChars = 31;

// Checks what is special to a registration, gathers it in a FormChoice and leaves the job to
// RunPrintJob. The images stay in the parsed command line, which is handed on whole.
int Register(Arguments args) {
    // A copy of the print options, so that --name can be added for this command without changing
    // the list that 'ktr print' uses.
    std::vector<OptionSpec> options(PrintOptionSpecs().begin(), PrintOptionSpecs().end());
    options.push_back({"name", true});
    int code = 0;
    // At least one image is needed; SIZE_MAX sets no upper limit, as each image becomes a page of
    // the form.
    const auto parsed = ParseCommandLine("form register", kRegisterHelp, args, options, 1, SIZE_MAX, code);
    if (!parsed) return code;
    // The parser works from the shared print options, so options that make no sense for a
    // registration are refused here by name instead of being silently ignored.
    for (const char* name : {"printer", "form", "knock-out", "mask", "delete-form"}) {
        if (parsed->Has(name)) return UsageError("form register", std::string("option --") + name + " does not apply");
    }
    const auto output = parsed->Value("output");
    const auto name = parsed->Value("name");
    if (!output || output->empty()) return UsageError("form register", "give the form file with -o FORM.ofe");
    if (!name) return UsageError("form register", "give the form's name with --name NAME");
    FormChoice form;
    form.mode = FormChoice::Mode::Register;
    form.path = std::filesystem::path(std::string(*output));
    // Converted before the length is tested, so that characters are not counted as UTF-8 bytes: an
    // "é" takes two bytes but counts once.
    form.name = FromUtf8(*name);
    if (form.name.size() > kMaxFormNameChars) {
        return UsageError("form register", "the form's name has more than 31 characters");
    }
    // Without the option, form.page keeps the value FormChoice gives it.
    if (const auto page = parsed->Value("form-page")) {
        std::int64_t value = 0;
        // The upper limit 0xFFFF is the 65535 of the message. A number in this range fits the
        // 32-bit field, so the cast below loses nothing.
        if (!ParseInteger(*page, 0, 0xFFFF, value)) {
            return UsageError("form register", "option --form-page needs a number from 0 to 65535");
        }
        form.page = static_cast<std::int32_t>(value);
    }
    return RunPrintJob("form register", *parsed, form);
}

// UI texts of the device-information library; "\r\n" shown as "\n".
std::string Terminal(const std::u16string& text) {
    // Drops each '\r', whether or not a '\n' follows. Doing so after the conversion is harmless,
    // because in UTF-8 this byte never occurs inside a longer character.
    std::string out = ToUtf8(text);
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    return out;
}

// Reads the file, then walks its records. Either step can fail; the message is then already given
// and `exitCode` set, so the caller just returns it. `walk` is to be used only when the result is
// true.
bool ReadWalk(std::string_view command, const std::string& path, stream::FormWalk& walk, int& exitCode) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (stream::ReadFormFile(path, bytes, error) != stream::FormFileRead::Ok) {
        exitCode = Failure(command, error);
        return false;
    }
    walk = stream::WalkFormFile(bytes);
    // A file that can be read may still not be a form. The walk's own error text is added because
    // it tells where reading stopped.
    if (!walk.valid) {
        exitCode = Failure(command, path + " is not a valid form file: " + walk.error.Text());
        return false;
    }
    return true;
}

// Prints in two parts. Name, page numbers and record count come from the file alone; the
// information text also needs the device-information library, so a failure there comes after the
// first part has been shown.
int Info(Arguments args) {
    static constexpr OptionSpec options[] = {{"inches", false}};
    int code = 0;
    const auto parsed = ParseCommandLine("form info", kInfoHelp, args, options, 1, 1, code);
    if (!parsed) return code;
    const std::string path(parsed->positional[0]);
    stream::FormWalk walk;
    if (!ReadWalk("form info", path, walk, code)) return code;

    std::cout << "form: " << ToUtf8(walk.name) << "\n";
    std::cout << "stored pages:";
    for (const auto& page : walk.pages) {
        char number[8];
        // At least four hexadecimal digits, so page 10 prints as 000a. snprintf is given the size
        // of the buffer and cannot write beyond it.
        std::snprintf(number, sizeof number, "%04x", page.number);
        std::cout << " " << number;
    }
    std::cout << "\nraster records: " << walk.rasterRecords << "\n";
    // A form without a first page set-up is still valid: the command ends well, without the
    // information text.
    if (!walk.firstPage) return kExitOk;
    // Mapped only now, when texts are needed. Zero means that there is no handle, and so nothing
    // to unmap.
    const std::uint64_t model = DifmMapper(difm::kMapperKind, difm::kModelName);
    if (model == 0) return Failure("form info", "the device-information library gives no model handle");
    // The information text asks for its wording by id through the lambda, which reads from the
    // mapped model. The handle therefore has to stay mapped until this call returns.
    const std::u16string text = stream::FormInformationText(
        *walk.firstPage, parsed->Has("inches"), [&](std::uint32_t id) { return difm::ReadText(model, id); });
    // The finished text is a string of its own, so the model can be released before it is printed.
    DifmUnMapper(difm::kMapperKind, model);
    std::cout << "\n" << Terminal(text);
    return kExitOk;
}

// Renders first and writes afterwards, so a form that cannot be rendered leaves the picture's file
// untouched.
int Preview(Arguments args) {
    static constexpr OptionSpec options[] = {{"output", true}};
    int code = 0;
    const auto parsed = ParseCommandLine("form preview", kPreviewHelp, args, options, 1, 1, code);
    if (!parsed) return code;
    const auto output = parsed->Value("output");
    if (!output || output->empty()) return UsageError("form preview", "give the picture's file with -o PAGE.png");
    const std::string path(parsed->positional[0]);
    const stream::FormPreview preview = stream::RenderFormPreview(std::filesystem::path(path));
    // Has to be tested before the image is used. The code is printed as a number, next to the
    // renderer's own error text.
    if (!preview.rendered) {
        return Failure("form preview",
                       "no preview (code " + std::to_string(static_cast<int>(preview.code)) + "): " + preview.error);
    }
    std::string error;
    if (!port::EncodePng(*output, preview.image, error)) return Failure("form preview", error);
    std::cout << "first page of " << path << ": " << preview.image.width << " x " << preview.image.height << " dots to "
              << *output << "\n";
    return kExitOk;
}

const Command kFormSubcommands[] = {
    {"register", "register label images as a stored form", kRegisterHelp, Register},
    {"info", "show a form file's name, pages and information text", kInfoHelp, Info},
    {"preview", "render a form file's first page", kPreviewHelp, Preview},
};

} // namespace

// Declared extern first, since a const at namespace scope would otherwise be visible in this
// source file alone.
extern const Command kFormCommand;
const Command kFormCommand{"form", "register stored forms and inspect form files", kFormHelp,
                           RunGroup<kFormCommand, kFormSubcommands>};

} // namespace ktr::tool
