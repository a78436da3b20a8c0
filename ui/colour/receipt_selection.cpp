/*
 * Lets the user switch receipt colours on for a print job and tick which of the printer's
 * registered colours apply. The table is read once on opening, and the rows are built from that
 * copy whenever the box is switched. Nothing outside the dialog changes until OK, which puts the
 * ticks into the entry flags, stores them on the printer if it can be opened for administration,
 * and sets or clears the switch in the caller's device mode. The ticks thus belong to the printer,
 * while the switch belongs to the device mode.
 */
#include "ui/colour/receipt_selection.h"

#include <iterator>
#include <string>
#include <vector>

#include "platform/text.h"
#include "ui/colour/colour_page.h"
#include "ui/colour/receipt_colours.h"
#include "ui/core/screen_dpi.h"
#include "ui/paper/dialog_layout.h"

namespace ktr {

using namespace receipt_selection;

// Reads three bytes from the pointer, which must not be null: 255, 0, 16 gives "R:255 G:0 B:16".
// The registration dialog uses it for its list too, so both show colours alike.
std::u16string ColourText(const std::uint8_t* rgb) {
    return FromUtf8("R:" + std::to_string(rgb[0]) + " G:" + std::to_string(rgb[1]) + " B:" + std::to_string(rgb[2]));
}

namespace {

using port::ControlKind;
constexpr port::Colour kButtonFace{240, 240, 240};
constexpr ControlText kCaptions[] = {{kUse, 4896}, {kOk, 4592}, {kCancel, 5181}};

class ReceiptSelection : public port::DialogController {
public:
    ReceiptSelection(DevMode& dm, std::uint64_t model, std::u16string printerName, EndDialog end)
        : dm_(dm), model_(model), printerName_(std::move(printerName)), end_(std::move(end)) {}

    // The table, the right to administer and the state of the box must be in place before Fill,
    // which builds the rows from all three. If the printer cannot be opened, the table stays empty
    // and the list has no rows.
    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        dialog.SetText(port::kWindow, LoadText(model_, kCaptionText));
        // Column widths in design pixels, scaled to the screen.
        const std::int32_t dpi = CurrentScreenDpi().x;
        dialog.SetColumns(kList, {{u"No.", ScaleToScreen(dpi, 40)},
                                  {LoadText(model_, kTextDocumentColour), ScaleToScreen(dpi, 120)},
                                  {LoadText(model_, kTextReplacementColour), ScaleToScreen(dpi, 120)},
                                  {LoadText(model_, kTextName), ScaleToScreen(dpi, 140)}});
        SetControlTexts(dialog, kCaptions);
        administer_ = CanAdministerPrinter(&dialog, printerName_, false);
        if (const port::PrinterHandle printer = port::OpenPrinter(printerName_, port::PrinterAccess::Use)) {
            table_ = ReadReceiptColours(PrinterSettings(printer));
            port::ClosePrinter(printer);
        }
        // Tests one bit, as the field may hold others; Ok changes the same bit alone.
        dialog.SetChecked(kUse, (dm_.colourBlock.substitutionOn & colour_page::kSubstitutionOn) != 0);
        Fill();
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (!dialog_) return;
        if (id == kList && what == port::Notification::SelectionChanged) {
            dialog_->Redraw(kSwatch);
            return;
        }
        if (what != port::Notification::Clicked) return;
        // Rows are rebuilt from the flags in table_, which ticking does not touch, so switching
        // the box off and on again brings back the ticks as they were read.
        if (id == kUse) Fill();
        if (id == kOk) Ok();
        if (id == kCancel || id == adjustment::kCloseBox) {
            if (end_) end_(*dialog_, kDialogCancel);
        }
    }

    void Draw(port::ControlId id, port::Canvas& canvas) override {
        if (id != kSwatch || !dialog_) return;
        const port::Size extent = canvas.Extent();
        port::Colour colour = kButtonFace;
        const std::int32_t row = dialog_->SelectedItem(kList);
        // A disabled list counts as no selection, so the swatch is grey when the box is off or the
        // user may not administer the printer.
        if (row >= 0 && static_cast<std::size_t>(row) < rows_.size() && dialog_->IsEnabled(kList)) {
            const auto& r = table_.entries[rows_[static_cast<std::size_t>(row)]].replacement;
            colour = {r[0], r[1], r[2]};
        }
        canvas.FillRect({0, 0, extent.width, extent.height}, colour);
    }

private:
    // Holds the printer open for one scope and closes it on every way out. The handle is null when
    // opening fails, so test it before use.
    struct OpenedForAdministration {
        explicit OpenedForAdministration(std::u16string_view name)
            : handle(port::OpenPrinter(name, port::PrinterAccess::Administer)) {}
        ~OpenedForAdministration() {
            if (handle) port::ClosePrinter(handle);
        }
        // A copy would close the same handle a second time.
        OpenedForAdministration(const OpenedForAdministration&) = delete;
        OpenedForAdministration& operator=(const OpenedForAdministration&) = delete;
        port::PrinterHandle handle;
    };

    // The list while the box is checked: one row per listed entry, checked
    // when the entry is selected for use.
    void Fill() {
        dialog_->ClearRows(kList);
        // Cleared with the list because a row number is an index into rows_; with the box off both
        // stay empty.
        rows_.clear();
        const bool on = dialog_->IsChecked(kUse);
        if (on) {
            std::int32_t number = 0;
            for (const std::size_t i : table_.Listed()) {
                const auto& e = table_.entries[i];
                const std::int32_t row =
                    dialog_->AddRow(kList, {FromUtf8(std::to_string(++number)), ColourText(e.source),
                                            ColourText(e.replacement), table_.NameOf(i)});
                dialog_->SetRowChecked(kList, row, (e.flags & kReceiptColourSelected) != 0);
                // Entries with flags 0 have no row, so the entry index is kept here: flags 0x11, 0
                // and 0x11 give rows_ 0 and 2.
                rows_.push_back(i);
            }
        }
        dialog_->Enable(kList, on && administer_);
        dialog_->Enable(kSwatch, on && administer_);
        dialog_->Redraw(kSwatch);
    }

    void Ok() {
        const bool on = dialog_->IsChecked(kUse);
        // Sized by the table, not by the rows, as it is indexed by entry: a tick on row 1 of that
        // example sets chosen[2]. With the box off rows_ is empty and nothing is chosen.
        std::vector<bool> chosen(table_.size(), false);
        bool unnamed = false;
        const std::u16string noName = LoadText(model_, kTextNoName);
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            if (!dialog_->IsRowChecked(kList, static_cast<std::int32_t>(row))) continue;
            chosen[rows_[row]] = true;
            const std::u16string name = table_.NameOf(rows_[row]);
            // Once true it stays true, so one message covers any number of ticked entries that
            // still have the placeholder name.
            unnamed = unnamed || name == noName;
        }
        // Changes the copy in memory, so it has to come before the write. With the box on, an
        // entry at 0x11 left unticked becomes 0x10; with it off, 0x11 becomes 0x01.
        ChooseReceiptColours(table_, on, chosen);
        OpenedForAdministration printer(printerName_);
        // Without a handle the flags are not stored, but the device mode below still takes the
        // switch.
        if (printer.handle && !table_.entries.empty()) WriteReceiptEntries(PrinterSettings(printer.handle), table_);
        if (on) {
            dm_.colourBlock.substitutionOn |= colour_page::kSubstitutionOn;
            if (unnamed) ShowDriverMessage(dialog_, kMessageNoName);
        } else {
            dialog_->ClearRows(kList);
            dm_.colourBlock.substitutionOn &= ~colour_page::kSubstitutionOn;
        }
        if (end_) end_(*dialog_, kDialogOk);
    }

    // The caller's device mode, written only by Ok; it must outlive the dialog.
    DevMode& dm_;
    std::uint64_t model_;
    std::u16string printerName_;
    EndDialog end_;
    port::Dialog* dialog_ = nullptr;
    bool administer_ = false;
    ReceiptColourTable table_;
    std::vector<std::size_t> rows_; // entry index of each list row
};

// The texts of the box and the two buttons are replaced from kCaptions on opening. The list ends
// at 12 + 430 = 442, 10 before the swatch, and the swatch and Cancel both end at 512, 12 inside
// the width of 524.
constexpr port::ControlTemplate kControls[] = {
    {kUse, ControlKind::CheckBox, 12, 10, 300, 16, u"Use receipt colors"},
    {kList, ControlKind::ListView, 12, 32, 430, 180, u""},
    {kSwatch, ControlKind::Picture, 452, 32, 60, 60, u""},
    {kOk, ControlKind::Button, 326, 222, 90, 24, u"OK"},
    {kCancel, ControlKind::Button, 422, 222, 90, 24, u"Cancel"},
};

constexpr port::DialogTemplate kTemplateOf{kTemplate, 524, 258, kControls, std::size(kControls)};

} // namespace

const port::DialogTemplate& ReceiptSelectionTemplate() { return kTemplateOf; }

std::unique_ptr<port::DialogController> MakeReceiptSelection(DevMode& dm, std::uint64_t model,
                                                             std::u16string printerName, EndDialog end) {
    return std::make_unique<ReceiptSelection>(dm, model, std::move(printerName), std::move(end));
}

} // namespace ktr
