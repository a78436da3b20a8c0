/*
 * Prints a job together with a stored form: the form file's commands go to the printer first, then
 * each page is tied to one stored page and its bands are combined with that page's records. Start
 * commands are held back until the first band format shows the job's plane letters, because only
 * then is it known whether and how job and form fit. Within a band, an ink mask and the running
 * band counts select which stored record meets which plane, so the band must be begun before its
 * planes are merged and ended after them. A mismatch drops the form for the rest of the job.
 */
#include "gd/form_overlay.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "gd/blank_detection.h"
#include "gd/command_context.h"
#include "gd/dot_counter.h"
#include "gd/line_conversion.h"
#include "gd/packbits.h"
#include "gd/raster_output.h"
#include "gd/spool_output.h"
#include "gd/stream/form_walk.h"
#include "gd/stream/stream_reader.h"
#include "gd/ui_text.h"
#include "outside/di/zrt45di.h"
#include "platform/user_notice.h"
#include "ui/paper/stored_form_check.h"

namespace ktr::gd {

namespace {

constexpr std::uint32_t kTextFormMismatch = 4776;
constexpr char16_t kMessageCaption[] = u"Prismalane KTR-9100E";
constexpr std::size_t kStoredPageAt = 32; // page set-up command: stored page number, little-endian
constexpr std::size_t kSetupKindAt = 4;   // page set-up command bytes compared with the stored page's
// Set on both sides before the comparison, so this bit never decides: 0x12 and 0x02 count as the
// same kind.
constexpr std::uint8_t kSetupKindIgnored = 0x10;
constexpr std::size_t kSetupExtentsAt = 10; // four 16-bit values
constexpr std::size_t kSetupExtentsBytes = 8;
constexpr std::size_t kSetupFlagBytes[] = {23, 34, 36};
constexpr std::uint8_t kSetupFlagBit = 0x08;
constexpr std::size_t kBandLettersAt = 4; // band format command: eight plane letters
constexpr std::uint32_t kMaskSlot = 6;
constexpr std::uint32_t kBlackPlane = 3;
// The two pixel values that carry no ink; any other value has ink.
constexpr std::uint32_t kWhitePixel = 0xFFFFFFFF, kWhitePixelNoTop = 0x00FFFFFF;
// Colour combinations of a job and its stored form.
constexpr int kCombinationSame = 1;
constexpr int kCombinationBlackOverFour = 2;
constexpr int kCombinationBlackOverSix = 3;
constexpr int kCombinationColourOverBlack = 4;
// A black job over a colour form: the stored planes sent before the job's
// black plane-band and after it, and the skip counts that stand for them.
constexpr std::uint32_t kColoursBeforeBlack[] = {0, 1, 2};
// Plane 3 is missing from both lists because it is the black plane, which the job sends itself.
// Planes 4 and 5 exist only in a six-plane form.
constexpr std::uint32_t kColoursAfterBlack[] = {4, 5};
constexpr std::uint16_t kStepOneRecord = 1;
constexpr std::uint16_t kStepBeforeBlack = 3;
constexpr std::uint16_t kStepAfterBlack = 2;

// Plane letters of the band format, read as one little-endian number.
constexpr std::uint64_t kLettersK = 0x4B;
// The first letter is the lowest byte: 43 4D 59 4B in the command reads C, M, Y, K and gives
// 0x4B594D43.
constexpr std::uint64_t kLettersCmyk = 0x4B594D43;
constexpr std::uint64_t kLettersCmykcm = 0x6D634B594D43;

OverlayState* State(const CommandContext& c) { return c.form.overlay.get(); }

// Only kind 2 merges the stored records into the job's planes; kind 3
// leaves them as they are and sends the ink mask as a plane of its own.
bool OverlayMerges(const CommandContext& c) {
    // Also false while no page is bound, so callers need no check of their own before they use the
    // stored records.
    return OverlayBound(c) && (c.devMode->formMode & kFormKindMask) == kFormPrint;
}

// A black job over a colour form (combinations 2 and 3).
bool BlackOverColour(const CommandContext& c) {
    const OverlayState* s = State(c);
    // OverlayBound comes first because it tests the state for null; s is read only after it has
    // passed.
    return OverlayBound(c) &&
           (s->combination == kCombinationBlackOverFour || s->combination == kCombinationBlackOverSix);
}

// Records per band of a black job over a colour form: the form's planes.
std::size_t StoredPlanes(const OverlayState& s) { return s.combination == kCombinationBlackOverFour ? 4 : 6; }

std::filesystem::path FormPath(const DevMode& dm) {
    // The search stops at the end of the array, so a path that fills it without a NUL is still
    // read within bounds.
    const std::size_t n = std::find(std::begin(dm.formPath), std::end(dm.formPath), u'\0') - std::begin(dm.formPath);
    return std::filesystem::path(std::u16string(dm.formPath, n));
}

// The printer's own name, as the spooler knows it; the device mode's
// device name when the spooler cannot tell.
std::u16string PrinterName(const CommandContext& c) {
    port::PrinterInfo2 info;
    if (c.printer != nullptr && port::GetPrinterInfo(c.printer, info) && !info.printerName.empty()) {
        return info.printerName;
    }
    const DevMode& dm = *c.devMode;
    const std::size_t n =
        std::find(std::begin(dm.dmDeviceName), std::end(dm.dmDeviceName), u'\0') - std::begin(dm.dmDeviceName);
    return std::u16string(dm.dmDeviceName, n);
}

// The form data are dropped: the rest of the job prints without the form.
void Drop(CommandContext& c) {
    // The held commands are left alone: they belong to the job, not to the form, and BindPage
    // sends them at the next page. The slots and the bound page point into pages, so they are
    // cleared along with it.
    OverlayState& s = *State(c);
    s.dropped = true;
    s.bound = nullptr;
    s.slots.clear();
    s.pages.clear();
    s.file.clear();
    s.file.shrink_to_fit();
}

// A command too short for eight letters leaves the upper bytes zero, and an empty one gives 0,
// which matches none of the letter sets.
std::uint64_t Letters(std::span<const std::uint8_t> bandFormat) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8 && kBandLettersAt + i < bandFormat.size(); ++i) {
        v |= std::uint64_t{bandFormat[kBandLettersAt + i]} << (8 * i);
    }
    return v;
}

// Black fits over any of the three forms; four colours fit over black or four colours; six colours
// fit only over six. Letters outside the three sets give 0, for which Match numbers the records as
// for equal planes.
int Combination(std::uint64_t job, std::uint64_t stored) {
    if (job == kLettersK) {
        if (stored == kLettersK) return kCombinationSame;
        if (stored == kLettersCmyk) return kCombinationBlackOverFour;
        if (stored == kLettersCmykcm) return kCombinationBlackOverSix;
    } else if (job == kLettersCmyk) {
        if (stored == kLettersK) return kCombinationColourOverBlack;
        if (stored == kLettersCmyk) return kCombinationSame;
        if (stored == kLettersCmykcm) return kCombinationRefused;
    } else if (job == kLettersCmykcm) {
        if (stored == kLettersCmykcm) return kCombinationSame;
        if (stored == kLettersK || stored == kLettersCmyk) return kCombinationRefused;
    }
    return 0;
}

// Compares two page set-up commands and may change the job's. Since now is a view into the
// caller's page start, a bit cleared here is cleared in the commands that are later sent.
bool Compatible(std::span<const std::uint8_t> stored, std::span<std::uint8_t> now) {
    // The highest byte read is 36, so both commands need at least 37 bytes.
    const std::size_t need = kSetupFlagBytes[2] + 1;
    if (stored.size() < need || now.size() < need) return false;
    if ((stored[kSetupKindAt] | kSetupKindIgnored) != (now[kSetupKindAt] | kSetupKindIgnored)) return false;
    if (!std::equal(stored.begin() + kSetupExtentsAt, stored.begin() + kSetupExtentsAt + kSetupExtentsBytes,
                    now.begin() + kSetupExtentsAt)) {
        return false;
    }
    for (const std::size_t at : kSetupFlagBytes) {
        // One-sided on purpose of the test: a flag the stored page has and the job lacks is a
        // mismatch, while the reverse passes.
        if ((stored[at] & kSetupFlagBit) && !(now[at] & kSetupFlagBit)) return false;
    }
    // The page asks for what the stored page did not: it follows the form.
    if (!(stored[23] & kSetupFlagBit)) now[23] = static_cast<std::uint8_t>(now[23] & ~kSetupFlagBit);
    return true;
}

// Walks the form file: the stream to send (without counter blocks) and the
// stored pages. False when the file is not a complete form.
bool ReadStoredStream(OverlayState& s, std::vector<std::uint8_t>& out) {
    // Only the job end record makes the walk succeed. Running out of records or meeting a
    // malformed one returns false, and the caller then discards both the state and the collected
    // stream.
    stream::Reader reader(s.file);
    if (!reader.form()) return false;
    stream::Record r;
    StoredPageEntry* page = nullptr;
    std::uint16_t lastSetup = 0;
    for (;;) {
        if (reader.Next(r) != stream::Reader::Step::Record) return false;
        // The command ends after its data, and the counters that may follow a raster record lie
        // beyond this point. That is how they stay out of the stream while remaining reachable
        // through the record.
        const std::size_t commandEnd = r.offset + r.headerBytes + r.data.size();
        out.insert(out.end(), s.file.begin() + static_cast<std::ptrdiff_t>(r.offset),
                   s.file.begin() + static_cast<std::ptrdiff_t>(commandEnd));
        const std::span<const std::uint8_t> command(s.file.data() + r.offset, commandEnd - r.offset);
        switch (r.letter) {
        case difm::kLetterPageSetup:
            // The stored page number is read from data bytes 28 and 29, so at least 30 bytes are
            // needed.
            if (r.data.size() < 30) return false;
            s.pages.push_back({stream::Le16(r.data.data() + 28), r.offset, {command.begin(), command.end()}, {}, {}});
            // Taken anew after each push_back, since growing the vector may move the entries and
            // leave an older pointer dangling.
            page = &s.pages.back();
            lastSetup = page->number;
            break;
        case difm::kLetterBandFormat:
            // The first band format of a page stands for the whole page; later ones are still sent
            // but not kept.
            if (page != nullptr && page->bandFormat.empty()) page->bandFormat.assign(command.begin(), command.end());
            break;
        case difm::kLetterRaster:
        case difm::kLetterRasterLong:
            if (page != nullptr) page->items.push_back({StoredItem::Kind::Raster, r.data, r.counters, 0});
            break;
        case difm::kLetterSkipPlanes:
        case difm::kLetterSkipLines:
            if (page != nullptr && r.data.size() >= 2) {
                const auto kind =
                    r.letter == difm::kLetterSkipPlanes ? StoredItem::Kind::SkipPlanes : StoredItem::Kind::SkipLines;
                // Skip counts are big-endian, unlike the page number above. Records with fewer
                // than two data bytes add no item.
                page->items.push_back({kind, {}, {}, stream::Be16(r.data.data())});
            }
            break;
        case difm::kLetterEnd:
            if (r.data.size() >= 3 && r.data[2] == difm::kPhaseJobEnd) {
                s.lastPage = lastSetup;
                return true;
            }
            page = nullptr; // the page end closes the page's records
            break;
        default: break;
        }
    }
}

// Turns the position in the page into an index into slots. With two bands done, black over four
// planes takes 2 × 4 + 3 = 11 and over six planes 2 × 6 + 3 = 15, whatever plane is asked for.
// With equal planes, eight plane-bands done and plane 1 give 9. Null means a blank stored
// plane-band or a position past the last record.
const StoredItem* Match(const CommandContext& c, std::uint32_t plane) {
    const OverlayState& s = *State(c);
    std::size_t index = 0;
    if (s.combination == kCombinationBlackOverFour || s.combination == kCombinationBlackOverSix) {
        index = std::size_t{s.bandsHandled} * StoredPlanes(s) + kBlackPlane; // the stored black record of the band
    } else if (s.combination == kCombinationColourOverBlack) {
        // A colour job over a black form: the form has one record per band,
        // and it belongs to the black plane only.
        if (plane != kBlackPlane) return nullptr;
        index = s.bandsHandled;
    } else {
        index = std::size_t{s.planeBandsHandled} + plane;
    }
    return index < s.slots.size() ? s.slots[index] : nullptr;
}

// The matching stored record, unpacked into the decode buffer; null when
// there is none or it does not unpack into a plane-band.
const std::uint8_t* Unpacked(CommandContext& c, std::uint32_t plane, std::size_t size) {
    const StoredItem* item = Match(c, plane);
    if (item == nullptr) return nullptr;
    OverlayState& s = *State(c);
    // Zeroed to exactly one plane-band, so nothing of the previous record remains. The returned
    // pointer refers to this shared buffer and holds only until the next record is unpacked.
    s.stored.assign(size, 0);
    if (PackBitsDecode(item->data, s.stored) < 0) return nullptr;
    return s.stored.data();
}

// Sends one command that moves past count stored plane records without printing data for them; a
// negative result from the command builder counts as failure.
bool WriteStep(CommandContext& c, std::uint16_t count) {
    CommandBuffer buffer;
    return buffer.Add(DifmGetEsc_E, c.model, count) >= 0 && Emit(c, buffer.bytes());
}

bool BlackOverColourOverlay(const CommandContext& c) {
    return OverlayMerges(c) && BlackOverColour(c) && c.devMode->formOption == kFormOptionOverlay;
}

} // namespace

bool FlushOverForm(CommandContext& c) {
    // The three colours before black are stepped over first, so that the pending skip lands on the
    // black plane. With nothing pending, no step is written.
    if (c.skippedPlanes != 0 && BlackOverColourOverlay(c) && !WriteStep(c, kStepBeforeBlack)) return false;
    return FlushSkippedPlanes(c);
}

bool StepOverStored(CommandContext& c, StoredStep step) {
    if (!BlackOverColourOverlay(c)) return true;
    if (step == StoredStep::BeforeBlack) return WriteStep(c, kStepBeforeBlack);
    // A four-plane form ends with black, so only a six-plane form has planes left to step over.
    return State(c)->combination != kCombinationBlackOverSix || WriteStep(c, kStepAfterBlack);
}

// For a black job knocked out of a colour form. The job has no colour planes of its own to merge
// into, so the stored ones are unpacked, cleared where the job has ink and sent as new raster
// records around the job's black plane-band. In any other case it does nothing and returns true.
bool SendStoredColours(CommandContext& c, std::uint32_t lines, StoredStep step) {
    if (!OverlayKnockOut(c) || !BlackOverColour(c)) return true;
    OverlayState& s = *State(c);
    if (step == StoredStep::AfterBlack && s.combination != kCombinationBlackOverSix) return true;
    // What is pending goes first, a skipped black plane-band included.
    if (!FlushSkippedPlanes(c)) return false;
    const std::size_t first = std::size_t{s.bandsHandled} * StoredPlanes(s);
    const auto stored = [&](std::size_t plane) {
        // Null both for a plane-band stored as blank and for a band beyond the last stored record.
        return first + plane < s.slots.size() ? s.slots[first + plane] : nullptr;
    };
    bool any = false;
    for (std::size_t plane = 0; plane < StoredPlanes(s); ++plane) any = any || stored(plane) != nullptr;
    // A band with no stored record at all, black included, needs a single step over three or two
    // planes instead of one step per plane.
    if (!any) return WriteStep(c, step == StoredStep::BeforeBlack ? kStepBeforeBlack : kStepAfterBlack);

    const std::span<const std::uint32_t> planes = step == StoredStep::BeforeBlack
                                                      ? std::span<const std::uint32_t>(kColoursBeforeBlack)
                                                      : std::span<const std::uint32_t>(kColoursAfterBlack);
    const BandGeometry& g = c.geometry;
    const std::size_t size = std::size_t{g.bytesPerLine} * lines;
    for (const std::uint32_t plane : planes) {
        const StoredItem* item = stored(plane);
        s.stored.assign(size, 0);
        if (item == nullptr || PackBitsDecode(item->data, s.stored) < 0) {
            // The place of an absent or unreadable record must still be accounted for, or the
            // planes after it would shift by one.
            if (!WriteStep(c, kStepOneRecord)) return false;
            continue;
        }
        if (s.maskValid) {
            // Removes stored dots under the job's ink: stored 0xF0 with mask 0x3C leaves 0xC0.
            for (std::size_t i = 0; i < size; ++i) s.stored[i] = static_cast<std::uint8_t>(s.stored[i] & ~s.mask[i]);
        }
        // Counted after the mask is applied, so only dots that are sent count, and under the
        // stored plane's own slot rather than the job's black.
        CountDots(s.stored.data(), g.bytesPerLine, lines, g.startColumn[plane], c.bandMemory.counters(plane));
        if (!WriteRasterRecord(c, s.stored.data(), size)) return false;
    }
    return true;
}

// A one-plane job over a colour form reports 4 or 6 planes, because dots of the stored colours are
// counted too.
std::uint32_t ReportedPlanes(const CommandContext& c, std::uint32_t planes) {
    return BlackOverColour(c) ? static_cast<std::uint32_t>(StoredPlanes(*State(c))) : planes;
}

// False before BindPage, when no stored page carries the number in use, and after the form has
// been dropped.
bool OverlayBound(const CommandContext& c) {
    const OverlayState* s = State(c);
    return s != nullptr && !s->dropped && s->bound != nullptr;
}
bool OverlayKnockOut(const CommandContext& c) {
    return OverlayMerges(c) && c.devMode->formOption == kFormOptionKnockOut;
}
// Does not ask for a bound page. Without one there is no valid mask, and SendMaskPlane then treats
// the plane as empty, so the plane keeps its place in every band.
bool OverlayMaskPlane(const CommandContext& c) {
    return State(c) != nullptr && (c.devMode->formMode & kFormKindMask) == kFormPrintOver &&
           c.devMode->formOption == kFormOptionKnockOut;
}
bool OverlayHolds(const CommandContext& c) { return State(c) != nullptr && !State(c)->held.empty(); }

// The new state is built aside and installed as the last step, so a failure on the way leaves the
// context without it and the start commands unheld.
bool BeginOverlay(CommandContext& c, std::span<const std::uint8_t> startCommands) {
    const DevMode& dm = *c.devMode;
    if ((CheckStoredForm(dm) & kFormCheckValid) == 0) return false;
    auto s = std::make_unique<OverlayState>();
    std::string error;
    const std::filesystem::path path = FormPath(dm);
    if (stream::ReadFormFile(path, s->file, error) != stream::FormFileRead::Ok) return false;
    // The file is already in memory, so it can go now. The error code overload keeps a failed
    // removal from throwing, and the result is ignored.
    if (dm.formMode & kFormDeleteAfterRead) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    std::vector<std::uint8_t> storedStream;
    if (!ReadStoredStream(*s, storedStream) || s->pages.empty()) return false;
    // A value that is negative as a signed number pins one stored page for the whole job, with the
    // number in the low 16 bits: 0x80000003 prints every page over page 3. Otherwise the job
    // starts at the first stored page and EndOverlayPage moves on.
    if (static_cast<std::int32_t>(dm.formPage) < 0) {
        s->pinned = true;
        s->pageInUse = static_cast<std::uint16_t>(dm.formPage);
    } else {
        s->pageInUse = s->pages.front().number;
    }
    s->held.assign(startCommands.begin(), startCommands.end());
    // The form's commands must reach the printer ahead of the job's start commands, which is why
    // those are only held here.
    if (!WriteAll(c.printer, storedStream)) return false;
    if (c.device != nullptr) {
        c.device->storedPageCount = static_cast<std::uint16_t>(s->pages.size());
        c.device->lastStoredPage = s->lastPage;
        c.device->storedPageInUse = s->pageInUse;
    }
    c.form.overlay = std::move(s);
    return true;
}

// setupAt is the offset of the page set-up command in pageStart, which must reach at least 34
// bytes beyond it, as the page number is written there unchecked.
bool BindPage(CommandContext& c, std::span<std::uint8_t> pageStart, std::size_t setupAt) {
    OverlayState& s = *State(c);
    // After a drop, whatever is still held goes out first and is cleared only when that worked,
    // then the page start follows without a form.
    if (s.dropped) return Emit(c, s.held) && (s.held.clear(), Emit(c, pageStart));
    s.bound = nullptr;
    s.slots.clear();
    s.bandsHandled = 0;
    s.planeBandsHandled = 0;
    s.combination = 0;
    s.maskValid = false;
    std::uint8_t* setup = pageStart.data() + setupAt;
    // Low byte first: page 0x0102 is written as 02, 01. This happens even if no stored page has
    // that number.
    setup[kStoredPageAt] = static_cast<std::uint8_t>(s.pageInUse);
    setup[kStoredPageAt + 1] = static_cast<std::uint8_t>(s.pageInUse >> 8);
    for (const StoredPageEntry& page : s.pages) {
        if (page.number == s.pageInUse) {
            s.bound = &page;
            break;
        }
    }
    if (s.bound != nullptr && !Compatible(s.bound->setup, pageStart.subspan(setupAt))) {
        port::UserNotice notice;
        notice.kind = port::UserNotice::Kind::SessionMessage;
        notice.title = PrinterName(c);
        notice.text = LoadUiText(c.model, kTextFormMismatch);
        notice.style = port::kNoticeErrorSystemModal;
        port::NotifyUser(notice);
        Drop(c);
        // The page start has not been added to held, so only what was held before remains for the
        // next call.
        return false;
    }
    // Appended after the page number and the flag change, so the held copy carries both.
    s.held.insert(s.held.end(), pageStart.begin(), pageStart.end());
    return true;
}

bool ReleaseHeld(CommandContext& c, std::span<const std::uint8_t> bandFormat) {
    OverlayState& s = *State(c);
    // Held is empty once the first band format of a page has released it, so later calls in the
    // same page do nothing.
    if (s.held.empty()) return true;
    if (s.bound != nullptr && !s.dropped) {
        // Must be set before the plane count below is chosen, since BlackOverColour reads it.
        s.combination = Combination(Letters(bandFormat), Letters(s.bound->bandFormat));
        if (s.combination == kCombinationRefused) {
            port::UserNotice notice;
            notice.kind = port::UserNotice::Kind::MessageBox;
            notice.title = kMessageCaption;
            notice.text = LoadUiText(c.model, kTextFormMismatch);
            notice.style = port::kNoticeErrorSystemModal;
            port::NotifyUser(notice);
            Drop(c);
            return false;
        }
        // The stored records by number, blank plane-bands and blank bands
        // counted as records that are not there.
        const std::uint32_t planes = c.geometry.planes;
        // Records the form has per band: 4 or 6 under a black job, 1 for a black form under a
        // colour job, otherwise the job's own plane count.
        const std::size_t k = BlackOverColour(c)                             ? StoredPlanes(s)
                              : s.combination == kCombinationColourOverBlack ? 1
                                                                             : planes;
        // Keeps the division below from dividing by zero.
        const std::uint32_t bandLines = std::max<std::uint32_t>(c.geometry.bandLines, 1);
        for (const StoredItem& item : s.bound->items) {
            if (item.kind == StoredItem::Kind::Raster) {
                s.slots.push_back(&item);
            } else {
                // A plane skip of 3 adds three nulls. A line skip of 256 with bands of 128 lines
                // and four planes adds 256 / 128 × 4 = 8, so that Match can find records by plain
                // counting.
                const std::size_t n =
                    item.kind == StoredItem::Kind::SkipPlanes ? item.count : std::size_t{item.count / bandLines} * k;
                s.slots.insert(s.slots.end(), n, nullptr);
            }
        }
    }
    const bool sent = Emit(c, s.held);
    // Cleared even when sending failed, so the same commands are never sent twice.
    s.held.clear();
    return sent;
}

// Builds one bit per pixel, set where the job puts ink in any plane. It must run before 1-bit
// planes are inverted; source is read only for 32-bit bands.
void BeginOverlayBand(CommandContext& c, const std::uint8_t* source, std::uint32_t lines, std::uint32_t) {
    OverlayState& s = *State(c);
    s.maskValid = false;
    // Knock-out (kind 2) and the mask plane (kind 3) both need the mask of
    // a bound page.
    if (!OverlayBound(c) || c.devMode->formOption != kFormOptionKnockOut) return;
    const BandGeometry& g = c.geometry;
    const std::size_t size = std::size_t{g.bytesPerLine} * lines;
    s.mask.assign(size, 0);
    if (g.monoBands) {
        // The planes are still as the renderer gave them: 1 is white. One
        // pass per plane, so that each is a plain loop over bytes.
        std::uint8_t* mask = s.mask.data();
        std::memcpy(mask, c.bandMemory.plane(0), size);
        for (std::uint32_t p = 1; p < g.planes; ++p) {
            const std::uint8_t* plane = c.bandMemory.plane(p);
            // A bit survives only where every plane is white. Planes 0xFF and 0xF0 leave 0xF0,
            // which the inversion below turns into the ink mask 0x0F.
            for (std::size_t i = 0; i < size; ++i) mask[i] &= plane[i];
        }
        for (std::size_t i = 0; i < size; ++i) mask[i] = static_cast<std::uint8_t>(~mask[i]);
    } else {
        const DeviceRecord& dr = *c.device;
        for (std::uint32_t j = 0; j < lines; ++j) {
            std::uint8_t* out = s.mask.data() + std::size_t{j} * g.bytesPerLine;
            for (std::uint32_t k = 0; k < g.pixels; ++k) {
                const std::uint8_t* px =
                    g.rotated ? source + std::size_t{4} * (lines - 1 - j) + std::size_t{k} * 4 * dr.extent88
                              : source + std::size_t{j} * dr.sourceStride + std::size_t{4} * k;
                std::uint32_t v;
                // Copied rather than read through a cast pointer, so the source needs no
                // particular alignment.
                std::memcpy(&v, px, 4);
                if (v != kWhitePixel && v != kWhitePixelNoTop)
                    out[k / 8] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
            }
        }
    }
    s.maskValid = true;
}

// Adds stored dots only where the job has no ink in any plane: band 0x0F, mask 0x0F and stored
// 0xFC give 0xFF. A set bit must already mean a dot here, and size may not exceed the mask built
// for this band.
void KnockOut(CommandContext& c, std::uint32_t plane, std::uint8_t* band, std::size_t size) {
    if (!OverlayKnockOut(c) || !State(c)->maskValid) return;
    const OverlayState& s = *State(c);
    const std::uint8_t* stored = Unpacked(c, plane, size);
    if (stored == nullptr) return;
    for (std::size_t i = 0; i < size; ++i) band[i] |= static_cast<std::uint8_t>(stored[i] & ~s.mask[i]);
}

// Prints both on top of each other: the stored dots are added without regard to the mask. The
// position comes from the band counts, so this must run before EndOverlayBand.
void Overlay(CommandContext& c, std::uint32_t plane, std::uint8_t* band, std::size_t size) {
    if (!OverlayMerges(c) || c.devMode->formOption != kFormOptionOverlay) return;
    const std::uint8_t* stored = Unpacked(c, plane, size);
    if (stored == nullptr) return;
    for (std::size_t i = 0; i < size; ++i) band[i] |= stored[i];
}

void AddStoredCounters(CommandContext& c, std::uint32_t plane, std::uint32_t* counters) {
    if (!OverlayMerges(c)) return;
    const StoredItem* item = Match(c, plane);
    if (item == nullptr) return;
    // Two bytes per column, capped at the head's 5124 columns so that a longer block cannot write
    // past the slot. A record without counters adds nothing.
    const std::size_t columns = std::min<std::size_t>(item->counters.size() / 2, kHeadColumns);
    for (std::size_t column = 0; column < columns; ++column)
        counters[column] += stream::Le16(item->counters.data() + 2 * column);
}

bool SendMaskPlane(CommandContext& c, std::uint32_t lines, bool lastBand) {
    if (!OverlayMaskPlane(c)) return true;
    OverlayState& s = *State(c);
    const std::size_t size = std::size_t{c.geometry.bytesPerLine} * lines;
    // Without a bound page the mask may be left over from an earlier band, so it is replaced by an
    // empty one.
    if (!s.maskValid) s.mask.assign(size, 0);
    // An empty mask is skipped like a blank plane-band, with or without
    // the blank-block setting.
    if (AllZero(s.mask.data(), size)) {
        ++c.skippedPlanes;
        // A skip is normally announced ahead of the next plane-band sent. After the last band none
        // follows, so it has to go out now.
        return !lastBand || FlushSkippedPlanes(c);
    }
    if (!FlushSkippedPlanes(c)) return false;
    // The mask has its own counter slot behind the six planes, but is placed on the head at plane
    // 0's start column.
    CountDots(s.mask.data(), c.geometry.bytesPerLine, lines, c.geometry.startColumn[0],
              c.bandMemory.counters(kMaskSlot));
    return WriteRasterRecord(c, s.mask.data(), size);
}

// planes is the number of job planes in the band. Calling this before the last plane has been
// merged would make Match look up the next band's records.
void EndOverlayBand(CommandContext& c, std::uint32_t planes) {
    OverlayState* s = State(c);
    if (s == nullptr) return;
    ++s->bandsHandled;
    s->planeBandsHandled += planes;
}

void EndOverlayPage(CommandContext& c) {
    OverlayState* s = State(c);
    // A dropped form has no pages left, so front() below must not be reached; a pinned page stays
    // the same for the whole job.
    if (s == nullptr || s->dropped || s->pinned) return;
    // The next stored page, after the last one the first again.
    std::size_t at = 0;
    while (at < s->pages.size() && s->pages[at].number != s->pageInUse) ++at;
    // With stored pages 1, 2 and 5, page 2 is followed by 5 and page 5 by 1. A number that is not
    // found also leads back to the first page.
    s->pageInUse = at + 1 < s->pages.size() ? s->pages[at + 1].number : s->pages.front().number;
    if (c.device != nullptr) c.device->storedPageInUse = s->pageInUse;
}

// Frees the file, pages and masks in one go and returns the device record's stored-page fields to
// zero. Commands still held are discarded, not sent.
void EndOverlay(CommandContext& c) {
    c.form.overlay.reset();
    if (c.device != nullptr) {
        c.device->storedPageCount = 0;
        c.device->lastStoredPage = 0;
        c.device->storedPageInUse = 0;
    }
}

} // namespace ktr::gd
