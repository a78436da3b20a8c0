/*
 * Applies a list of KEY=VALUE words to a DevMode in memory; storing the result is left to the
 * caller. The words are split into two groups: paper, media, copies, orientation, rotate and cut
 * are written straight into the DevMode, while the sheet settings go through a DocumentSheet
 * opened on the outcome of the first group. The direct group therefore runs first, whatever the
 * order of the words. Messages about side effects are gathered as notes, and a failure is reported
 * as either a malformed word or a refused value. After a failure the DevMode may hold part of the
 * changes and must be discarded.
 */
#include "tools/ktr/settings_edit.h"

#include <algorithm>

#include "outside/di/zrt45di.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/document_sheet.h"
#include "tools/ktr/paper_media.h"
#include "tools/ktr/printer_devmode.h"
#include "tools/ktr/sheet_settings.h"
#include "ui/core/page_services.h"
#include "ui/core/printer_settings.h"
#include "ui/paper/cut_page.h"
#include "ui/paper/paper_choice.h"
#include "ui/paper/paper_list.h"
#include "ui/paper/paper_page.h"
#include "ui/paper/settings_name.h"

namespace ktr::tool {

namespace {

// Accepts exactly "on" and "off", in lower case. For other text out is left untouched and the
// caller words the error.
bool OnOff(std::string_view value, bool& out) {
    if (value != "on" && value != "off") return false;
    out = value == "on";
    return true;
}

// What became of one KEY=VALUE.
enum class Verdict { Taken, Usage, Refused, Sheet };

// Edits the caller's DevMode in place through a reference, so that object must outlive this one.
// There is no rollback: settings taken before a failing one remain in it.
class SettingsEdit {
public:
    SettingsEdit(port::PrinterHandle printer, std::uint64_t model, DevMode& dm)
        : printer_(printer), model_(model), dm_(dm) {}

    // One KEY=VALUE of the paper and cut fields: Taken, or Usage or Refused
    // with `error` set; Sheet for a setting the document sheet's pages make.
    Verdict Apply(std::string_view assignment, std::string& error) {
        // The split is at the first '=', so a value may contain more of them: "form-name=a=b"
        // gives the key "form-name" and the value "a=b".
        const auto eq = assignment.find('=');
        if (eq == std::string_view::npos) {
            error = "'" + std::string(assignment) + "' is not KEY=VALUE";
            return Verdict::Usage;
        }
        const std::string_view key = assignment.substr(0, eq), value = assignment.substr(eq + 1);
        // For these settings false means that the printer, its lists or its paper rules said no,
        // which is Refused. Copies and Orientation fail on the text of the value, so their false
        // becomes Usage.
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
        // A sheet value is checked here but not set; the verdict Sheet leaves setting it to the
        // document sheet.
        if (IsSheetSetting(key)) return CheckSheetValue(key, value, error) ? Verdict::Sheet : Verdict::Usage;
        error = "unknown setting '" + std::string(key) + "'";
        return Verdict::Usage;
    }

    const std::vector<std::string>& notes() const { return notes_; }

private:
    // The text is looked up for the model and made a single line, since the command prints each
    // note as one line.
    void Note(std::uint32_t message) { notes_.push_back(OneLine(LoadText(model_, message))); }

    bool Paper(std::string_view value, std::string& error) {
        std::string found;
        auto papers = PrinterSettings(printer_).PaperTable();
        if (!papers) {
            error = "the printer's paper list cannot be read";
            return false;
        }
        const bool smallMargin = SpecialSettingsAllowed(PrinterSettings(printer_));
        // The marks are set before the lookup, so that the record handed to ChoosePaper carries
        // them.
        FillMarks(*papers, smallMargin);
        const PaperRecord* paper = FindPaper(*papers, value, error);
        if (!paper) return false;
        const PaperChoiceResult result = ChoosePaper(dm_, *paper, smallMargin);
        if (!result.taken) {
            error = "paper '" + ToUtf8(FieldText(paper->paperName)) +
                    "' does not fit the printable area of this printer without the small-margin setting";
            return false;
        }
        // The paper is still taken in this case; the note tells the user that cut counts were
        // raised along with it.
        if (result.cutCountsRaised) Note(paper::kMessageShortLabel);
        return true;
    }

    // Recomputes notPrintable for the whole table when small margins are not allowed. A record is
    // marked 1 if it has a narrow side and is neither a label on liner nor a continuous label;
    // otherwise it gets 0. With small margins allowed the marks stay as they were read.
    static void FillMarks(std::vector<PaperRecord>& papers, bool smallMargin) {
        if (smallMargin) return;
        for (auto& p : papers) {
            const bool exempt =
                p.paperKind == kPaperKindLabelOnLiner || p.paperKind == paper_list::kKindContinuousLabel;
            p.notPrintable = !exempt && HasNarrowSide(p) ? 1 : 0;
        }
    }

    // Works with two lists: the user's number or name is looked up in the one from PrinterMedia,
    // and the number found then picks the full record from the media table, which is what
    // ChooseMedia needs.
    bool MediaType(std::string_view value, std::string& error) {
        const auto table = PrinterSettings(printer_).MediaTable();
        const auto media = PrinterMedia(printer_, error);
        if (!table || !media) {
            // A reason already given by PrinterMedia is kept; the general text fills in when there
            // is none.
            if (error.empty()) error = "the printer's media list cannot be read";
            return false;
        }
        const Media* found = FindMedia(*media, value, error);
        if (!found) return false;
        for (const auto& record : *table) {
            if (record.mediaNumber != found->number) continue;
            // A nonzero result is the number of a message to show. It becomes a note and does not
            // refuse the media.
            if (const std::uint32_t message = ChooseMedia(dm_, record)) Note(message);
            return true;
        }
        error = "media " + std::to_string(found->number) + " is not in the printer's media list";
        return false;
    }

    bool Copies(std::string_view value, std::string& error) {
        // The upper limit is never below the lower one: if the model reports 0 copies, the maximum
        // becomes kMinCopies and the range still holds one value.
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
        // With neither flag set the flags stay as they are, so choosing an orientation does not
        // create a lock. Otherwise both are cleared before one is set, which keeps them from being
        // set together.
        if ((dm_.orientationFlags & (kOrientationPortrait | kOrientationLandscape)) != 0) {
            // A locked orientation follows the choice.
            dm_.orientationFlags &= ~(kOrientationPortrait | kOrientationLandscape);
            dm_.orientationFlags |= portrait ? kOrientationPortrait : kOrientationLandscape;
        }
        return true;
    }

    // Turning rotation off is refused for a paper of the forced-rotation kind. The test looks at
    // dm_ as the earlier words left it; turning rotation on is accepted for every paper.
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
        // Cut counts are looked at only when the cutter is turned on; turning it off leaves them
        // alone and gives no note.
        if (on && RaiseCutCounts(dm_)) Note(cut::kMessageShortLabel);
    }

    port::PrinterHandle printer_;
    std::uint64_t model_;
    DevMode& dm_;
    std::vector<std::string> notes_;
};

} // namespace

// Usage or Refused comes with error set, and notes are appended to what the caller's list already
// holds. If failed is not null, a failure stores the index of the offending word there, or
// assignments.size() when no single word is to blame.
EditOutcome EditDeviceMode(std::u16string_view printerName, port::PrinterHandle printer, std::uint64_t model,
                           const std::vector<std::string>& assignments, DevMode& dm, std::vector<std::string>& notes,
                           std::string& error, std::size_t* failed) {
    const auto fail = [&](std::size_t index, EditOutcome outcome) {
        if (failed) *failed = index;
        return outcome;
    };
    // Every value's form is checked before anything is changed; the paper
    // and cut fields are then set as those pages' choices set them, and the
    // rest through the document sheet's pages.
    SettingsEdit edit(printer, model, dm);
    std::vector<Assignment> onSheet;
    // Runs parallel to onSheet and maps a position there back to the user's word. For "cut=on
    // cyan=5 copies=2 density=3", direct holds 0 and 2 and sheetIndex holds 1 and 3, so a refusal
    // of onSheet[1] is reported as word 3.
    std::vector<std::size_t> sheetIndex;
    std::vector<std::size_t> direct;
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        const std::string_view word = assignments[i];
        const auto eq = word.find('=');
        // A word without '=' or with an unknown key also goes to direct, where Apply words the
        // error for it.
        if (eq != std::string_view::npos && IsSheetSetting(word.substr(0, eq))) {
            // Sheet values are checked in this first pass, so a malformed one ends the call while
            // dm is still untouched.
            if (!CheckSheetValue(word.substr(0, eq), word.substr(eq + 1), error)) return fail(i, EditOutcome::Usage);
            onSheet.emplace_back(word.substr(0, eq), word.substr(eq + 1));
            sheetIndex.push_back(i);
        } else {
            direct.push_back(i);
        }
    }
    for (const std::size_t i : direct) {
        switch (edit.Apply(assignments[i], error)) {
        case Verdict::Taken:
        case Verdict::Sheet: break;
        case Verdict::Usage: return fail(i, EditOutcome::Usage);
        case Verdict::Refused: return fail(i, EditOutcome::Refused);
        }
    }
    // The notes are handed over once the whole direct group has passed, ahead of those the sheet
    // adds.
    for (const auto& note : edit.notes()) notes.push_back(note);
    if (!onSheet.empty()) {
        DocumentSheet sheet;
        // The sheet starts from dm with the direct changes already in it. A failure to open
        // belongs to no single word, hence the index past the end.
        if (!sheet.Open(printerName, dm, error)) return fail(assignments.size(), EditOutcome::Refused);
        // Starts one past the last entry, so if ApplySheetSettings names no culprit, the bounds
        // test below falls back to assignments.size().
        std::size_t refused = onSheet.size();
        if (!ApplySheetSettings(sheet, onSheet, notes, error, &refused)) {
            return fail(refused < sheetIndex.size() ? sheetIndex[refused] : assignments.size(), EditOutcome::Refused);
        }
        // The sheet's working copy replaces dm as a whole, after all its settings were accepted.
        // It was opened on dm, which is why the direct changes must come before it.
        dm = sheet.working();
    }
    // Comes last so that it works on the final values of both groups, including a dm just replaced
    // by the sheet's copy.
    NameCurrentSettings(model, dm);
    return EditOutcome::Done;
}

} // namespace ktr::tool
