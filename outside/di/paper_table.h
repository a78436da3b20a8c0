// The model's preset papers: realistic roll label stocks of every paper kind
// the driver handles, and last the custom-size entry that serves as the
// template of user-defined sizes.
#pragma once

#include <cstdint>
#include <span>

#include "ui/core/records.h"

namespace ktr::difm {

// Paper kinds (media classes) of the paper record.
inline constexpr std::uint32_t kKindDieCut = 0;         // labels on a liner, gap sensing
inline constexpr std::uint32_t kKindMarkContinuous = 1; // continuous with black marks
inline constexpr std::uint32_t kKindContinuous = 2;
inline constexpr std::uint32_t kKindMarkLabel = 3;   // die-cut labels with black marks
inline constexpr std::uint32_t kKindTag = 7;         // continuous tag stock
inline constexpr std::uint32_t kKindDieCutLiner = 8; // size counts the gap and the liners
inline constexpr std::uint32_t kKindMarkTag = 9;     // marked tags, narrow margins
inline constexpr std::uint32_t kKindClearDieCut = 16;
inline constexpr std::uint32_t kKindClearMarkContinuous = 17;
inline constexpr std::uint32_t kKindPerforated = 18; // perforation sensed as a mark
inline constexpr std::uint32_t kKindClearMarkLabel = 19;

// The custom-size entry (dmPaperSize 256), always the last preset.
inline constexpr std::uint32_t kCustomSizePaper = kUserDefinedPaper;
// The factory default paper: die-cut labels 100 x 50 mm.
inline constexpr std::uint32_t kDefaultPaperNumber = 301;
// User-defined papers the driver may add beside the presets (336 to 385).
inline constexpr std::uint32_t kUserPaperMax = kLastUserPaper - kFirstUserPaper + 1;

// Field-mask bits of the record (offset 136): gap/mark, left and right liner.
inline constexpr std::uint32_t kMaskGap = 0x800;
inline constexpr std::uint32_t kMaskLeftLiner = 0x1000;
inline constexpr std::uint32_t kMaskRightLiner = 0x2000;

std::span<const PaperRecord> PaperTable();
const PaperRecord* FindPaper(std::uint32_t number);

} // namespace ktr::difm
