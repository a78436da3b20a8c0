// Rebuilds each page of a command stream as the printer lays its dots: one
// bitmap per ink plane, one bit per dot, most significant bit leftmost.
//
// Raster records fill the planes of the band format in turn, cyclically;
// "e" adds blank lines to every plane and "E" blank plane-bands to the
// next planes in turn. Lines start at the first fed line of the page, so a
// top-margin feed comes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "gd/stream/stream_fields.h"
#include "gd/stream/stream_reader.h"

namespace ktr::stream {

struct PlaneBitmap {
    char letter = 0;
    std::vector<std::uint8_t> bits; // lines × bytesPerLine
};

struct PageBitmaps {
    std::uint32_t number = 0; // 1 for the job's first page
    std::size_t offset = 0;   // of the page's set-up record
    PageSetup setup;
    std::uint32_t width = 0; // dots per line: the printed width rounded up
    std::uint32_t bytesPerLine = 0;
    std::uint32_t lines = 0;         // lines of every plane
    std::vector<PlaneBitmap> planes; // in band-format order
    std::optional<PagePeaks> peaks;
    End end; // the page end record
    std::uint32_t rasterRecords = 0;

    bool Dot(std::size_t plane, std::uint32_t x, std::uint32_t y) const {
        if (plane >= planes.size() || x >= width || y >= lines) return false;
        return (planes[plane].bits[std::size_t{y} * bytesPerLine + x / 8] & (0x80u >> (x % 8))) != 0;
    }
    // The plane with this letter, or -1.
    int PlaneIndex(char letter) const;
};

// The widest page is the head's; the longest is the longest label the driver
// accepts (400 mm) with the largest gap (10 mm) at 1200 dpi.
inline constexpr std::uint32_t kMaxPageWidthDots = 5124;
inline constexpr std::uint32_t kMaxPageLines = 19371;

struct PageReadOptions {
    // Pages wider or longer than these are refused before their planes are
    // allocated, and so is a page whose planes would need more memory, so
    // that a short malformed stream cannot ask for unbounded memory.
    std::uint32_t maxPageWidth = kMaxPageWidthDots;
    std::uint32_t maxPageLines = kMaxPageLines;
    std::size_t maxPageBytes = std::size_t{1} << 30;
    // Plane memory to reuse: a page's planes take their storage from here and
    // hand it back once `onPage` has returned, so that a reader of many pages
    // does not allocate and fault in every page afresh. Null: each page
    // allocates its own.
    std::vector<PlaneBitmap>* spare = nullptr;
};

// Calls `onPage` for every complete page (ended by a page end record), in
// order; `onPage` returns false to stop early (the call then succeeds).
// False with `error` set for a malformed stream, a stream that ends in the
// middle of a page, or data the rules above cannot place.
bool ReadPages(std::span<const std::uint8_t> bytes, const std::function<bool(PageBitmaps&)>& onPage, Error& error,
               const PageReadOptions& options = {});

} // namespace ktr::stream
