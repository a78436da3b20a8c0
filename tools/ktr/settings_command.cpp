// ktr settings: the settings list of a printer's default settings (the text
// the settings-list dialog copies), and editing them as the paper and cut
// pages would.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "outside/di/zrt45di.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/document_sheet.h"
#include "tools/ktr/paper_media.h"
#include "tools/ktr/printer_devmode.h"
#include "tools/ktr/settings_edit.h"
#include "tools/ktr/stored_value.h"
#include "ui/core/model_handle.h"
#include "ui/core/page_services.h"
#include "ui/paper/cut_page.h"
#include "ui/paper/paper_choice.h"
#include "ui/paper/paper_list.h"
#include "ui/paper/paper_page.h"
#include "ui/paper/settings_list.h"
#include "ui/paper/settings_name.h"

namespace ktr::tool {

namespace {

constexpr std::string_view kSettingsHelp =
    "usage: ktr settings [PRINTER]\n"
    "       ktr settings [PRINTER] --set KEY=VALUE ...\n"
    "\n"
    "Prints the settings list of the printer's default settings, as the settings\n"
    "list dialog copies it (without PRINTER: the default printer). With --set,\n"
    "changes them as the driver's pages would, with the pages' rules and\n"
    "messages, and stores them with the printer. A value of the wrong form is a\n"
    "usage error (exit 2) and nothing changes; a value the pages refuse fails\n"
    "(exit 1) and nothing changes.\n"
    "  paper=NUMBER|NAME      a paper of 'ktr paper list'\n"
    "  media=NUMBER|NAME      a media type of 'ktr media list'\n"
    "  copies=N               1 to the model's maximum\n"
    "  orientation=portrait|landscape\n"
    "  rotate=on|off          turned by 180 degrees\n"
    "  cut=on|off             the auto cutter\n"
    "  resolution=600|1200    print quality (the colour page)\n"
    "  colour-mode=NAME|N     a colour mode of the colour page's list\n"
    "  grayscale=on|off       print in grey\n"
    "  tone=black|1..7        the grey tone, with grayscale=on\n"
    "  cyan=N magenta=N yellow=N black=N\n"
    "                         colour balance, -50 to 50 (colour adjustment)\n"
    "  density=N contrast=N   -50 to 50\n"
    "  gamma=NAME|N           a gamma of the adjustment's list\n"
    "  sharpness=off|low|medium|high\n"
    "  vivid=on|off           vivid colours\n"
    "  halftoning=dither|diffusion\n"
    "  cut-before=on|off cut-after=on|off cut-during=on|off\n"
    "                         cuts of the cut page, with cut=on\n"
    "  cut-timing=labels|page cut every N labels, or at page ends\n"
    "  cut-within-page=on|off with cut-timing=page\n"
    "  cut-count=N            1 to 9999: the labels between cuts\n"
    "  pages-per-sheet=N|NAME borders=on|off\n"
    "                         the layout page, where the printer offers it\n"
    "  page-order=normal|reverse\n"
    "  speed-auto=on|off speed=0..8\n"
    "                         the print speed: automatic, or a position of the\n"
    "                         layout page's slider (slow media go to 5)\n"
    "  scaling=on|off scale=PERCENT\n"
    "                         scaling, where the printer offers it\n"
    "  stored-form=on|off form-mode=print|register form-file=PATH\n"
    "  form-register-file=PATH form-name=NAME overlay=on|off form-preview=on|off\n";

// The set option takes no value of its own: the KEY=VALUE words stay positional, so one --set
// covers any number of them.
constexpr OptionSpec kSettingsOptions[] = {{"set", false}};

int Settings(Arguments args) {
    const char* command = "settings";
    int code = 0;
    // The option list is built on the first call and kept for the life of the program.
    static const auto options = WithPrinterOption(kSettingsOptions);
    // The count of words is left open here because it depends on --set; the two checks after
    // TakePrinter settle it.
    auto parsed = ParseCommandLine(command, kSettingsHelp, args, options, 0, SIZE_MAX, code);
    if (!parsed) return code;
    const bool set = parsed->Has("set");
    // PRINTER is left out when the first word is already a setting.
    const bool leftOut =
        parsed->positional.empty() || (set && parsed->positional[0].find('=') != std::string_view::npos);
    // From here on positional[0] is read as the printer and the settings start at index 1. For
    // "ktr settings --set copies=2" the first word holds '=', so leftOut is true and TakePrinter
    // is told that the printer is missing. This call must stay ahead of the size checks, which
    // count the printer as a word.
    if (!TakePrinter(command, *parsed, leftOut, code)) return code;
    if (!set && parsed->positional.size() > 1) return UsageError(command, "KEY=VALUE words need --set");
    // The printer counts as one word, so fewer than two means that no setting follows it.
    if (set && parsed->positional.size() < 2) return UsageError(command, "--set needs at least one KEY=VALUE");
    std::u16string name;
    std::string error;
    if (!ParseName(parsed->positional[0], "the printer name", name, error)) return UsageError(command, error);
    // Storing settings asks for administer access, while printing the list gets by with use
    // access. A user without the higher right can therefore still view the settings.
    OpenedPrinter printer(name, set ? port::PrinterAccess::Administer : port::PrinterAccess::Use);
    if (!printer) return Failure(command, port::LastError());
    ModelHandle model;
    if (!model.ok()) return Failure(command, "the model's device information cannot be had");
    // This copy in memory is what gets edited. The printer's stored settings stay as they are
    // until StorePrinterDevMode is called.
    DevMode dm{};
    if (!ReadPrinterDevMode(printer.get(), dm, error)) return Failure(command, error);

    if (!set) {
        // A media table that cannot be read becomes an empty one, so the list is still printed
        // instead of the command failing.
        const auto media = PrinterSettings(printer.get()).MediaTable().value_or(std::vector<MediaRecord>{});
        std::cout << WithNewlines(BuildSettingsText(model.get(), printer.get(), dm, media));
        return kExitOk;
    }
    // The words are copied into strings of their own, leaving out the printer at index 0, because
    // EditDeviceMode takes a vector of strings.
    std::vector<std::string> assignments(parsed->positional.begin() + 1, parsed->positional.end());
    std::vector<std::string> notes;
    // Both failing outcomes return before the store step. That is what keeps the printer unchanged
    // even when some settings had already been applied to dm. Usage and Refused stay apart because
    // they lead to different exit codes.
    switch (EditDeviceMode(name, printer.get(), model.get(), assignments, dm, notes, error)) {
    case EditOutcome::Done: break;
    case EditOutcome::Usage: return UsageError(command, error);
    case EditOutcome::Refused: return Failure(command, error);
    }
    // All changes are stored in one step, after every setting has been accepted.
    if (!StorePrinterDevMode(printer.get(), dm, error)) return Failure(command, error);
    if (!parsed->quiet) {
        // Notes tell of side effects of accepted settings, so they are shown once the store has
        // succeeded and are dropped with the quiet option.
        for (const auto& note : notes) std::cout << "note: " << note << "\n";
        // The count leaves out the printer: four words give "3 changes", and two words give the
        // singular "1 change".
        std::cout << "stored the settings of '" << ToUtf8(name) << "' (" << parsed->positional.size() - 1
                  << (parsed->positional.size() == 2 ? " change" : " changes") << ")\n";
    }
    return kExitOk;
}

} // namespace

// Without this extern declaration the const definition below would be local to this source file
// and could not be linked from elsewhere.
extern const Command kSettingsCommand;
const Command kSettingsCommand = {"settings", "show or change a printer's default settings", kSettingsHelp, Settings};

} // namespace ktr::tool
