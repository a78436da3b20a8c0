// Favourites: complete print settings stored under a name in the printer
// data (APUI_ENTRYSET), shared by every user of the printer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/core/printer_settings.h"
#include "ui/core/records.h"

namespace ktr {

namespace favourites {
inline constexpr std::size_t kSlots = 10;
inline constexpr std::size_t kSlotSize = 1388;
inline constexpr std::size_t kBlockSize = 13880;
inline constexpr std::uint32_t kInUse = 1;
// Names are kept in `entrySetName` but at most this long.
inline constexpr std::size_t kNameChars = 16;
// Positions of the drop-down before the favourites: the current settings
// and the defaults.
inline constexpr std::uint32_t kFixedEntries = 2;
// Messages of the favourites manager.
inline constexpr std::uint32_t kMessageDelete = 4001;
inline constexpr std::uint32_t kMessageOverwrite = 4002;
inline constexpr std::uint32_t kMessageConfirmSave = 4003;
inline constexpr std::uint32_t kMessageUnreadable = 4080;
inline constexpr std::uint32_t kMessageNoName = 4081;
inline constexpr std::uint32_t kMessageReservedName = 4082;
inline constexpr std::uint32_t kMessageFull = 4083;
inline constexpr std::uint32_t kMessageStoreFailed = 4084;
inline constexpr std::uint32_t kMessageEmptySlot = 4085;
inline constexpr std::uint32_t kMessageInUse = 4086;
inline constexpr std::uint32_t kMessageUnsaved = 4087;
} // namespace favourites

enum class FavouriteNameProblem { None, Empty, Reserved, Invalid };
// A name a favourite may take: not empty, not the name of a fixed entry
// (UI texts 4714 and 4713 of `model`), at most 16 characters, no space
// (U+0020, U+3000) and no tab.
FavouriteNameProblem CheckFavouriteName(std::u16string_view name, std::uint64_t model);
// A character the name edit refuses when typed.
inline bool RefusedInFavouriteName(char16_t c) { return c == u' ' || c == u'\u3000'; }

struct FavouriteSlot {
    std::uint32_t inUse; // 0 1 = in use
    DevMode settings;    // 4
};
static_assert(sizeof(FavouriteSlot) == favourites::kSlotSize);
static_assert(offsetof(FavouriteSlot, settings) == 4);

struct FavouritesBlock {
    FavouriteSlot slots[favourites::kSlots];
};
static_assert(sizeof(FavouritesBlock) == favourites::kBlockSize);

// The stored favourites of a printer with their counts.
struct Favourites {
    FavouritesBlock block{};
    std::uint32_t count = 0;      // APUI_ENTRYSETNUM: the first `count` slots
    std::uint32_t fixedCount = 0; // APUI_ENTRYSETDEFNUM
    std::uint32_t maximum = 0;    // APUI_ENTRYSETMAXNUM

    // The slot of the favourite with this name; nullopt when none has it.
    std::optional<std::size_t> Find(std::u16string_view name) const;
    std::u16string Name(std::size_t slot) const;
};

// Writes an all-zero block and the three counts from the model's defaults
// (run when a printer is set up), as one edit: all of them or none.
bool InitFavourites(const PrinterSettings& settings, std::uint64_t model);

// The favourites of a printer. Nullopt with `error` set when the block is
// missing, not exactly 13880 bytes, or the counts cannot be read or do not
// fit the block: nothing past the block's end is ever read.
std::optional<Favourites> ReadFavourites(const PrinterSettings& settings, std::string& error);

// APUI_ENTRYSETNUM and the block (with the favourites' names), as one edit:
// both kept or neither. A read-modify-write of the favourites holds an Edit
// unit (PrinterDataUnit) from its ReadFavourites to this call.
bool WriteFavouritesWithCount(const PrinterSettings& settings, std::uint32_t count, const FavouritesBlock& block);

// Edits of the stored list. Each returns false and changes nothing when it
// cannot be made.
// A new favourite in the next free slot: the settings under `name`.
bool AddFavourite(Favourites& f, const DevMode& settings, std::u16string_view name);
// The slot takes the settings and keeps its name.
bool OverwriteFavourite(Favourites& f, std::size_t slot, const DevMode& settings);
bool RenameFavourite(Favourites& f, std::size_t slot, std::u16string_view name);
// The following slots move down and the last one is cleared.
bool RemoveFavourite(Favourites& f, std::size_t slot);

enum class ApplyResult {
    Applied,
    Unavailable, // the favourite's paper cannot be printed here
    Empty,       // nothing stored at that position
};

// Applies drop-down position `position` to the working settings: 0 names
// them the current settings, 1 takes a default device mode, 2 and on the
// favourite of slot position - 2. A favourite's custom or user-defined
// paper is refreshed from the printer's paper list by number.
ApplyResult ApplyFavourite(DevMode& dm, std::uint32_t position, const Favourites& f,
                           std::span<const PaperRecord> papers, bool smallMargin, std::uint64_t model,
                           port::PrinterHandle printer);

// True when the favourite's paper can be printed here (the small-margin
// setting is on, or the paper is printable, or it is of kind 8 or 9).
// The paper page's drop-down exempts kinds 8 and 9; the manager exempts
// kind 8 only (`continuousLabelExempt` false).
bool FavouritePaperAvailable(const DevMode& settings, bool smallMargin, bool continuousLabelExempt = true);

} // namespace ktr
