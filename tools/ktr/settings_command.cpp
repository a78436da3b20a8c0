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
#include "tools/ktr/sheet_settings.h"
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

constexpr OptionSpec kSettingsOptions[] = {{"set", false}};

bool OnOff(std::string_view value, bool& out) {
    if (value != "on" && value != "off") return false;
    out = value == "on";
    return true;
}

// What became of one KEY=VALUE.
enum class Verdict { Taken, Usage, Refused, Sheet };

class SettingsEdit {
public:
    SettingsEdit(port::PrinterHandle printer, std::uint64_t model, DevMode& dm)
        : printer_(printer), model_(model), dm_(dm) {}

    // One KEY=VALUE of the paper and cut fields: Taken, or Usage or Refused
    // with `error` set; Sheet for a setting the document sheet's pages make.
    Verdict Apply(std::string_view assignment, std::string& error) {
        const auto eq = assignment.find('=');
        if (eq == std::string_view::npos) {
            error = "'" + std::string(assignment) + "' is not KEY=VALUE";
            return Verdict::Usage;
        }
        const std::string_view key = assignment.substr(0, eq), value = assignment.substr(eq + 1);
        const auto refused = [](bool ok) { return ok ? Verdict::Taken : Verdict::Refused; };
        if (key == "paper") return refused(Paper(value, error));
        if (key == "media") return refused(MediaType(value, error));
        if (key == "copies") return Copies(value, error) ? Verdict::Taken : Verdict::Usage;
        if (key == "orientation") return Orientation(value, error) ? Verdict::Taken : Verdict::Usage;
        if (key == "rotate") {
            bool on = false;
            if (!OnOff(value, on)) {
                error = "rotate is on or off";
                return Verdict::Usage;
            }
            return refused(Rotate(on, error));
        }
        if (key == "cut") {
            bool on = false;
            if (!OnOff(value, on)) {
                error = "cut is on or off";
                return Verdict::Usage;
            }
            Cutter(on);
            return Verdict::Taken;
        }
        if (IsSheetSetting(key)) return CheckSheetValue(key, value, error) ? Verdict::Sheet : Verdict::Usage;
        error = "unknown setting '" + std::string(key) + "'";
        return Verdict::Usage;
    }

    const std::vector<std::string>& notes() const { return notes_; }

private:
    void Note(std::uint32_t message) { notes_.push_back(OneLine(LoadText(model_, message))); }

    bool Paper(std::string_view value, std::string& error) {
        std::string found;
        auto papers = PrinterSettings(printer_).PaperTable();
        if (!papers) {
            error = "the printer's paper list cannot be read";
            return false;
        }
        const bool smallMargin = SpecialSettingsAllowed(PrinterSettings(printer_));
        FillMarks(*papers, smallMargin);
        const PaperRecord* paper = FindPaper(*papers, value, error);
        if (!paper) return false;
        const PaperChoiceResult result = ChoosePaper(dm_, *paper, smallMargin);
        if (!result.taken) {
            error = "paper '" + ToUtf8(FieldText(paper->paperName)) +
                    "' does not fit the printable area of this printer without the small-margin setting";
            return false;
        }
        if (result.cutCountsRaised) Note(paper::kMessageShortLabel);
        return true;
    }

    static void FillMarks(std::vector<PaperRecord>& papers, bool smallMargin) {
        if (smallMargin) return;
        for (auto& p : papers) {
            const bool exempt =
                p.paperKind == kPaperKindLabelOnLiner || p.paperKind == paper_list::kKindContinuousLabel;
            p.notPrintable = !exempt && HasNarrowSide(p) ? 1 : 0;
        }
    }

    bool MediaType(std::string_view value, std::string& error) {
        const auto table = PrinterSettings(printer_).MediaTable();
        const auto media = PrinterMedia(printer_, error);
        if (!table || !media) {
            if (error.empty()) error = "the printer's media list cannot be read";
            return false;
        }
        const Media* found = FindMedia(*media, value, error);
        if (!found) return false;
        for (const auto& record : *table) {
            if (record.mediaNumber != found->number) continue;
            if (const std::uint32_t message = ChooseMedia(dm_, record)) Note(message);
            return true;
        }
        error = "media " + std::to_string(found->number) + " is not in the printer's media list";
        return false;
    }

    bool Copies(std::string_view value, std::string& error) {
        const std::int64_t maximum = std::max<std::int32_t>(paper::kMinCopies, DifmGetCopiesInf(model_));
        std::int64_t copies = 0;
        if (!ParseInteger(value, paper::kMinCopies, maximum, copies)) {
            error = "copies must be a number from 1 to " + std::to_string(maximum);
            return false;
        }
        dm_.dmCopies = static_cast<std::int16_t>(copies);
        return true;
    }

    bool Orientation(std::string_view value, std::string& error) {
        if (value != "portrait" && value != "landscape") {
            error = "orientation is portrait or landscape";
            return false;
        }
        const bool portrait = value == "portrait";
        dm_.dmOrientation = portrait ? paper::kPortraitValue : paper::kLandscapeValue;
        if ((dm_.orientationFlags & (kOrientationPortrait | kOrientationLandscape)) != 0) {
            // A locked orientation follows the choice.
            dm_.orientationFlags &= ~(kOrientationPortrait | kOrientationLandscape);
            dm_.orientationFlags |= portrait ? kOrientationPortrait : kOrientationLandscape;
        }
        return true;
    }

    bool Rotate(bool on, std::string& error) {
        if (!on && dm_.currentPaper.paperKind == paper_list::kKindForcedRotation) {
            error = "this paper is always printed turned by 180 degrees";
            return false;
        }
        dm_.rotate180 = on ? 1 : 0;
        return true;
    }

    void Cutter(bool on) {
        dm_.cutControl = on ? 1 : 0;
        if (on && RaiseCutCounts(dm_)) Note(cut::kMessageShortLabel);
    }

    port::PrinterHandle printer_;
    std::uint64_t model_;
    DevMode& dm_;
    std::vector<std::string> notes_;
};

int Settings(Arguments args) {
    const char* command = "settings";
    int code = 0;
    static const auto options = WithPrinterOption(kSettingsOptions);
    auto parsed = ParseCommandLine(command, kSettingsHelp, args, options, 0, SIZE_MAX, code);
    if (!parsed) return code;
    const bool set = parsed->Has("set");
    // PRINTER is left out when the first word is already a setting.
    const bool leftOut =
        parsed->positional.empty() || (set && parsed->positional[0].find('=') != std::string_view::npos);
    if (!TakePrinter(command, *parsed, leftOut, code)) return code;
    if (!set && parsed->positional.size() > 1) return UsageError(command, "KEY=VALUE words need --set");
    if (set && parsed->positional.size() < 2) return UsageError(command, "--set needs at least one KEY=VALUE");
    std::u16string name;
    std::string error;
    if (!ParseName(parsed->positional[0], "the printer name", name, error)) return UsageError(command, error);
    OpenedPrinter printer(name, set ? port::PrinterAccess::Administer : port::PrinterAccess::Use);
    if (!printer) return Failure(command, port::LastError());
    ModelHandle model;
    if (!model.ok()) return Failure(command, "the model's device information cannot be had");
    DevMode dm{};
    if (!ReadPrinterDevMode(printer.get(), dm, error)) return Failure(command, error);

    if (!set) {
        const auto media = PrinterSettings(printer.get()).MediaTable().value_or(std::vector<MediaRecord>{});
        std::cout << WithNewlines(BuildSettingsText(model.get(), printer.get(), dm, media));
        return kExitOk;
    }
    // Every value's form is checked before anything is changed; the paper
    // and cut fields are then set as those pages' choices set them, and the
    // rest through the document sheet's pages.
    SettingsEdit edit(printer.get(), model.get(), dm);
    std::vector<Assignment> onSheet;
    std::vector<std::string_view> direct;
    for (std::size_t i = 1; i < parsed->positional.size(); ++i) {
        const std::string_view word = parsed->positional[i];
        const auto eq = word.find('=');
        if (eq != std::string_view::npos && IsSheetSetting(word.substr(0, eq))) {
            if (!CheckSheetValue(word.substr(0, eq), word.substr(eq + 1), error)) return UsageError(command, error);
            onSheet.emplace_back(word.substr(0, eq), word.substr(eq + 1));
        } else {
            direct.push_back(word);
        }
    }
    for (const auto word : direct) {
        switch (edit.Apply(word, error)) {
        case Verdict::Taken:
        case Verdict::Sheet: break;
        case Verdict::Usage: return UsageError(command, error);
        case Verdict::Refused: return Failure(command, error);
        }
    }
    std::vector<std::string> notes = edit.notes();
    if (!onSheet.empty()) {
        DocumentSheet sheet;
        if (!sheet.Open(name, dm, error)) return Failure(command, error);
        if (!ApplySheetSettings(sheet, onSheet, notes, error)) return Failure(command, error);
        dm = sheet.working();
    }
    NameCurrentSettings(model.get(), dm);
    if (!StorePrinterDevMode(printer.get(), dm, error)) return Failure(command, error);
    if (!parsed->quiet) {
        for (const auto& note : notes) std::cout << "note: " << note << "\n";
        std::cout << "stored the settings of '" << ToUtf8(name) << "' (" << parsed->positional.size() - 1
                  << (parsed->positional.size() == 2 ? " change" : " changes") << ")\n";
    }
    return kExitOk;
}

} // namespace

extern const Command kSettingsCommand;
const Command kSettingsCommand = {"settings", "show or change a printer's default settings", kSettingsHelp, Settings};

} // namespace ktr::tool
