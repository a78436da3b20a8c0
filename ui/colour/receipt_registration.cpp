/*
 * Runs the dialog that prints charts of patches around a document colour and registers a chosen
 * patch as its replacement. Printing a normal chart locks the base colour and unlocks refining,
 * registering and abandoning; registering or abandoning returns the controls to the first stage.
 * The registrations live in the printer's data, so a change is written there at once and the list
 * is then read back from it, not edited in memory. Controls written by the code itself would look
 * like user input, so a flag keeps the notification handler out meanwhile.
 */
#include "ui/colour/receipt_registration.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text.h"
#include "ui/colour/chart_printing.h"
#include "ui/colour/receipt_chart.h"
#include "ui/colour/receipt_colours.h"
#include "ui/colour/receipt_export.h"
#include "ui/colour/receipt_selection.h" // ColourText and the list's column texts
#include "ui/core/administered_printer.h"
#include "ui/core/numeric_edit.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/screen_dpi.h"
#include "ui/paper/dialog_layout.h"
#include "ui/paper/settings_list_dialog.h"

namespace ktr {

using namespace registration;

namespace {

constexpr port::Colour kButtonFace{240, 240, 240};
constexpr std::int32_t kColourChars = 3; // a colour edit takes "255"
constexpr std::int32_t kSevenPatches = 7;
constexpr std::int32_t kTwentyFivePatches = 25;
// Only the number of sizes is used, for the items "1" and "2". ChartSize turns an item into a
// patch count and PrintChart turns that count into a chart kind, so a third size needs a case in
// both.
constexpr std::int32_t kChartSizes[] = {kSevenPatches, kTwentyFivePatches};
constexpr std::int32_t kFineKinds = kFineChartKinds;

// What one chart print leaves behind while the dialog is open.
struct ChartState {
    // Register does nothing until this is set.
    bool printed = false;
    Rgb base{}; // the document colour the chart is around
    bool fine = false;
    std::vector<ChartPatch> patches; // the last chart printed
    std::vector<ChartPatch> normal;  // the normal chart its fine charts refine
    // The step of the normal chart, used again for the fine charts around its patches.
    std::int32_t step = 0;
};

// Three kinds of index meet here and must not be mixed: a list row, the table entry that rows_
// gives for it, and a patch number in the chart last printed. The sheet context is held by
// reference and has to outlive the dialog.
class ReceiptRegistration : public port::DialogController {
public:
    ReceiptRegistration(PropertySheetContext& ctx, EndDialog end) : ctx_(ctx), end_(std::move(end)) {}

    // The order matters: dialog_ is set before Reset and Refill, which work through it; ranges and
    // items exist before Reset sets positions and picks defaults; the columns exist before Refill
    // adds rows.
    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        dialog.SetText(port::kWindow, LoadText(ctx_.model, kCaptionText));
        for (const auto& row : kColourRows) {
            dialog.SetRange(row.updown, 0, kColourMax);
            dialog.SetRange(row.trackbar, 0, kColourMax);
            dialog.SetEditFilter(row.edit, port::EditFilter::Digits);
            dialog.SetTextLimit(row.edit, kColourChars);
        }
        dialog.SetTextLimit(kName, static_cast<std::int32_t>(kReceiptNameMaxTyped));
        dialog.ClearItems(kChartSize);
        for (std::size_t i = 0; i < std::size(kChartSizes); ++i)
            dialog.AddItem(kChartSize, FromUtf8(std::to_string(i + 1)));
        dialog.ClearItems(kStep);
        for (std::size_t i = 0; i < std::size(kChartSteps); ++i) {
            dialog.AddItem(kStep, LoadText(ctx_.model, kFirstStepText + static_cast<std::uint32_t>(i)));
        }
        dialog.ClearItems(kFineKind);
        for (std::int32_t i = 0; i < kFineKinds; ++i) {
            dialog.AddItem(kFineKind, LoadText(ctx_.model, kFirstFineKindText + static_cast<std::uint32_t>(i)));
        }
        // Column widths in design pixels, scaled to the screen.
        const std::int32_t dpi = CurrentScreenDpi().x;
        dialog.SetColumns(kList,
                          {{u"No.", ScaleToScreen(dpi, 40)},
                           {LoadText(ctx_.model, receipt_selection::kTextDocumentColour), ScaleToScreen(dpi, 120)},
                           {LoadText(ctx_.model, receipt_selection::kTextReplacementColour), ScaleToScreen(dpi, 130)},
                           {LoadText(ctx_.model, receipt_selection::kTextName), ScaleToScreen(dpi, 130)}});
        Reset(Rgb{});
        Refill(0);
    }

    void Command(port::ControlId id, port::Notification what) override {
        // Without the showing_ test, a text set by SetChannel or Typed could come back as an
        // EditChanged and be handled as typing.
        if (!dialog_ || showing_) return;
        for (std::size_t i = 0; i < std::size(kColourRows); ++i) {
            const auto& row = kColourRows[i];
            if (id != row.edit) continue;
            if (what == port::Notification::EditChanged) Typed(i);
            if (what == port::Notification::FocusLost) {
                showing_ = true;
                // Goes around SetChannel, because typing has already brought base_ and the other
                // two controls up to date; only the text is tidied.
                dialog_->SetText(row.edit, IntegerOnLeave(dialog_->Text(row.edit)));
                showing_ = false;
            }
            return;
        }
        if (what == port::Notification::SelectionChanged) {
            if (id == kChartSize) ShowPatchCount();
            if (id == kList) ShowSelection();
            return;
        }
        if (what != port::Notification::Clicked) return;
        switch (id) {
        case kPrint: PrintChart(false); break;
        case kPrintFine: PrintChart(true); break;
        case kAbandon:
            // Back to the state after opening, the colour values 0 again.
            if (ShowDriverMessage(dialog_, kAskAbandon) == port::kChoseYes) Reset(Rgb{});
            break;
        case kRegister: Register(); break;
        case kDelete: Delete(); break;
        case kShowSettings: ShowSettings(); break;
        case kExport: Export(); break;
        case kImport: Import(); break;
        case kHelp: Help(); break;
        case kClose:
        case port::kCommandCancel:
            // Registrations, deletions and imports are already stored by now, so closing gives up
            // just the current chart and there is no cancel result to report.
            if (ShowDriverMessage(dialog_, kAskClose) == port::kChoseYes && end_) end_(*dialog_, kDialogOk);
            break;
        default: break;
        }
    }

    void Spin(port::ControlId id, std::int32_t step) override {
        for (std::size_t i = 0; i < std::size(kColourRows); ++i) {
            // The step is added to base_, not to the control's own position, and SetChannel limits
            // the sum: 254 with a step of 5 gives 259 and ends at 255, 0 with a step of -1 stays
            // 0.
            if (kColourRows[i].updown == id) SetChannel(i, base_[i] + step, true);
        }
    }

    void Scroll(port::ControlId id, std::int32_t position) override {
        for (std::size_t i = 0; i < std::size(kColourRows); ++i) {
            // Unlike the up-down control's step, the trackbar reports the new value itself.
            if (kColourRows[i].trackbar == id) SetChannel(i, position, true);
        }
    }

    void Draw(port::ControlId id, port::Canvas& canvas) override {
        const port::Size extent = canvas.Extent();
        const port::Rect all{0, 0, extent.width, extent.height};
        if (id == kSwatch) canvas.FillRect(all, {base_[0], base_[1], base_[2]});
        if (id != kListSwatch) return;
        // Plain button grey stands for no selected row, so the swatch does not keep the colour of
        // a row that is gone.
        port::Colour colour = kButtonFace;
        if (const auto entry = SelectedEntry()) {
            const auto& r = table_.entries[*entry].replacement;
            colour = {r[0], r[1], r[2]};
        }
        canvas.FillRect(all, colour);
    }

    void Help() override { OpenHelpTopic(dialog_, kHelpTopic); }

private:
    // The base colour from one of its controls: the others follow.
    void SetChannel(std::size_t i, std::int32_t value, bool showText) {
        // The limit comes before the cast to a byte; 256 would otherwise wrap to 0.
        value = std::clamp(value, 0, kColourMax);
        base_[i] = static_cast<std::uint8_t>(value);
        showing_ = true;
        // Typing passes false here, so that the edit box is not rewritten under the user's caret.
        if (showText) dialog_->SetText(kColourRows[i].edit, FromUtf8(std::to_string(value)));
        dialog_->SetPosition(kColourRows[i].trackbar, value);
        dialog_->SetPosition(kColourRows[i].updown, value);
        // Cleared outright and not restored to its former value, so a call from inside another
        // showing_ section would end that section early.
        showing_ = false;
        dialog_->Redraw(kSwatch);
    }

    // A typed colour value: one above 255 is written back as 255, so that
    // the box shows the value the chart is printed with.
    void Typed(std::size_t i) {
        const port::ControlId edit = kColourRows[i].edit;
        const std::int32_t typed = ReadInteger(dialog_->Text(edit));
        // SetChannel limits the value itself. For a typed "300" base_ and the two other controls
        // go to 255 here while the box still reads 300; the lines below then replace its text. For
        // "128" nothing more is needed.
        SetChannel(i, typed, false);
        if (typed <= kColourMax) return;
        showing_ = true;
        ReplaceTyped(*dialog_, edit, FromUtf8(std::to_string(kColourMax)));
        showing_ = false;
    }
    void ShowPatchCount() { dialog_->SetText(kPatchCount, FromUtf8(std::to_string(ChartSize()))); }

    std::int32_t ChartSize() const {
        const std::int32_t pick = dialog_->SelectedItem(kChartSize);
        // Item 0 is the small chart; anything else, no selection included, counts as the large
        // one.
        return pick == 0 ? kSevenPatches : kTwentyFivePatches;
    }

    static void FillNumbers(port::Dialog& d, port::ControlId id, std::size_t count) {
        d.ClearItems(id);
        // The items are "0" to count - 1, so an item's position, its number and the index into the
        // patch vector are the same: 7 patches give "0" to "6", and "3" means patches[3].
        for (std::size_t k = 0; k < count; ++k) d.AddItem(id, FromUtf8(std::to_string(k)));
        d.SelectItem(id, 0);
    }

    // The controls as after opening, on the base colour `base`.
    void Reset(const Rgb& base) {
        // Forgets the printed chart, so nothing can be refined or registered until a new normal
        // chart is printed.
        chart_ = {};
        showing_ = true;
        dialog_->SelectItem(kChartSize, kDefaultChartSize);
        dialog_->SelectItem(kStep, kDefaultStep);
        dialog_->SelectItem(kFineKind, 0);
        dialog_->SetText(kName, u"");
        FillNumbers(*dialog_, kRefinePatch, kTwentyFivePatches);
        FillNumbers(*dialog_, kRegisterPatch, kTwentyFivePatches);
        // Has to end before the loop, since each SetChannel call opens and closes its own section.
        showing_ = false;
        for (std::size_t i = 0; i < base.size(); ++i) SetChannel(i, base[i], true);
        // Called directly because the selection change of the size box above may have been ignored
        // under showing_.
        ShowPatchCount();
        EnableChartControls(true);
    }

    // Before a chart: the colour and the chart's own controls; after one:
    // refining, registering and abandoning it.
    void EnableChartControls(bool beforeChart) {
        for (const auto& row : kColourRows) {
            // The base colour stays locked while a chart is in use, so the colour on display
            // remains the one the patches were made around.
            for (const auto id : {row.edit, row.updown, row.trackbar}) dialog_->Enable(id, beforeChart);
        }
        for (const auto id : {kChartSize, kStep, kPrint}) dialog_->Enable(id, beforeChart);
        for (const auto id : {kRefinePatch, kFineKind, kPrintFine, kAbandon, kRegisterPatch, kName, kRegister}) {
            dialog_->Enable(id, !beforeChart);
        }
    }

    std::int32_t Step() const {
        const std::int32_t pick =
            std::clamp(dialog_->SelectedItem(kStep), 0, static_cast<std::int32_t>(std::size(kChartSteps)) - 1);
        return kChartSteps[static_cast<std::size_t>(pick)];
    }

    void PrintChart(bool fine) {
        std::vector<ChartPatch> patches;
        if (fine) {
            // A fine chart is centred on a patch of the normal chart, not of the last fine one, so
            // refining does not drift from one fine chart to the next. Before a normal chart
            // exists chart_.normal is empty and the test returns.
            const std::int32_t around = dialog_->SelectedItem(kRefinePatch);
            if (around < 0 || static_cast<std::size_t>(around) >= chart_.normal.size()) return;
            const std::int32_t kind = std::clamp(dialog_->SelectedItem(kFineKind), 0, kFineKinds - 1);
            patches = ChartPatches(chart_.normal[static_cast<std::size_t>(around)].colour, chart_.step, ChartKind::Fine,
                                   kind);
        } else {
            // Kept in the state because fine charts take their step from here, not from the
            // control.
            chart_.step = Step();
            patches = ChartPatches(base_, chart_.step,
                                   ChartSize() == kSevenPatches ? ChartKind::Seven : ChartKind::TwentyFive);
        }
        // Any other outcome leaves the patches, the number lists and the enabled controls as they
        // were, so an earlier chart can still be registered from.
        if (PrintReceiptChart(dialog_, ctx_, patches, fine) != ChartOutcome::Printed) return;
        chart_.printed = true;
        chart_.fine = fine;
        chart_.patches = patches;
        // The numbers to register from follow the chart just printed, while those to refine follow
        // the normal chart. After 25 normal patches both lists run from 0 to 24; a fine chart then
        // refills only this one.
        FillNumbers(*dialog_, kRegisterPatch, patches.size());
        // A fine chart leaves the controls as the normal chart set them, so
        // that another patch of that chart can be refined.
        if (fine) return;
        chart_.base = base_;
        chart_.normal = patches;
        FillNumbers(*dialog_, kRefinePatch, patches.size());
        EnableChartControls(false);
    }

    void Register() {
        const std::int32_t pick = dialog_->SelectedItem(kRegisterPatch);
        // The pick indexes the last chart printed, fine or normal, and is checked against that
        // chart's own size.
        if (!chart_.printed || pick < 0 || static_cast<std::size_t>(pick) >= chart_.patches.size()) return;
        std::u16string name = dialog_->Text(kName).substr(0, kReceiptNameMaxTyped);
        // An empty box stores a readable text in place of a blank name.
        if (name.empty()) name = LoadText(ctx_.model, kTextNoName);
        const AdministeredPrinter printer(ctx_.printerName);
        if (!printer) return;
        // The document colour comes from the chart state, the replacement from the chosen patch,
        // and the device mode is the sheet's working one, stored beside them for ShowSettings.
        RegisterReceiptColour(printer.settings(), chart_.base, chart_.patches[static_cast<std::size_t>(pick)].colour,
                              name, ctx_.working);
        // A new registration is appended, so it is the last listed row: with 3 rows before, 4 are
        // listed now and row 3 is selected.
        Refill(static_cast<std::int32_t>(ReadReceiptColours(printer.settings()).Listed().size()) - 1);
        // Back to the first stage but on the same document colour, unlike abandoning, which goes
        // back to 0.
        Reset(base_);
    }

    void Delete() {
        const auto entry = SelectedEntry();
        if (!entry || ShowDriverMessage(dialog_, kAskDelete) != port::kChoseYes) return;
        const AdministeredPrinter printer(ctx_.printerName);
        if (!printer) return;
        // Takes the entry index, not the row. With flags 0x11, 0 and 0x11 the list has two rows,
        // and deleting row 1 removes entry 2.
        RemoveReceiptColour(printer.settings(), *entry);
        Refill(0);
    }

    void ShowSettings() {
        // The index fits settings as well as entries, because reading the table fills missing
        // settings with zeroed records.
        if (const auto entry = SelectedEntry()) RunSettingsListDialog(dialog_, table_.settings[*entry]);
    }

    port::FileRequest FileRequestFor(std::uint32_t title) const {
        port::FileRequest request;
        request.title = LoadText(ctx_.model, title);
        request.filterName = kReceiptExportFilter;
        request.filterPattern = kReceiptExportPattern;
        request.defaultExtension = u"bin";
        request.initialPath = kReceiptExportDefaultName;
        return request;
    }

    void Export() {
        const auto path = port::AskSaveFile(dialog_, FileRequestFor(kExportTitleText));
        if (!path) return;
        // The whole table is written, including entries with flags 0 that the list leaves out.
        const auto bytes = EncodeReceiptExport(table_);
        // Binary mode keeps a byte of 0x0A from being expanded to two on Windows, which would
        // shift every record after it.
        std::ofstream out(std::filesystem::path(*path), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    void Import() {
        const auto path = port::AskOpenFile(dialog_, FileRequestFor(kImportTitleText));
        if (!path) return;
        std::ifstream in(std::filesystem::path(*path), std::ios::binary);
        std::vector<std::uint8_t> bytes;
        // The size of a file with as many entries as the printer data can hold: 4 bytes of header
        // and 1464 for each entry, so 2 entries take 2932 bytes.
        constexpr std::size_t kLargest = kReceiptExportHeaderBytes + kMaxReceiptEntries * kReceiptRecordBytes;
        char chunk[4096];
        // Stops soon after the largest useful size, so a huge file picked by mistake is not read
        // whole; the vector can pass the limit by at most one chunk.
        while (in && bytes.size() <= kLargest) {
            in.read(chunk, sizeof chunk);
            // The last read usually comes up short and ends the loop, but gcount still gives its
            // bytes: 10000 bytes arrive as 4096, 4096 and 1808. A file that does not open leaves
            // the vector empty for the parser to judge.
            bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        }
        std::string error;
        const auto imported = ParseReceiptExport(bytes, error);
        if (!imported) {
            port::ShowMessageBox(dialog_, FromUtf8(error), LoadText(ctx_.model, kCaptionText), port::kStyleWarning);
            return;
        }
        const AdministeredPrinter printer(ctx_.printerName);
        if (!printer) return;
        AppendReceiptColours(printer.settings(), *imported);
        Refill(0);
    }

    // The list of registered colours again, row `select` selected.
    void Refill(std::int32_t select) {
        // Reading needs no more than Use access, so the list also fills for a user who may not
        // administer the printer. If the printer cannot be opened, the table is emptied and does
        // not keep old rows.
        if (const port::PrinterHandle printer = port::OpenPrinter(ctx_.printerName, port::PrinterAccess::Use)) {
            table_ = ReadReceiptColours(PrinterSettings(printer));
            port::ClosePrinter(printer);
        } else {
            table_ = {};
        }
        // Must be renewed together with the table, since its indices point into it.
        rows_ = table_.Listed();
        dialog_->ClearRows(kList);
        std::int32_t number = 0;
        for (const std::size_t i : rows_) {
            const auto& e = table_.entries[i];
            dialog_->AddRow(kList, {FromUtf8(std::to_string(++number)), ColourText(e.source), ColourText(e.replacement),
                                    table_.NameOf(i)});
        }
        // The empty case is split off because clamp needs its lower bound not above the upper one,
        // and with no rows the upper one would be -1. A row beyond the end selects the last.
        dialog_->SelectItem(kList, rows_.empty() ? -1 : std::clamp(select, 0, number - 1));
        ShowSelection();
    }

    std::optional<std::size_t> SelectedEntry() const {
        // dialog_ can still be null here, because Draw asks for the selection without testing it.
        const std::int32_t row = dialog_ ? dialog_->SelectedItem(kList) : -1;
        if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return std::nullopt;
        return rows_[static_cast<std::size_t>(row)];
    }

    void ShowSelection() {
        const bool selected = SelectedEntry().has_value();
        // Exporting depends on there being rows at all, the other two buttons on a selected one.
        dialog_->Enable(kExport, !rows_.empty());
        dialog_->Enable(kShowSettings, selected);
        dialog_->Enable(kDelete, selected);
        dialog_->Redraw(kListSwatch);
    }

    PropertySheetContext& ctx_;
    EndDialog end_;
    port::Dialog* dialog_ = nullptr;
    // True while the code itself writes to controls; Command ignores notifications during that
    // time.
    bool showing_ = false;
    Rgb base_{};
    ChartState chart_;
    ReceiptColourTable table_;
    std::vector<std::size_t> rows_; // entry index of each list row
};

} // namespace

// An empty end is accepted; closing then leaves the dialog open.
std::unique_ptr<port::DialogController> MakeReceiptRegistration(PropertySheetContext& ctx, EndDialog end) {
    return std::make_unique<ReceiptRegistration>(ctx, std::move(end));
}

// The controller is owned here and lives until the modal run returns; its end callback passes the
// code to EndModalDialog.
std::int32_t RunReceiptRegistration(port::Dialog* owner, PropertySheetContext& ctx) {
    auto controller = MakeReceiptRegistration(
        ctx, [](port::Dialog& dialog, std::int32_t code) { port::EndModalDialog(dialog, code); });
    return port::RunModalDialog(owner, ReceiptRegistrationTemplate(), *controller);
}

} // namespace ktr
