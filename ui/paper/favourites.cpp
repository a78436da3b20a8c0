/*
 * Keeps a printer's favourites, a fixed block of slots plus three counts in its printer data, and
 * puts a chosen one into a device mode. ReadFavourites checks the stored block and counts and
 * returns them as a Favourites value. The add, overwrite, rename and remove functions change only
 * that value, so a caller must pass the result to WriteFavouritesWithCount to keep it. Used slots
 * are packed from the start, and count is both their number and the index of the next free one.
 * ApplyFavourite works on list positions, where the fixed entries come before the slots.
 */
#include "ui/paper/favourites.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "outside/di/zrt45di.h"
#include "platform/text.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/model_factory_data.h"
#include "ui/core/page_services.h"
#include "ui/paper/paper_list.h"
#include "ui/paper/settings_name.h"

namespace ktr {

using namespace favourites;

// Compares names exactly and returns the first match. The second bound keeps the index inside the
// block even if count is larger than it.
std::optional<std::size_t> Favourites::Find(std::u16string_view name) const {
    for (std::size_t i = 0; i < count && i < kSlots; ++i) {
        if (Name(i) == name) return i;
    }
    return std::nullopt;
}

// Does not check the slot, which must lie below kSlots. The text is returned as a copy, so it
// outlives changes to the block.
std::u16string Favourites::Name(std::size_t slot) const {
    return std::u16string(FieldText(block.slots[slot].settings.entrySetName));
}

// Returns the first problem found, in the order empty, reserved, invalid. Duplicates are not
// looked for here; Find answers that.
FavouriteNameProblem CheckFavouriteName(std::u16string_view name, std::uint64_t model) {
    if (name.empty()) return FavouriteNameProblem::Empty;
    if (name == LoadText(model, kTextCurrentSettings) || name == LoadText(model, kTextDefaultSettings)) {
        return FavouriteNameProblem::Reserved;
    }
    // Counts UTF-16 units, so a character outside the basic plane takes two of them.
    if (name.size() > kNameChars) return FavouriteNameProblem::Invalid;
    for (char16_t c : name) {
        if (RefusedInFavouriteName(c) || c == u'\t') return FavouriteNameProblem::Invalid;
    }
    return FavouriteNameProblem::None;
}

bool InitFavourites(const PrinterSettings& settings, std::uint64_t model) {
    PrinterDataUnit unit(settings.printer(), port::DataUnit::Edit);
    if (!unit.began()) return false;
    // The block is cleared first and the counts then come from the model's factory data. A missing
    // factory value or a failed write returns before End(true) is reached.
    const std::vector<std::uint8_t> zeros(kBlockSize);
    if (!settings.WriteBinary(pd::APUI_ENTRYSET, zeros)) return false;
    const ModelFactoryData factory(model);
    const struct {
        const char16_t* name;
        std::uint32_t id;
    } counts[] = {{pd::APUI_ENTRYSETDEFNUM, difm::kIdEntrySetDefNum},
                  {pd::APUI_ENTRYSETNUM, difm::kIdEntrySetNum},
                  {pd::APUI_ENTRYSETMAXNUM, difm::kIdEntrySetMaxNum}};
    for (const auto& c : counts) {
        const auto value = factory.RegData(c.id);
        if (!value || !settings.WriteDword(c.name, *value)) return false;
    }
    return unit.End(true);
}

std::optional<Favourites> ReadFavourites(const PrinterSettings& settings, std::string& error) {
    // The block and its counts as one state, never an editor's half.
    PrinterDataUnit unit(settings.printer(), port::DataUnit::Read);
    if (!unit.began()) {
        // The system's error text is taken right after the failure, before another call can
        // replace it.
        error = "the favourites cannot be read: " + port::LastError();
        return std::nullopt;
    }
    const auto bytes = settings.Bytes(pd::APUI_ENTRYSET);
    if (!bytes) {
        error = "the favourites (APUI_ENTRYSET) cannot be read";
        return std::nullopt;
    }
    // The memcpy below takes exactly kBlockSize bytes, so a shorter block would be read past its
    // end.
    if (bytes->size() != kBlockSize) {
        error = "the favourites (APUI_ENTRYSET) are " + std::to_string(bytes->size()) + " bytes, not " +
                std::to_string(kBlockSize);
        return std::nullopt;
    }
    const auto count = settings.TryDword(pd::APUI_ENTRYSETNUM);
    const auto fixed = settings.TryDword(pd::APUI_ENTRYSETDEFNUM);
    const auto maximum = settings.TryDword(pd::APUI_ENTRYSETMAXNUM);
    if (!count || !fixed || !maximum) {
        error = "the favourites' counts (APUI_ENTRYSETNUM, APUI_ENTRYSETDEFNUM, APUI_ENTRYSETMAXNUM) cannot be read";
        return std::nullopt;
    }
    // Refused and not trimmed, because count serves as a slot index and limit in the functions
    // below.
    if (*count > kSlots) {
        error = "the favourites' count " + std::to_string(*count) + " does not fit their " + std::to_string(kSlots) +
                " slots";
        return std::nullopt;
    }
    Favourites f;
    std::memcpy(&f.block, bytes->data(), kBlockSize);
    f.count = *count;
    f.fixedCount = *fixed;
    // More than the block holds can never be stored.
    f.maximum = std::min<std::uint32_t>(*maximum, kSlots);
    return f;
}

// The count is passed apart from the block and is not checked against it, so the two must match.
// Both are written within one edit, and a failed count write skips the block.
bool WriteFavouritesWithCount(const PrinterSettings& settings, std::uint32_t count, const FavouritesBlock& block) {
    const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(&block), sizeof block};
    return EditPrinterData(settings.printer(), [&] {
        return settings.WriteDword(pd::APUI_ENTRYSETNUM, count) && settings.WriteBinary(pd::APUI_ENTRYSET, bytes);
    });
}

bool AddFavourite(Favourites& f, const DevMode& settings, std::u16string_view name) {
    // Two limits apply: the printer's own maximum and the size of the array, which holds even for
    // a Favourites that did not come from ReadFavourites.
    if (f.count >= f.maximum || f.count >= kSlots) return false;
    FavouriteSlot& slot = f.block.slots[f.count];
    slot.inUse = kInUse;
    slot.settings = settings;
    // Must follow the assignment, which brings in the name the copied settings had.
    SetFieldText(slot.settings.entrySetName, name);
    ++f.count;
    return true;
}

bool OverwriteFavourite(Favourites& f, std::size_t slot, const DevMode& settings) {
    if (slot >= f.count) return false;
    // The assignment below replaces the whole device mode, name included, so the favourite's own
    // name is saved first and put back afterwards.
    const std::u16string name = f.Name(slot);
    f.block.slots[slot].settings = settings;
    SetFieldText(f.block.slots[slot].settings.entrySetName, name);
    return true;
}

bool RenameFavourite(Favourites& f, std::size_t slot, std::u16string_view name) {
    if (slot >= f.count) return false;
    SetFieldText(f.block.slots[slot].settings.entrySetName, name);
    return true;
}

bool RemoveFavourite(Favourites& f, std::size_t slot) {
    if (slot >= f.count) return false;
    // Closes the gap to keep the slots packed: removing slot 1 of 4 moves 2 to 1 and 3 to 2, and
    // count becomes 3. Later favourites thus change their list position.
    for (std::size_t i = slot; i + 1 < kSlots; ++i) f.block.slots[i] = f.block.slots[i + 1];
    f.block.slots[kSlots - 1] = {};
    --f.count;
    return true;
}

bool FavouritePaperAvailable(const DevMode& settings, bool smallMargin, bool continuousLabelExempt) {
    PaperRecord paper = settings.currentPaper;
    // Changes only the local copy; the favourite's stored paper stays as it is.
    if (HasNarrowSide(paper)) paper.notPrintable = 1;
    // A continuous label that is not exempt is decided here: it needs small margins unless it is
    // printable. Other papers are left to PaperSelectable.
    if (!continuousLabelExempt && paper.paperKind == paper_list::kKindContinuousLabel)
        return smallMargin || paper.notPrintable == 0;
    return PaperSelectable(paper, smallMargin);
}

ApplyResult ApplyFavourite(DevMode& dm, std::uint32_t position, const Favourites& f,
                           std::span<const PaperRecord> papers, bool smallMargin, std::uint64_t model,
                           port::PrinterHandle printer) {
    if (position == kCurrentSettingsPosition) {
        NameCurrentSettings(model, dm);
        return ApplyResult::Applied;
    }
    if (position == kDefaultSettingsPosition) {
        DevMode defaults{};
        // Built aside, so that dm is untouched when the defaults cannot be made.
        if (!BuildDefaultDevMode(model, printer, defaults)) return ApplyResult::Empty;
        dm = defaults;
        dm.entrySetNumber = kDefaultSettingsPosition;
        return ApplyResult::Applied;
    }
    // Unsigned: a position below kFixedEntries would wrap to a huge number and be caught by the
    // kSlots test on the next line.
    const std::size_t slot = position - kFixedEntries;
    if (slot >= kSlots || slot >= f.count || f.block.slots[slot].inUse != kInUse) return ApplyResult::Empty;
    const DevMode& stored = f.block.slots[slot].settings;
    if (!FavouritePaperAvailable(stored, smallMargin)) {
        // The settings themselves stay in force; they are only named as the current ones.
        NameCurrentSettings(model, dm);
        return ApplyResult::Unavailable;
    }
    dm = stored;
    // The stored copy may carry the number it had when it was saved, so the position chosen now
    // replaces it.
    dm.entrySetNumber = position;
    if (dm.currentPaper.fieldMask != 0) {
        // A custom or user-defined paper may have changed since the
        // favourite was saved: its present size counts.
        for (const auto& paper : papers) {
            if (paper.paperNumber == dm.currentPaper.paperNumber) {
                // The device mode's own width and length must follow the record, or the two would
                // disagree on the size. If no paper has this number, the stored size stays.
                dm.currentPaper = paper;
                dm.dmPaperWidth = DevModePaperWidth(paper);
                dm.dmPaperLength = DevModePaperLength(paper);
                break;
            }
        }
    }
    return ApplyResult::Applied;
}

} // namespace ktr
