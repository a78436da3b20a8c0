// The source bands the command library reads, built from page lines:
// - colour: 32-bit pixels R, G, B and a byte kept at 0xFF (so white is
//   FF FF FF FF); layout "lines": band row j is page line j; layout
//   "columns": band row k is page column k and page line j of the band
//   sits at column (lines - 1 - j);
// - 1-bit: the planes one after another, rows rounded up to 32 bits, a 0
//   bit is a dot; layout "lines": row j is page line j; layout "columns":
//   row k is page column k and page line j is bit (lines - 1 - j).
// Rows the band does not use (the last band's) stay white.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/large_block.h"

namespace ktr::render {

enum class BandLayout {
    Lines,   // band rows are page lines
    Columns, // band rows are page columns (turned)
};

struct BandShape {
    BandLayout layout = BandLayout::Lines;
    bool oneBit = false;
    std::uint32_t planes = 4;    // 1-bit: ink planes handed over
    std::uint32_t width = 0;     // dots per page line
    std::uint32_t bandLines = 0; // page lines per band

    // The device record's extents: 88, 92 and the source row stride at 96.
    std::uint32_t Extent88() const { return layout == BandLayout::Lines ? width : bandLines; }
    std::uint32_t Extent92() const { return layout == BandLayout::Lines ? bandLines : width; }
    std::uint32_t RowBytes() const;
    std::size_t BandBytes() const;
};

class BandBuilder {
public:
    explicit BandBuilder(const BandShape& shape);

    // Starts a band of `lines` page lines (at most bandLines), each of which
    // is then put with PutLine; the rows past them are white.
    void Begin(std::uint32_t lines);
    // Puts page line j of the band (width RGB pixels).
    void PutLine(std::uint32_t j, const std::uint8_t* rgb);

    std::uint8_t* data() { return band_.data(); }
    const BandShape& shape() const { return shape_; }

private:
    BandShape shape_;
    std::uint32_t lines_ = 0;
    std::uint32_t usedRows_ = 0; // colour line rows holding page lines
    port::LargeBlock band_;      // BandBytes(), kept white where no line is put
};

} // namespace ktr::render
