#include "ui/paper/favourites_manager.h"

#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text.h"
#include "ui/core/administered_printer.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/dialog_layout.h"
#include "ui/paper/favourites.h"
#include "ui/paper/settings_list.h"
#include "ui/paper/settings_name.h"

namespace ktr {

namespace {

using namespace favourites_manager;
using namespace favourites;
using port::ControlKind;

constexpr port::ControlTemplate kControls[] = {
    {kEntriesGroup, ControlKind::Group, 10, 8, 361, 190, u"Entries"},
    {kEntriesLabel, ControlKind::Text, 20, 26, 200, 14, u"Favorites:"},
    {kEntries, ControlKind::Combo, 20, 42, 240, 146, u""},
    {kRename, ControlKind::Button, 270, 42, 90, 24, u"Rename"},
    {kNameLabel, ControlKind::Text, 10, 208, 60, 14, u"Name:"},
    {kName, ControlKind::Edit, 72, 204, 188, 20, u""},
    {kSave, ControlKind::Button, 270, 202, 90, 24, u"Save"},
    {kDelete, ControlKind::Button, 270, 232, 90, 24, u"Delete"},
    {kSettingsLabel, ControlKind::Text, 10, 262, 200, 14, u"Settings:"},
    {kSettings, ControlKind::ListView, 10, 278, 361, 146, u""},
    {kOk, ControlKind::Button, 101, 436, 85, 24, u"OK"},
    {kCancel, ControlKind::Button, 193, 436, 85, 24, u"Cancel"},
    {kHelp, ControlKind::Button, 286, 436, 85, 24, u"Help"},
};
// Derived from the template, so a control's position is edited in one place and holds at every
// resolution.
constexpr auto kPlacements = PlacementsOf(kControls);

constexpr port::DialogTemplate kTemplateOf{kTemplate, kDesignWidth, kDesignHeight, kControls, std::size(kControls)};
constexpr DialogLayout kLayout{kDesignWidth, kDesignHeight, kPlacements.data(), kPlacements.size()};

constexpr ControlText kCaptions[] = {
    {kRename, 4348}, {kEntriesGroup, 4339}, {kEntriesLabel, 4340}, {kNameLabel, 4341}, {kSettingsLabel, 4342},
    {kOk, 4336},     {kSave, 4343},         {kDelete, 4344},       {kCancel, 4346},    {kHelp, 4347},
};
constexpr ControlText kHelpTexts[] = {
    {kNameLabel, 5050}, {kName, 5050},         {kSettingsLabel, 5009}, {kSettings, 5009}, {kSave, 5051},
    {kDelete, 5053},    {kEntriesLabel, 5154}, {kEntries, 5154},       {kRename, 5052},
};

class FavouritesManager : public port::DialogController {
public:
    FavouritesManager(DevMode& working, std::uint32_t& position) : working_(working), position_(position) {}

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        ctx_ = CurrentSheet();
        std::int32_t status = 0;
        ApplyDialogLayout(CurrentScreenDpi(), dialog_, &kLayout, &status);
        dialog.SetText(port::kWindow, LoadUiText(kTitleText));
        SetControlTexts(dialog, kCaptions);
        AddTooltips(dialog, kHelpTexts);
        dialog.SetTextLimit(kName, static_cast<std::int32_t>(kNameChars));
        std::string error;
        if (ctx_) stored_ = read_ = ReadFavourites(PrinterSettings(ctx_->printer), error);
        if (!ctx_ || !stored_) {
            ShowDriverMessage(dialog_, kMessageUnreadable);
            port::EndModalDialog(*dialog_, port::kCommandCancel);
            return;
        }
        scaling_ = PrinterSettings(ctx_->printer).Dword(pd::APUI_BSCALING, 0) != 0;
        smallMargin_ = SpecialSettingsAllowed(PrinterSettings(ctx_->printer));
        FillEntries();
        Select(std::min<std::uint32_t>(working_.entrySetNumber, EntryCount() - 1));
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (!stored_ || filling_) return;
        if (id == kEntries && what == port::Notification::SelectionChanged) {
            const std::int32_t index = dialog_->SelectedItem(kEntries);
            if (index >= 0) Select(static_cast<std::uint32_t>(index));
            return;
        }
        if (id == kName && what == port::Notification::EditChanged) {
            NameTyped();
            return;
        }
        if (what != port::Notification::Clicked) return;
        switch (id) {
        case kRename:
            renaming_ = true;
            dialog_->Enable(kName, true);
            // The name to be typed over.
            dialog_->SetFocus(kName);
            dialog_->SelectText(kName, 0, -1);
            break;
        case kSave: Save(); break;
        case kDelete: Delete(); break;
        case kOk: Ok(); break;
        case kCancel: port::EndModalDialog(*dialog_, port::kCommandCancel); break;
        case kHelp: OpenHelpTopic(dialog_, kHelpTopic); break;
        default: break;
        }
    }

    void ContextHelp(port::ControlId id) override {
        if (dialog_) ShowControlHelp(*dialog_, id, kHelpTexts);
    }
    void ContextMenu(port::ControlId id, port::Point at) override {
        if (dialog_) ShowControlMenu(*dialog_, id, at, kHelpTexts);
    }

private:
    std::uint32_t EntryCount() const { return kFixedEntries + stored_->count; }
    bool IsFixed(std::uint32_t position) const { return position < kFixedEntries; }
    std::size_t Slot(std::uint32_t position) const { return position - kFixedEntries; }

    void FillEntries() {
        filling_ = true;
        dialog_->ClearItems(kEntries);
        // The entry whose name equals that of the working settings gets the mark. The mark is part
        // of the list text, so names are taken from `stored_` and not read back from the
        // drop-down.
        const std::u16string_view working = FieldText(working_.entrySetName);
        const auto entry = [&](const std::u16string& name) {
            dialog_->AddItem(kEntries, (name == working ? kCurrentMark : u"") + name);
        };
        // The order has to match the positions: the current settings at 0, the defaults at 1, then
        // slot i at i + 2.
        entry(LoadUiText(kTextCurrentSettings));
        entry(LoadUiText(kTextDefaultSettings));
        for (std::size_t i = 0; i < stored_->count; ++i) entry(stored_->Name(i));
        filling_ = false;
    }

    void ShowSettings(const DevMode& dm) {
        FillSettingsList(*dialog_, kSettings, ctx_->model, ctx_->resources, dm, ctx_->media, scaling_, !listReady_);
        listReady_ = true;
    }

    void Select(std::uint32_t position) {
        selected_ = position;
        renaming_ = false;
        filling_ = true;
        dialog_->SelectItem(kEntries, static_cast<std::int32_t>(position));
        if (IsFixed(position)) {
            dialog_->SetText(kName, u"");
            for (auto id : {kName, kSave, kOk}) dialog_->Enable(id, true);
            for (auto id : {kDelete, kRename}) dialog_->Enable(id, false);
            DevMode shown = working_;
            if (position == kDefaultSettingsPosition) BuildDefaultDevMode(ctx_->model, ctx_->printer, shown);
            filling_ = false;
            ShowSettings(shown);
            return;
        }
        const FavouriteSlot& slot = stored_->block.slots[Slot(position)];
        dialog_->SetText(kName, stored_->Name(Slot(position)));
        dialog_->Enable(kName, false);
        filling_ = false;
        if (slot.inUse != kInUse) {
            ShowDriverMessage(dialog_, kMessageEmptySlot);
            return;
        }
        ShowSettings(slot.settings);
        const bool available = FavouritePaperAvailable(slot.settings, smallMargin_, false);
        for (auto id : {kSave, kDelete, kRename, kOk}) dialog_->Enable(id, available);
    }

    void NameTyped() {
        // Spaces are refused and tabs removed as they are typed or pasted.
        std::u16string name = dialog_->Text(kName);
        std::u16string kept;
        for (char16_t c : name) {
            if (!RefusedInFavouriteName(c) && c != u'\t') kept.push_back(c);
        }
        if (kept.size() > kNameChars) kept.resize(kNameChars);
        // The edit is rewritten just when something was taken out or cut to 16 characters; the
        // flag keeps that rewrite from coming back here as typing.
        if (kept != name) {
            filling_ = true;
            dialog_->SetText(kName, kept);
            filling_ = false;
        }
        // Makes OK ask about an unsaved name.
        if (IsFixed(selected_) || renaming_) modified_ = true;
    }

    // Re-reads the stored favourites so that what another sheet stored
    // meanwhile is kept; false when they cannot be read.
    bool Refresh() {
        std::string error;
        auto fresh = ReadFavourites(PrinterSettings(ctx_->printer), error);
        if (!fresh) return false;
        stored_ = *fresh;
        read_ = *fresh;
        return true;
    }

    // Writes the changed favourites as one edit, only over the favourites
    // they were made from: a change another sheet or program stored since
    // the last Refresh is never overwritten (the store fails instead, and
    // the list shows what is stored now).
    bool Store() {
        const AdministeredPrinter printer(ctx_->printerName);
        const bool stored = printer && read_ && EditPrinterData(printer.settings().printer(), [&] {
                                std::string error;
                                const auto now = ReadFavourites(printer.settings(), error);
                                if (!now || now->count != read_->count ||
                                    std::memcmp(&now->block, &read_->block, sizeof now->block) != 0) {
                                    return false;
                                }
                                return WriteFavouritesWithCount(printer.settings(), stored_->count, stored_->block);
                            });
        if (!stored) {
            ShowDriverMessage(dialog_, kMessageStoreFailed);
            if (Refresh()) FillEntries();
            return false;
        }
        read_ = stored_;
        return true;
    }

    // Returns true when something was saved.
    bool Save() {
        const std::u16string name = dialog_->Text(kName);
        switch (CheckFavouriteName(name, ctx_->model)) {
        case FavouriteNameProblem::Empty: ShowDriverMessage(dialog_, kMessageNoName); return false;
        case FavouriteNameProblem::Reserved: ShowDriverMessage(dialog_, kMessageReservedName); return false;
        default: break;
        }
        // The old name is kept as a copy, because Refresh replaces the list and the favourite may
        // then be in another slot or gone.
        const std::optional<std::u16string> renamed =
            renaming_ && !IsFixed(selected_) ? std::optional(stored_->Name(Slot(selected_))) : std::nullopt;
        if (!Refresh()) {
            ShowDriverMessage(dialog_, kMessageUnreadable);
            return false;
        }
        std::optional<std::size_t> slot = stored_->Find(name);
        // Without this, saving a rename with the name unchanged would ask to overwrite the
        // favourite with itself.
        if (renamed && slot && stored_->Name(*slot) == *renamed) slot.reset(); // same name kept
        if (slot && port::kChoseYes != ShowDriverMessage(dialog_, kMessageOverwrite, name)) return false;
        if (slot) {
            OverwriteFavourite(*stored_, *slot, working_);
        } else if (renamed) {
            const auto target = stored_->Find(*renamed);
            if (!target) return false;
            RenameFavourite(*stored_, *target, name);
            // The working settings follow the new name; otherwise the drop-down would lose its
            // mark and Delete would no longer see that the favourite is in use.
            if (FieldText(working_.entrySetName) == *renamed) SetFieldText(working_.entrySetName, name);
            slot = target;
        } else {
            // With a maximum of 10, a count of 10 is refused here. This is the same limit
            // AddFavourite tests, so the call below does not fail.
            if (stored_->count + 1 > stored_->maximum) {
                ShowDriverMessage(dialog_, kMessageFull);
                return false;
            }
            if (port::kChoseYes != ShowDriverMessage(dialog_, kMessageConfirmSave, name)) {
                // The name stays unsaved, so OK will ask about it.
                modified_ = true;
                return false;
            }
            AddFavourite(*stored_, working_, name);
            slot = stored_->count - 1;
        }
        if (!Store()) return false;
        modified_ = false;
        FillEntries();
        // Slot 3, for example, is selected as position 5. Select also ends the rename and locks
        // the name edit again.
        Select(static_cast<std::uint32_t>(*slot + kFixedEntries));
        return true;
    }

    void Delete() {
        if (IsFixed(selected_)) return;
        const std::u16string name = stored_->Name(Slot(selected_));
        // In use is judged by name and not by position, and before the user is asked to confirm.
        if (FieldText(working_.entrySetName) == name) {
            ShowDriverMessage(dialog_, kMessageInUse);
            return;
        }
        if (port::kChoseYes != ShowDriverMessage(dialog_, kMessageDelete, name)) return;
        if (!Refresh()) return;
        // Looked up again after the refresh, since another sheet may have shifted the slots or
        // removed this favourite.
        const auto slot = stored_->Find(name);
        if (!slot) return;
        RemoveFavourite(*stored_, *slot);
        if (!Store()) return;
        const std::uint32_t position = static_cast<std::uint32_t>(*slot + kFixedEntries);
        // Favourites behind the removed one move down by one: if position 3 goes, working settings
        // at 5 are now at 4.
        if (working_.entrySetNumber > position) --working_.entrySetNumber;
        FillEntries();
        // The next favourite now has the removed one's position. After the last one is removed
        // there is no next, so the new last entry is chosen.
        Select(std::min<std::uint32_t>(position, EntryCount() - 1));
    }

    void Ok() {
        if (modified_) {
            // Any answer but yes keeps the dialog open, and so does a save that fails or is
            // declined.
            if (port::kChoseYes != ShowDriverMessage(dialog_, kMessageUnsaved)) return;
            if (!Save()) return;
        }
        // Read after Save, which may have selected the entry just stored.
        position_ = selected_;
        port::EndModalDialog(*dialog_, port::kCommandOk);
    }

    DevMode& working_;
    std::uint32_t& position_;
    port::Dialog* dialog_ = nullptr;
    PropertySheetContext* ctx_ = nullptr;
    std::optional<Favourites> stored_;
    std::optional<Favourites> read_; // as last read from the store, before this dialog's change
    std::uint32_t selected_ = 0;
    bool modified_ = false, renaming_ = false, filling_ = false, listReady_ = false;
    bool scaling_ = false, smallMargin_ = false;
};

} // namespace

const port::DialogTemplate& FavouritesManagerTemplate() { return kTemplateOf; }

bool RunFavouritesManager(port::Dialog* owner, DevMode& working, std::uint32_t& position) {
    // A local is enough because the modal call returns after the dialog has ended.
    FavouritesManager manager(working, position);
    return port::RunModalDialog(owner, kTemplateOf, manager) == port::kCommandOk;
}

} // namespace ktr
