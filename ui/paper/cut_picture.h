// The cut page's picture: where the cutter cuts, drawn as red dashed lines
// on a picture of eight labels (label mode) or two pages (page mode).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/canvas.h"
#include "platform/dib.h"

namespace ktr {

struct CutPictureState {
    bool beforeFirst = false; // 1233
    bool afterLast = false;   // 1234
    bool during = false;      // 1245
    bool pageMode = false;    // 1229
    bool withinPage = false;  // 1247
    std::int32_t count = 1;   // N, the count in the edit
};

// Picture offsets of the cuts (bitmap pixels), left to right.
inline constexpr std::int32_t kCutBeforeFirst = 18;
inline constexpr std::int32_t kCutAfterLast = 506;
inline constexpr std::int32_t kLabelBoundaries[8] = {77, 130, 183, 236, 289, 342, 395, 448};
inline constexpr std::int32_t kCutLineTop = 20;
inline constexpr std::int32_t kCutLineBottom = 95;
inline constexpr std::int32_t kCutLineWidth = 3;
inline constexpr port::Colour kCutLineColour{255, 0, 0};

// The horizontal offsets where lines are drawn, in increasing order.
std::vector<std::int32_t> CutLineOffsets(const CutPictureState& state);

// Draws the lines into `picture` (a 24-bit bitmap).
void DrawCutLines(port::Dib& picture, const CutPictureState& state);

} // namespace ktr
