// Printing over a stored form (kinds 2 and 3): the form file's stream goes
// to the printer first, every page of the new job is bound to a stored page,
// and the new plane-bands are merged with the bound page's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ktr::gd {

struct CommandContext;

// One thing of a stored page that the record numbering counts.
struct StoredItem {
    enum class Kind : std::uint8_t { Raster, SkipPlanes, SkipLines } kind = Kind::Raster;
    std::span<const std::uint8_t> data;     // Raster: the packed plane-band
    std::span<const std::uint8_t> counters; // Raster: its 16-bit column counters
    std::uint32_t count = 0;                // SkipPlanes: plane-bands; SkipLines: lines
};

struct StoredPageEntry {
    std::uint16_t number = 0;
    std::size_t offset = 0;               // of the page set-up in the file
    std::vector<std::uint8_t> setup;      // the page set-up command
    std::vector<std::uint8_t> bandFormat; // the page's first band format command
    std::vector<StoredItem> items;        // up to the page end
};

inline constexpr int kCombinationRefused = -1;

struct OverlayState {
    std::vector<std::uint8_t> file; // the form file, whole
    std::vector<StoredPageEntry> pages;
    std::vector<std::uint8_t> held; // the job's own start and page start commands
    std::uint16_t lastPage = 0;
    std::uint16_t pageInUse = 0;
    bool pinned = false;                    // a negative formPage binds every page to one
    bool dropped = false;                   // the form data are dropped: print plainly
    const StoredPageEntry* bound = nullptr; // the page of the current job page, if stored
    int combination = 0;
    std::vector<const StoredItem*> slots; // the bound page's records by number (from 0)
    std::uint32_t bandsHandled = 0;
    std::uint32_t planeBandsHandled = 0;
    std::vector<std::uint8_t> stored; // a decoded stored record
    std::vector<std::uint8_t> mask;   // the ink mask of the band
    bool maskValid = false;
};

// Job start: checks the settings, reads and checks the form file, sends its
// stream and keeps the job's own start commands back. False (nothing sent)
// when the file cannot be used.
bool BeginOverlay(CommandContext& context, std::span<const std::uint8_t> startCommands);
// Page start: binds the page, patches its number, checks the page set-up
// against the stored one. False when they do not match: the user is told,
// the form data are dropped and the page fails.
bool BindPage(CommandContext& context, std::span<std::uint8_t> pageStart, std::size_t setupAt);
// Before a band format goes out: on the page's first one, checks the colour
// combination and sends the held commands. False when the combination is
// refused (the user is told, the form data are dropped).
bool ReleaseHeld(CommandContext& context, std::span<const std::uint8_t> bandFormat);
// A band of the bound page: builds the ink mask when the knock-out needs it.
void BeginOverlayBand(CommandContext& context, const std::uint8_t* source, std::uint32_t lines, std::uint32_t extent);
// Merges the stored record matching plane `plane` into its plane-band before
// the blank test (knock-out).
void KnockOut(CommandContext& context, std::uint32_t plane, std::uint8_t* planeBand, std::size_t size);
// Overlay: ORs the matching stored record into a plane-band that is sent.
void Overlay(CommandContext& context, std::uint32_t plane, std::uint8_t* planeBand, std::size_t size);
// A plane-band skipped as blank: its stored record's counters count for it.
void AddStoredCounters(CommandContext& context, std::uint32_t plane, std::uint32_t* counters);
// Kind 3: the ink mask sent as one more plane-band; false when a write fails.
bool SendMaskPlane(CommandContext& context, std::uint32_t lines, bool lastBand);
// Blank plane-bands waiting are announced; a black job over a colour form
// first steps the printer over the stored colour records.
bool FlushOverForm(CommandContext& context);
// A black job over a colour form with overlay: E 3 before each black
// plane-band sent, and with six stored planes E 2 after it.
enum class StoredStep { BeforeBlack, AfterBlack };
bool StepOverStored(CommandContext& context, StoredStep step);
// Knock-out of a black job over a colour form: the stored colour records of
// the band, less the new page's ink, re-encoded and sent around the job's
// black plane-band (cyan, magenta and yellow before it, the two light inks
// after it). A record the band lacks is stepped over with E 1, a band with
// no stored records at all with E 3 before and E 2 after. True without
// sending anything in every other case.
bool SendStoredColours(CommandContext& context, std::uint32_t lines, StoredStep step);

// Planes the page end reports: 4 or 6 for a black job over a colour form.
std::uint32_t ReportedPlanes(const CommandContext& context, std::uint32_t planes);

// After each band and at the page end.
void EndOverlayBand(CommandContext& context, std::uint32_t planes);
void EndOverlayPage(CommandContext& context);
void EndOverlay(CommandContext& context);

// True while the new job's bands are merged with a bound stored page.
bool OverlayBound(const CommandContext& context);
bool OverlayKnockOut(const CommandContext& context);
bool OverlayMaskPlane(const CommandContext& context);
bool OverlayHolds(const CommandContext& context);

} // namespace ktr::gd
