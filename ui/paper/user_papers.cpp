/*
 * Keeps the printer's list of papers: reading it, adding or changing a paper after checking its
 * name and values, and deleting one. The list holds the presets first, with the custom size as the
 * last of them, and the user's papers behind; presetCount marks the border. CheckAndStorePaper and
 * DeletePaper decide and ask on the caller's PaperListState, then hand a small change function to
 * StoreChange, which applies it to the list as stored at that moment. These functions find their
 * paper by name, since positions may have shifted meanwhile. The caller's state is replaced only
 * after a successful write.
 */
#include "ui/paper/user_papers.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "platform/message_box.h"
#include "platform/text.h"
#include "ui/paper/favourites.h"
#include "ui/paper/paper_list.h"

namespace ktr {

using namespace user_papers;

namespace {

constexpr char16_t kNoName[] = u"Paper name not set yet.";
constexpr char16_t kCustomName[] = u"Cannot register paper name as [Customize]. \nPlease change the name.";
constexpr char16_t kChangeCustom[] = u"Change the custom size value. Proceed?";
constexpr char16_t kPresetName[] = u"The paper name is identical to the preset paper name. Please change the name.";
constexpr char16_t kSameName[] = u"Same paper name exists already. Do you want to change the value?";
constexpr char16_t kTooMany[] = u"The user-defined paper exceeds the limit.";
constexpr char16_t kInUse[] = u"Cannot delete the paper size used in the setting.";
constexpr char16_t kUsedByFavourite[] =
    u"[%s] is a paper size registered to your favorites. If you delete it, the registered paper for your favorites "
    u"\nwill change to the default paper size. Proceed?";
constexpr char16_t kDeleteName[] = u"Delete name [%s]?";

// Kinds whose side gaps are added to the margins in the narrowest-side test; the answer is used
// for the right side as well as the left.
bool LeftGapCounts(std::uint32_t kind) { return kind == 0 || kind == kPaperKindLabelOnLiner || kind == 16; }

// Names are cut to kNameChars, so two papers whose names differ only beyond that count as the same
// in each comparison here.
std::u16string NameOf(const PaperRecord& paper) {
    std::u16string_view name = FieldText(paper.paperName);
    return std::u16string(name.substr(0, std::min(name.size(), kNameChars)));
}

std::u16string WithName(std::u16string_view format, std::u16string_view name) {
    std::u16string text(format);
    if (const auto at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, name);
    return text;
}

bool IsUserPaper(const PaperRecord& paper) {
    return paper.paperNumber >= kFirstUserPaper && paper.paperNumber <= kLastUserPaper;
}

std::uint32_t NextUserNumber(const std::vector<PaperRecord>& papers);

// Applies `change` to the list as it is stored now and stores the result,
// as one edit of the printer's data: what another process stored since
// `state` was read is kept, and the list and its count are written
// together. `state` then holds the stored list. False when the list cannot
// be read or written, or `change` refuses it.
template <typename Change>
bool StoreChange(PaperListState& state, const PrinterSettings& settings, Change&& change) {
    PrinterDataUnit unit(settings.printer(), port::DataUnit::Edit);
    if (!unit.began()) return false;
    PaperListState fresh;
    if (!ReadPaperListState(settings, state.smallMargin, fresh)) return false;
    const auto isCustom = [](const PaperRecord& p) { return p.paperNumber == kUserDefinedPaper; };
    // Two versions are kept from here on: `shown`, which becomes the caller's state, and `stored`,
    // which goes to the printer. They differ only in the custom size, and only when
    // state.substituted is set.
    std::vector<PaperRecord> shown = fresh.papers;
    std::optional<PaperRecord> ownCustom;
    if (state.substituted) {
        // The process's custom size stays in the list shown; the printer's
        // own entry is what gets stored.
        const auto mine = std::find_if(state.papers.begin(), state.papers.end(), isCustom);
        for (auto& p : shown) {
            if (!isCustom(p)) continue;
            ownCustom = p;
            if (mine != state.papers.end()) p = *mine;
        }
    }
    // The change works on the shown list. With a substituted custom size, a change to that entry
    // therefore reaches the state but not the printer, whose own entry is put back below.
    if (!change(shown, fresh)) return false;
    std::vector<PaperRecord> stored = shown;
    if (ownCustom) {
        for (auto& p : stored) {
            if (isCustom(p)) p = *ownCustom;
        }
    }
    if (!settings.WritePaperTable(stored) || !unit.End(true)) return false;
    // Reached only once the table is written and the unit ended, so a failure leaves the caller's
    // list as it was.
    state.papers = std::move(shown);
    state.presetCount = fresh.presetCount;
    state.userMax = fresh.userMax;
    if (ownCustom) state.storedCustomSize = *ownCustom;
    return true;
}

// Gives the lowest free number, so numbers of deleted papers are used again: with the first and
// third taken, the second is returned. 0 means that the range is full.
std::uint32_t NextUserNumber(const std::vector<PaperRecord>& papers) {
    for (std::uint32_t n = kFirstUserPaper; n <= kLastUserPaper; ++n) {
        const bool taken = std::any_of(papers.begin(), papers.end(),
                                       [n](const PaperRecord& p) { return IsUserPaper(p) && p.paperNumber == n; });
        if (!taken) return n;
    }
    return 0;
}

} // namespace

bool NotPrintableWhenChecked(const PaperRecord& paper) {
    const bool gaps = LeftGapCounts(paper.paperKind);
    // Margins and gaps are added in 64 bits, so large values cannot wrap round to a small sum and
    // flip the result.
    const std::uint64_t left = std::uint64_t{paper.leftMargin} + (gaps ? paper.leftLiner : 0);
    const std::uint64_t right = std::uint64_t{paper.rightMargin} + (gaps ? paper.rightLiner : 0);
    // For a label on a liner a narrow right side is accepted here; ReadPaperListState, by
    // contrast, tests both sides whatever the kind.
    return left < paper_list::kNarrowestSide ||
           (right < paper_list::kNarrowestSide && paper.paperKind != kPaperKindLabelOnLiner);
}

bool ReadPaperListState(const PrinterSettings& settings, bool smallMargin, PaperListState& state) {
    auto papers = settings.PaperTable();
    const auto presets = settings.TryDword(pd::APUI_PAPERSUPCOUNT);
    const auto userMax = settings.TryDword(pd::APUI_PAPERUSERMAX);
    // All three values are needed; if one is missing, `state` is left untouched. The members inch,
    // substituted and storedCustomSize are not set here and remain the caller's to fill.
    if (!papers || !presets || !userMax) return false;
    state.papers = std::move(*papers);
    state.presetCount = std::min<std::uint32_t>(*presets, static_cast<std::uint32_t>(state.papers.size()));
    state.userMax = *userMax;
    state.smallMargin = smallMargin;
    if (!smallMargin) {
        for (auto& p : state.papers) {
            const bool gaps = LeftGapCounts(p.paperKind);
            const std::uint64_t left = std::uint64_t{p.leftMargin} + (gaps ? p.leftLiner : 0);
            const std::uint64_t right = std::uint64_t{p.rightMargin} + (gaps ? p.rightLiner : 0);
            p.notPrintable = left < paper_list::kNarrowestSide || right < paper_list::kNarrowestSide ? 1 : 0;
        }
    }
    return true;
}

// The custom size is the last preset: with presetCount 12 it is papers[11]. The pointer goes into
// state.papers and is invalid once StoreChange has replaced that list.
const PaperRecord* CustomSizeEntry(const PaperListState& state) {
    if (state.presetCount == 0 || state.presetCount > state.papers.size()) return nullptr;
    return &state.papers[state.presetCount - 1];
}

std::uint32_t CheckAndStorePaper(PaperRecord& paper, PaperFields& typed, PaperListState& state, bool skipConfirmation,
                                 bool nameEditable, PaperQuestions& questions, const PrinterSettings& settings) {
    paper.notPrintable = NotPrintableWhenChecked(paper) ? 1 : 0;

    // The name.
    const std::u16string name = NameOf(paper);
    const PaperRecord* custom = CustomSizeEntry(state);
    enum class Target { New, CustomSize, Existing } target = Target::New;
    std::size_t existing = 0;
    if (name.empty()) {
        questions.Tell(kNoName, port::kStyleWarning);
        return kRefused;
    }
    // The custom size's name is reserved: where the name can be edited it is refused, and where it
    // is fixed the user is asked whether to change the custom size.
    if (custom && name == NameOf(*custom)) {
        if (nameEditable) {
            questions.Tell(kCustomName, port::kStyleWarning);
            return kRefused;
        }
        if (!questions.Ask(kChangeCustom)) return kRefused;
        target = Target::CustomSize;
    } else {
        for (std::size_t i = 0; i < state.papers.size(); ++i) {
            if (NameOf(state.papers[i]) != name) continue;
            if (i < state.presetCount) {
                questions.Tell(kPresetName, port::kStyleWarning);
                return kRefused;
            }
            if (!questions.Ask(kSameName)) return kRefused;
            target = Target::Existing;
            existing = i;
            break;
        }
    }
    if (target == Target::New) {
        // The bound covers presets and user papers together: with 12 presets and userMax 100 a new
        // paper is refused at 112 entries.
        if (state.papers.size() >= std::size_t{state.presetCount} + state.userMax) {
            questions.Tell(kTooMany, port::kStyleError);
            return kRefused;
        }
        if (!skipConfirmation && !questions.AskMessage(kMessageConfirmRegister, name)) return kRefused;
    }

    // The values.
    PaperCheckMessage message;
    // A nonzero code means that a field broke a limit and was corrected; nothing has been stored
    // at this point, so storing the corrected values takes another call.
    if (const std::uint32_t code = CheckPaperValues(paper, typed, state.inch, state.smallMargin, message)) {
        if (!message.text.empty()) questions.Tell(message.text, port::kStyleWarning);
        return code;
    }
    // Capping the margins at the paper's size keeps the subtraction from going below zero: width
    // 500 with margins 20 and 30 leaves 450, with 300 and 300 it leaves 0.
    paper.printableWidth = paper.paperWidth - std::min(paper.paperWidth, paper.leftMargin + paper.rightMargin);
    paper.printableLength = paper.paperLength - std::min(paper.paperLength, paper.topMargin + paper.bottomMargin);
    paper.unitsInch = state.inch ? 1 : 0;

    std::uint32_t result = kAdded;
    if (target == Target::CustomSize) {
        paper.paperNumber = kUserDefinedPaper;
        result = kChanged;
    } else if (target == Target::Existing) {
        paper.paperNumber = state.papers[existing].paperNumber;
        result = kChanged;
    } else if (paper.paperNumber != kUserDefinedPaper) {
        paper.paperNumber = NextUserNumber(state.papers);
    }
    if (state.inch && paper.paperKind == kPaperKindLabelOnLiner && paper.leftLiner < kInchLinerLeftGap) {
        paper.leftLiner = kInchLinerLeftGap;
    }
    if (result == kAdded && paper.paperKind == kPaperKindLabelOnLiner) paper.notPrintable = 0;
    const bool stored = StoreChange(state, settings, [&](std::vector<PaperRecord>& papers, const PaperListState& now) {
        const auto same =
            std::find_if(papers.begin(), papers.end(), [&name](const PaperRecord& p) { return NameOf(p) == name; });
        if (result == kAdded && same == papers.end()) {
            // Numbered and bounded against the list as it is now: another
            // process may have added papers meanwhile.
            if (papers.size() >= std::size_t{now.presetCount} + now.userMax) return false;
            if (paper.paperNumber != kUserDefinedPaper) paper.paperNumber = NextUserNumber(papers);
            if (paper.paperNumber == 0) return false;
            papers.push_back(paper);
            return true;
        }
        // A paper of that name (stored meanwhile, if it was new here) is
        // changed in place and keeps its number.
        if (same == papers.end()) return false;
        if (result == kAdded && static_cast<std::size_t>(same - papers.begin()) < now.presetCount) return false;
        // Device modes refer to a paper by number in dmPaperSize, so a new number would cut
        // existing settings off from the paper.
        paper.paperNumber = same->paperNumber;
        for (auto& p : papers) {
            if (NameOf(p) == name) p = paper;
        }
        return true;
    });
    if (!stored) {
        questions.TellMessage(kMessageStoreFailed);
        return kRefused;
    }
    return result;
}

std::uint32_t DeletePaper(const PaperRecord& paper, PaperListState& state, const DevMode& working,
                          const DevMode& defaults, PaperQuestions& questions, const PrinterSettings& settings) {
    const std::u16string name = NameOf(paper);
    const auto at = std::find_if(state.papers.begin(), state.papers.end(),
                                 [&name](const PaperRecord& p) { return NameOf(p) == name; });
    if (at == state.papers.end()) return kRefused;
    // dmPaperSize is a signed 16-bit field; without the cast a number such as 40000 would read as
    // -25536 and match nothing.
    if (static_cast<std::uint16_t>(working.dmPaperSize) == at->paperNumber) {
        questions.Tell(kInUse, port::kStyleError);
        return kDeleteRefused;
    }
    // The questions are asked on the favourites as they were read; the
    // changes are made on the favourites and the list as they are stored
    // when the change is made, as one edit.
    const std::uint32_t number = at->paperNumber;
    const auto usesPaper = [number](const DevMode& fav) {
        return static_cast<std::uint16_t>(fav.dmPaperSize) == number;
    };
    std::string error;
    bool favouritesToChange = false;
    if (auto f = ReadFavourites(settings, error)) {
        for (std::size_t i = 0; i < f->count && !favouritesToChange; ++i) {
            favouritesToChange = usesPaper(f->block.slots[i].settings);
        }
    }
    if (favouritesToChange) {
        if (!questions.Ask(WithName(kUsedByFavourite, name))) return kDeleteRefused;
    } else if (!questions.Ask(WithName(kDeleteName, name))) {
        return kDeleteCancelled;
    }
    // The favourites and the paper list are changed under this outer unit; StoreChange opens its
    // own within it, and success is reported only if both end well.
    PrinterDataUnit unit(settings.printer(), port::DataUnit::Edit);
    bool done = unit.began();
    if (done) {
        if (auto f = ReadFavourites(settings, error)) {
            bool changed = false;
            for (std::size_t i = 0; i < f->count; ++i) {
                DevMode& fav = f->block.slots[i].settings;
                if (!usesPaper(fav)) continue;
                // These fields describe the same paper and are replaced together with those of the
                // defaults; replacing the number alone would leave the old size and form name
                // beside it.
                fav.dmPaperSize = defaults.dmPaperSize;
                fav.dmPaperWidth = defaults.dmPaperWidth;
                fav.dmPaperLength = defaults.dmPaperLength;
                std::copy(std::begin(defaults.dmFormName), std::end(defaults.dmFormName), std::begin(fav.dmFormName));
                fav.currentPaper = defaults.currentPaper;
                changed = true;
            }
            done = !changed || WriteFavouritesWithCount(settings, f->count, f->block);
        }
    }
    // `done` is tested first, so the paper stays in the list when the favourites could not be
    // written.
    done = done && StoreChange(state, settings, [&name](std::vector<PaperRecord>& papers, const PaperListState& now) {
               const auto it = std::find_if(papers.begin(), papers.end(),
                                            [&name](const PaperRecord& p) { return NameOf(p) == name; });
               // Removed by another process meanwhile: nothing left to do.
               if (it == papers.end()) return true;
               if (static_cast<std::size_t>(it - papers.begin()) < now.presetCount) return false;
               papers.erase(it);
               return true;
           });
    if (!done || !unit.End(true)) {
        questions.TellMessage(kMessageStoreFailed);
        return kDeleteRefused;
    }
    // kAdded serves as the success code of a deletion too.
    return kAdded;
}

} // namespace ktr
