// The paper drop-down of the paper page and the rules that come with it:
// which papers the printer cannot print without the small-margin setting,
// and how a chosen paper goes into the device mode.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/dialog.h"
#include "ui/core/records.h"

namespace ktr {

namespace paper_list {
// A side (margin, plus the side gap where the kind has one) narrower than
// this cannot be printed without the small-margin setting.
inline constexpr std::uint32_t kNarrowestSide = 27; // 0.1 mm
inline constexpr char16_t kNotPrintableMark[] = u"[-]";
inline constexpr std::uint32_t kKindContinuousLabel = 9;
inline constexpr std::uint32_t kKindForcedRotation = 132;
} // namespace paper_list

// True when the paper's left or right side, the margin alone or margin plus
// side gap for kinds 0 and 8, is narrower than 2.7 mm.
bool HasNarrowSide(const PaperRecord& paper);

// True when the paper can be chosen: the small-margin setting is on, or the
// paper is not flagged not printable, or its kind is 8 or 9.
bool PaperSelectable(const PaperRecord& paper, bool smallMargin);

// The line of a paper in the drop-down: its name, or "[-]" and the name
// from its second character on for a paper that cannot be printed.
std::u16string PaperListText(const PaperRecord& paper, bool smallMargin);

// The position of a paper number in the list, 0 when it is not there.
std::size_t PaperPosition(std::span<const PaperRecord> papers, std::uint32_t number);

// Sets each record's not-printable flag (when the small-margin flag is
// false), fills the drop-down and returns the position to select: that of
// the wanted paper number, or 0 when that paper is marked or missing.
std::int32_t FillPaperList(port::Dialog& dialog, port::ControlId list, std::span<PaperRecord> papers, bool smallMargin,
                           std::uint32_t wanted);

// The paper's width and length as the device mode's public part gives
// them: kind 8 adds both side gaps to the width and the gap to the length.
std::int16_t DevModePaperWidth(const PaperRecord& paper);
std::int16_t DevModePaperLength(const PaperRecord& paper);

// Makes `paper` the device mode's paper: dmPaperSize, dmPaperWidth,
// dmPaperLength, dmFormName (the first 31 characters of the name) and
// the embedded paper record.
void TakePaper(DevMode& dm, const PaperRecord& paper);

} // namespace ktr
