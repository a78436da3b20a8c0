// The user-defined papers and the custom size: the rules the custom paper
// dialog calls back into to register, change and delete a paper, and that
// `ktr paper` follows too. The paper list lives in APUI_PAPERINFO: the
// presets (the last of them the custom-size entry 256), then the user's
// papers numbered 336 to 385.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/core/printer_settings.h"
#include "ui/core/records.h"
#include "ui/paper/favourites.h"
#include "ui/paper/paper_value_check.h"

namespace ktr {

namespace user_papers {
// Results of the check-and-store and delete callbacks.
inline constexpr std::uint32_t kAdded = 0;
inline constexpr std::uint32_t kRefused = 1; // a name problem; or not in the list (delete)
inline constexpr std::uint32_t kChanged = 0x40000;
inline constexpr std::uint32_t kDeleteRefused = 0x80000;
inline constexpr std::uint32_t kDeleteCancelled = 0x100000;
inline constexpr std::uint32_t kMessageConfirmRegister = 4003;
// The paper list (or the favourites a deletion changes) could not be stored.
inline constexpr std::uint32_t kMessageStoreFailed = favourites::kMessageStoreFailed;
inline constexpr std::size_t kNameChars = 63;
// The narrowest printable left gap in inch mode for kind 8.
inline constexpr std::uint32_t kInchLinerLeftGap = 13;
} // namespace user_papers

// What the rules ask the person, and what they tell: message boxes in the
// dialog, answers and error lines in `ktr`.
class PaperQuestions {
public:
    virtual ~PaperQuestions() = default;
    // A message with the caption "Checking Appropriateness".
    virtual void Tell(std::u16string_view text, std::uint32_t style) = 0;
    // A yes/no question with that caption; true for yes.
    virtual bool Ask(std::u16string_view text) = 0;
    // Message `id` of the device-information library with `insert`.
    virtual bool AskMessage(std::uint32_t id, std::u16string_view insert) = 0;
    // Message `id` of the device-information library, only to inform.
    virtual void TellMessage(std::uint32_t id) = 0;
};

// The paper list as the dialog holds it, with the values that bound it.
struct PaperListState {
    std::vector<PaperRecord> papers;
    std::uint32_t presetCount = 0; // APUI_PAPERSUPCOUNT
    std::uint32_t userMax = 0;     // APUI_PAPERUSERMAX
    bool preferences = false;
    bool inch = false;
    bool smallMargin = false;
    // In application mode the list shows the process's custom size in place
    // of the printer's entry; the printer's own entry is what gets stored.
    bool substituted = false;
    PaperRecord storedCustomSize{};
};

// Reads the list and its bounds; false when any of them cannot be read.
// Sets the not-printable flags when the small-margin setting is off.
bool ReadPaperListState(const PrinterSettings& settings, bool smallMargin, PaperListState& state);

// The custom-size entry (the last preset); null when the list has none.
const PaperRecord* CustomSizeEntry(const PaperListState& state);

// Check and store: the name, then the values, then the number; stores the
// whole list on success. `nameEditable` is false while the dialog changes
// the custom size itself. Returns kAdded, kChanged, or the code of the
// refusal with the offending field corrected in `paper` and `typed`. When
// the list cannot be stored the person is told and `state` keeps the list
// it had (kRefused).
std::uint32_t CheckAndStorePaper(PaperRecord& paper, PaperFields& typed, PaperListState& state, bool skipConfirmation,
                                 bool nameEditable, PaperQuestions& questions, const PrinterSettings& settings);

// Deletes the user paper with `paper`'s name. The paper of the working
// settings cannot be deleted; favourites that use it fall back to the
// default paper (`defaults` is a default device mode). When the favourites
// or the list cannot be stored the person is told and the deletion is
// refused (kDeleteRefused) with the list in `state` as it was.
std::uint32_t DeletePaper(const PaperRecord& paper, PaperListState& state, const DevMode& working,
                          const DevMode& defaults, PaperQuestions& questions, const PrinterSettings& settings);

// The not-printable rule of a paper being checked: its left side (margin,
// plus left gap for kinds 0, 8 and 16) or, unless it is of kind 8, its
// right side is narrower than 2.7 mm.
bool NotPrintableWhenChecked(const PaperRecord& paper);

} // namespace ktr
