// Draws every picture of the resource library and writes them as files
// into the folder given: page icons, the cut page's pictures, the paper
// preview's backgrounds and illustrations, and the colour preview's sample
// picture. The files in rd/pictures are this program's output; a test
// checks that they are up to date.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/dib_canvas.h"
#include "platform/icon_file.h"
#include "rd/resource_ids.h"

namespace {

using ktr::port::Colour;
using ktr::port::Dib;
using ktr::port::DibCanvas;
using ktr::port::Rect;
namespace rd = ktr::rd;

constexpr std::int32_t kIconSide = 64; // drawn for 192 dpi: 32 pixels at 96

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// An 8-bit copy of a picture drawn in few colours: keeps the files small.
Dib Indexed(const Dib& picture) {
    Dib out;
    out.width = picture.width;
    out.height = picture.height;
    out.bitsPerPixel = 8;
    out.bits.assign(static_cast<std::size_t>(out.Stride()) * static_cast<std::size_t>(out.height), 0);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const Colour c = picture.Pixel(x, y);
            std::size_t index = 0;
            while (index < out.colourTable.size() && !(out.colourTable[index] == c)) ++index;
            if (index == out.colourTable.size()) {
                if (index == 256)
                    index = 0; // never reached by these pictures
                else
                    out.colourTable.push_back(c);
            }
            out.bits[out.RowOffset(y) + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(index);
        }
    }
    return out;
}

Dib Filled(std::int32_t width, std::int32_t height, Colour colour) {
    Dib dib = ktr::port::MakeDib(width, height);
    DibCanvas(dib).FillRect({0, 0, width, height}, colour);
    return dib;
}

// Page icons: a coloured tile with a white symbol of the page.
Dib Icon(Colour tile, int symbol) {
    Dib dib = Filled(kIconSide, kIconSide, {255, 255, 255});
    DibCanvas c(dib);
    c.FillRect({4, 4, 60, 60}, tile);
    const Colour white{255, 255, 255};
    switch (symbol) {
    case 0: // utility: a spanner-like bar and head
        c.FillRect({14, 40, 46, 48}, white);
        c.FillRect({38, 16, 50, 40}, white);
        break;
    case 1: // paper: a sheet
        c.FillRect({18, 12, 46, 52}, white);
        break;
    case 2: // colour: three squares
        c.FillRect({12, 14, 30, 32}, {0, 200, 255});
        c.FillRect({34, 14, 52, 32}, {255, 0, 160});
        c.FillRect({22, 34, 40, 52}, {255, 230, 0});
        break;
    case 3: // layout: two pages on a sheet
        c.FillRect({12, 14, 52, 50}, white);
        c.FillRect({16, 18, 30, 46}, tile);
        c.FillRect({34, 18, 48, 46}, tile);
        break;
    case 4: // stored form: a sheet with lines
        c.FillRect({16, 12, 48, 52}, white);
        for (int y = 20; y < 48; y += 8) c.FillRect({20, y, 44, y + 3}, tile);
        break;
    case 5: // cut: a strip with a cut line
        c.FillRect({10, 22, 54, 42}, white);
        c.Line({32, 12}, {32, 52}, {{255, 0, 0}, 3, true});
        break;
    case 6: // label mode: three labels
        for (int x = 10; x < 54; x += 15) c.FillRect({x, 22, x + 12, 42}, white);
        break;
    case 7: // page mode: one page of labels
        c.FillRect({10, 16, 54, 48}, white);
        for (int x = 14; x < 50; x += 12) c.FillRect({x, 22, x + 9, 42}, tile);
        break;
    case 8: // border: a sheet with a frame drawn inside
        c.FillRect({14, 12, 50, 52}, white);
        c.FrameRect({18, 16, 46, 48}, tile);
        break;
    case 9:  // normal order: the first page in front, on the left
    case 10: // reverse order: the last page in front, on the right
    {
        const bool reverse = symbol == 10;
        c.FillRect({reverse ? 12 : 26, 18, reverse ? 38 : 52, 50}, {200, 200, 200});
        c.FillRect({reverse ? 26 : 12, 12, reverse ? 52 : 38, 44}, white);
        c.FillRect({reverse ? 36 : 20, 20, reverse ? 42 : 26, 36}, tile);
        break;
    }
    default: // paper option: bars, one for slow, three for fast; a ring for automatic
    {
        const int bars = (symbol - 11) % 2 == 0 ? 1 : 3;
        for (int i = 0; i < bars; ++i) c.FillRect({12 + 14 * i, 20, 22 + 14 * i, 44}, white);
        if (symbol >= 13) c.FrameRect({8, 8, 56, 56}, white);
        break;
    }
    }
    return dib;
}

// The roll under the cutter: nine labels on a liner; in page mode three
// pages of three labels in alternating tints.
Dib CutPicture(bool pageMode) {
    Dib dib = Filled(rd::kCutPictureWidth, rd::kCutPictureHeight, {255, 255, 255});
    DibCanvas c(dib);
    c.FillRect({0, 28, rd::kCutPictureWidth, 88}, {222, 214, 190}); // liner
    const std::int32_t edges[] = {24, 77, 130, 183, 236, 289, 342, 395, 448, 501};
    for (int i = 0; i < 9; ++i) {
        Colour label{250, 250, 250};
        if (pageMode) label = (i / 3) % 2 == 0 ? Colour{205, 232, 255} : Colour{255, 236, 205};
        c.FillRect({edges[i] + 4, 33, edges[i + 1] - 4, 83}, label);
        c.FrameRect({edges[i] + 4, 33, edges[i + 1] - 4, 83}, {96, 96, 96});
        c.FillRect({edges[i] + 12, 48, edges[i + 1] - 12, 54}, {120, 120, 120}); // printed line
    }
    c.FillRect({0, 100, rd::kCutPictureWidth, 102}, {160, 160, 160}); // feed direction
    return Indexed(dib);
}

Dib PreviewBackground(bool small) {
    Dib dib = Filled(64, 48, {236, 240, 244});
    DibCanvas c(dib);
    c.FrameRect({0, 0, 64, 48}, {160, 168, 176});
    if (!small) c.FillRect({0, 40, 64, 48}, {220, 226, 232});
    return Indexed(dib);
}

Dib PictureBase(int view, bool continuous) {
    Dib dib = Filled(120, 120, view == 1 ? Colour{248, 248, 244} : Colour{240, 244, 248});
    DibCanvas c(dib);
    c.FrameRect({0, 0, 120, 120}, {128, 128, 128});
    // The printer's paper path: the roll above, the output below.
    c.FillRect({8, 8, 112, continuous ? 60 : 40}, {200, 200, 200});
    c.FillRect({40, 14, 80, continuous ? 54 : 34}, {150, 150, 150});
    return Indexed(dib);
}

Dib Illustration(int shape, int family) {
    Dib dib = Filled(80, 48, {255, 255, 255});
    DibCanvas c(dib);
    const Colour ink = family == 0 ? Colour{40, 110, 200} : family == 1 ? Colour{60, 160, 90} : Colour{200, 90, 40};
    const Rect paper = shape == 0 ? Rect{28, 4, 52, 44} : shape == 1 ? Rect{20, 4, 60, 44} : Rect{8, 10, 72, 38};
    c.FillRect(paper, {250, 250, 250});
    c.FrameRect(paper, ink);
    if (family == 2) c.FillRect({paper.left, paper.bottom - 4, paper.left + 6, paper.bottom}, {0, 0, 0}); // mark
    c.FillRect({paper.left + 4, paper.top + 6, paper.right - 4, paper.top + 10}, ink);
    return Indexed(dib);
}

// Favourites drop-down icons: a small tile with a star (a favourite), a
// sheet (the current settings) or a circle arrow-like ring (the defaults);
// an unavailable favourite is greyed and crossed.
Dib FavouriteIcon(int symbol) {
    constexpr std::int32_t s = rd::kSmallIconSide;
    Dib dib = Filled(s, s, {255, 255, 255});
    DibCanvas c(dib);
    const Colour tile = symbol == 0   ? Colour{40, 110, 200}
                        : symbol == 1 ? Colour{90, 100, 120}
                        : symbol == 2 ? Colour{230, 160, 20}
                                      : Colour{170, 170, 170};
    c.FillRect({2, 2, s - 2, s - 2}, tile);
    const Colour white{255, 255, 255};
    switch (symbol) {
    case 0: // current settings: a sheet
        c.FillRect({10, 6, 22, 26}, white);
        break;
    case 1: // defaults: a frame
        c.FrameRect({8, 8, 24, 24}, white);
        c.FrameRect({9, 9, 23, 23}, white);
        break;
    default: // a favourite: a star of two crossed bars and a square
        c.FillRect({14, 6, 18, 26}, white);
        c.FillRect({6, 14, 26, 18}, white);
        c.FillRect({11, 11, 21, 21}, white);
        if (symbol == 3) c.Line({4, 4}, {28, 28}, {{200, 0, 0}, 3, true});
        break;
    }
    return dib; // icons are stored with 24-bit colour
}

// A sheet holding `columns` x `rows` pages, each with a heading bar and
// text lines, in the shape of the rectangle it is stretched into.
Dib LayoutPages(bool tall, int columns, int rows) {
    const std::int32_t w = tall ? 84 : 120, h = tall ? 120 : 84;
    Dib dib = Filled(w, h, {255, 255, 255});
    DibCanvas c(dib);
    c.FrameRect({0, 0, w, h}, {128, 128, 128});
    const std::int32_t cellW = (w - 4) / columns, cellH = (h - 4) / rows;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const Rect cell{2 + column * cellW + 2, 2 + row * cellH + 2, 2 + (column + 1) * cellW - 2,
                            2 + (row + 1) * cellH - 2};
            c.FillRect(cell, {244, 246, 250});
            const std::int32_t line = std::max(1, (cell.bottom - cell.top) / 10);
            c.FillRect({cell.left + 2, cell.top + 2, cell.right - 2, cell.top + 2 + 2 * line}, {40, 110, 200});
            for (std::int32_t y = cell.top + 4 + 3 * line; y + line < cell.bottom - 2; y += 2 * line) {
                c.FillRect({cell.left + 2, y, cell.right - 2 - (y % 3) * 2, y + line}, {170, 170, 170});
            }
        }
    }
    return Indexed(dib);
}

// A picture in grey: each pixel its luminance.
Dib Grey(const Dib& picture) {
    Dib dib = picture;
    for (std::int32_t y = 0; y < dib.height; ++y) {
        for (std::int32_t x = 0; x < dib.width; ++x) {
            const Colour c = dib.Pixel(x, y);
            const auto v = static_cast<std::uint8_t>((1225 * c.red + 2404 * c.green + 467 * c.blue) >> 12);
            dib.SetPixel(x, y, {v, v, v});
        }
    }
    return dib;
}

// The colour preview's sample: a hue sweep across, from full colour at the
// top to grey at the bottom, with a grey ramp along the foot.
Dib SamplePicture() {
    Dib dib = ktr::port::MakeDib(rd::kSampleWidth, rd::kSampleHeight);
    for (std::int32_t y = 0; y < rd::kSampleHeight; ++y) {
        for (std::int32_t x = 0; x < rd::kSampleWidth; ++x) {
            if (y >= rd::kSampleHeight - 17) {
                const auto v = static_cast<std::uint8_t>(x * 255 / (rd::kSampleWidth - 1));
                dib.SetPixel(x, y, {v, v, v});
                continue;
            }
            const double hue = 6.0 * x / rd::kSampleWidth;
            const double saturation = 1.0 - static_cast<double>(y) / (rd::kSampleHeight - 17);
            const double f = hue - std::floor(hue);
            double r = 0, g = 0, b = 0;
            switch (static_cast<int>(hue)) {
            case 0: r = 1, g = f, b = 0; break;
            case 1: r = 1 - f, g = 1, b = 0; break;
            case 2: r = 0, g = 1, b = f; break;
            case 3: r = 0, g = 1 - f, b = 1; break;
            case 4: r = f, g = 0, b = 1; break;
            default: r = 1, g = 0, b = 1 - f; break;
            }
            const auto mix = [&](double v) {
                return static_cast<std::uint8_t>(std::lround(255.0 * (v * saturation + 0.5 * (1 - saturation))));
            };
            dib.SetPixel(x, y, {mix(r), mix(g), mix(b)});
        }
    }
    return dib;
}

// The utility page's buttons: a tile with the button's key letter in a
// 5 × 7 pixel font scaled up; the pressed picture is darker and sunk by
// two pixels. The letters in key order: C D F H P S T K M E U R I O Q Z.
constexpr std::uint8_t kLetterRows[][7] = {
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, // C
    {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}, // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, // F
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, // H
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, // P
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // T
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, // K
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, // M
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, // E
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // U
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, // R
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, // I
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // O
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, // Q
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}, // Z
};
constexpr Colour kButtonTiles[] = {{40, 110, 200}, {30, 80, 160},  {60, 150, 90},  {200, 90, 40},
                                   {90, 100, 120}, {120, 80, 170}, {70, 140, 160}, {0, 150, 200},
                                   {50, 120, 70},  {150, 100, 40}, {60, 150, 90},  {180, 60, 60},
                                   {200, 40, 140}, {40, 130, 130}, {110, 110, 40}, {140, 90, 160}};

Dib ButtonPicture(std::size_t button, bool pressed) {
    const std::int32_t side = rd::kButtonPictureSide;
    Dib dib = Filled(side, side, {240, 240, 240});
    DibCanvas c(dib);
    Colour tile = kButtonTiles[button];
    if (pressed)
        tile = {static_cast<std::uint8_t>(tile.red * 3 / 4), static_cast<std::uint8_t>(tile.green * 3 / 4),
                static_cast<std::uint8_t>(tile.blue * 3 / 4)};
    const std::int32_t shift = pressed ? 2 : 0;
    c.FillRect({2 + shift, 2 + shift, side - 2 + shift / 2, side - 2 + shift / 2}, tile);
    constexpr std::int32_t scale = 4, left = 9, top = 5;
    for (std::int32_t row = 0; row < 7; ++row) {
        for (std::int32_t col = 0; col < 5; ++col) {
            if ((kLetterRows[button][row] >> (4 - col)) & 1) {
                const std::int32_t x = left + shift + col * scale, y = top + shift + row * scale;
                c.FillRect({x, y, x + scale, y + scale}, {255, 255, 255});
            }
        }
    }
    return Indexed(dib);
}

// The head alignment patterns: two boxes, the upper with three columns of
// vertical strokes, the lower with three rows of horizontal ones. Before
// printing they are a pale outline of what will print; after, the pattern
// as printed, in black.
Dib AlignmentPattern(bool narrow, bool printed) {
    const std::int32_t width = narrow ? rd::kPatternNarrowWidth : rd::kPatternWideWidth;
    Dib dib = Filled(width, rd::kPatternHeight, {255, 255, 255});
    DibCanvas c(dib);
    const Colour ink = printed ? Colour{0, 0, 0} : Colour{176, 176, 176};
    const Rect boxes[2] = {narrow ? Rect{4, 6, 138, 129} : Rect{8, 6, 255, 129},
                           narrow ? Rect{4, 139, 138, 263} : Rect{8, 139, 255, 263}};
    for (const Rect& b : boxes) c.FrameRect(b, ink);
    const Rect columns[3] = {narrow ? Rect{21, 19, 45, 124} : Rect{32, 16, 65, 124},
                             narrow ? Rect{54, 19, 73, 124} : Rect{115, 16, 148, 124},
                             narrow ? Rect{85, 19, 105, 124} : Rect{198, 16, 231, 124}};
    for (const Rect& col : columns) {
        for (std::int32_t x = col.left + 2; x < col.right - 1; x += 4)
            c.FillRect({x, col.top + 2, x + 1, col.bottom - 2}, ink);
    }
    const Rect rows[3] = {narrow ? Rect{15, 149, 127, 170} : Rect{36, 150, 231, 176},
                          narrow ? Rect{15, 188, 127, 212} : Rect{36, 186, 231, 212},
                          narrow ? Rect{15, 226, 127, 251} : Rect{36, 225, 231, 251}};
    for (const Rect& row : rows) {
        for (std::int32_t y = row.top + 2; y < row.bottom - 1; y += 4)
            c.FillRect({row.left + 2, y, row.right - 2, y + 1}, ink);
    }
    return Indexed(dib);
}

// The detail pattern: three groups ("1", "2", "3") of three rows of
// strokes, the rows the marks of dialog 5111 frame.
Dib DetailPattern(bool narrow, bool printed) {
    Dib dib = Filled(rd::kPatternWideWidth, rd::kPatternHeight, {255, 255, 255});
    DibCanvas c(dib);
    const Colour ink = printed ? Colour{0, 0, 0} : Colour{176, 176, 176};
    const std::int32_t left = 30, right = narrow ? 180 : 245;
    const std::int32_t groups[3] = {29, 117, 209};
    for (const std::int32_t top : groups) {
        for (std::int32_t r = 0; r < 3; ++r) {
            const std::int32_t y = top + r * 14 + (r == 2 ? 1 : 0);
            for (std::int32_t x = left + 3; x < right - 2; x += 5) c.FillRect({x, y + 3, x + 1, y + 11}, ink);
        }
        c.FrameRect({left - 4, top - 4, right + 4, top + 47}, ink);
    }
    return Indexed(dib);
}

// The paper classes: a narrow, a middle and a wide label on its liner;
// the applicable one on a blue ground.
Dib PaperClass(int caption, bool applicable) {
    Dib dib =
        Filled(rd::kPaperClassWidth, rd::kPaperClassHeight, applicable ? Colour{204, 228, 255} : Colour{240, 240, 240});
    DibCanvas c(dib);
    const std::int32_t half[3] = {6, 12, 19};
    const std::int32_t mid = rd::kPaperClassWidth / 2;
    c.FillRect({mid - half[caption] - 2, 2, mid + half[caption] + 2, 26}, {222, 214, 190});
    c.FillRect({mid - half[caption], 5, mid + half[caption], 23}, {255, 255, 255});
    c.FrameRect({mid - half[caption], 5, mid + half[caption], 23},
                applicable ? Colour{0, 90, 200} : Colour{128, 128, 128});
    return Indexed(dib);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    bool ok = true;
    const auto icon = [&](std::uint32_t id, Colour tile, int symbol) {
        ok &= Write(folder / ("icon" + std::to_string(id) + ".ico"), ktr::port::EncodeIcon(Icon(tile, symbol)));
    };
    const auto bitmap = [&](std::uint32_t id, const Dib& dib) {
        ok &= Write(folder / ("bitmap" + std::to_string(id) + ".bmp"), ktr::port::EncodeBmp(dib));
    };
    icon(rd::kIconUtilityPage, {90, 100, 120}, 0);
    icon(rd::kIconPaperPage, {40, 110, 200}, 1);
    icon(rd::kIconColourPage, {70, 70, 70}, 2);
    icon(rd::kIconLayoutPage, {120, 80, 170}, 3);
    icon(rd::kIconFormPage, {200, 130, 40}, 4);
    icon(rd::kIconCutPage, {60, 150, 90}, 5);
    icon(rd::kIconCutLabelMode, {60, 150, 90}, 6);
    icon(rd::kIconCutPageMode, {60, 150, 90}, 7);
    icon(rd::kIconLayoutPages, {120, 80, 170}, 3);
    icon(rd::kIconLayoutBorder, {120, 80, 170}, 8);
    icon(rd::kIconOrderNormal, {120, 80, 170}, 9);
    icon(rd::kIconOrderReverse, {120, 80, 170}, 10);
    icon(rd::kIconSpeedSlow, {40, 110, 200}, 11);
    icon(rd::kIconSpeedFast, {40, 110, 200}, 12);
    icon(rd::kIconSpeedAutoSlow, {90, 100, 120}, 13);
    icon(rd::kIconSpeedAutoFast, {90, 100, 120}, 14);
    bitmap(rd::kBitmapCutLabelMode, CutPicture(false));
    bitmap(rd::kBitmapCutPageMode, CutPicture(true));
    bitmap(rd::kBitmapPreviewBackground, PreviewBackground(false));
    bitmap(rd::kBitmapPreviewBackgroundSmall, PreviewBackground(true));
    for (int view = 1; view <= 2; ++view) {
        for (int continuous = 0; continuous <= 1; ++continuous) {
            bitmap(rd::kBitmapPictureBase + 2 * (view - 1) + continuous, PictureBase(view, continuous != 0));
        }
    }
    for (int family = 0; family < rd::kIllustrationFamilies; ++family) {
        for (int shape = 0; shape < rd::kIllustrationShapes; ++shape) {
            bitmap(rd::kBitmapIllustration + shape + rd::kIllustrationShapes * family, Illustration(shape, family));
        }
    }
    // The settings list's rows: tiles of the page symbols in turn.
    constexpr Colour kRowTiles[] = {{40, 110, 200}, {60, 150, 90}, {200, 130, 40}, {120, 80, 170}, {70, 70, 70}};
    for (std::size_t i = 0; i < std::size(rd::kSettingsListIcons); ++i) {
        icon(rd::kSettingsListIcons[i], kRowTiles[i % std::size(kRowTiles)], static_cast<int>(i % 8));
    }
    const struct {
        std::uint32_t id;
        int symbol;
    } favourites[] = {{rd::kIconFavouriteCurrent, 0},
                      {rd::kIconFavouriteDefaults, 1},
                      {rd::kIconFavourite, 2},
                      {rd::kIconFavouriteUnavailable, 3}};
    for (const auto& f : favourites) {
        ok &= Write(folder / ("icon" + std::to_string(f.id) + ".ico"), ktr::port::EncodeIcon(FavouriteIcon(f.symbol)));
    }
    const struct {
        std::uint32_t id;
        bool tall;
        int columns, rows;
    } layouts[] = {
        {rd::kBitmapLayoutOnePortrait, true, 1, 1},     {rd::kBitmapLayoutOneLandscape, false, 1, 1},
        {rd::kBitmapLayoutTwoSquat, false, 2, 1},       {rd::kBitmapLayoutTwoLong, true, 1, 2},
        {rd::kBitmapLayoutFourPortrait, true, 2, 2},    {rd::kBitmapLayoutFourLandscape, false, 2, 2},
        {rd::kBitmapLayoutSixSquat, false, 3, 2},       {rd::kBitmapLayoutSixLong, true, 2, 3},
        {rd::kBitmapLayoutNinePortrait, true, 3, 3},    {rd::kBitmapLayoutNineLandscape, false, 3, 3},
        {rd::kBitmapLayoutSixteenPortrait, true, 4, 4}, {rd::kBitmapLayoutSixteenLandscape, false, 4, 4},
    };
    for (const auto& l : layouts) bitmap(l.id, LayoutPages(l.tall, l.columns, l.rows));
    for (std::size_t i = 0; i < std::size(rd::kUtilityButtons); ++i) {
        bitmap(rd::kUtilityButtons[i].normal, ButtonPicture(i, false));
        bitmap(rd::kUtilityButtons[i].pressed, ButtonPicture(i, true));
    }
    for (const bool narrow : {false, true}) {
        const rd::PatternPictures align = narrow ? rd::kBitmapAlignmentNarrow : rd::kBitmapAlignmentWide;
        const rd::PatternPictures detail = narrow ? rd::kBitmapDetailNarrow : rd::kBitmapDetailWide;
        bitmap(align.before, AlignmentPattern(narrow, false));
        bitmap(align.after, AlignmentPattern(narrow, true));
        bitmap(detail.before, DetailPattern(narrow, false));
        bitmap(detail.after, DetailPattern(narrow, true));
    }
    for (int caption = 0; caption < 3; ++caption) {
        for (const bool applicable : {false, true}) {
            bitmap(rd::kBitmapPaperClass + 2 * static_cast<std::uint32_t>(caption) + (applicable ? 1 : 0),
                   PaperClass(caption, applicable));
        }
    }
    // The colour preview shows the sample itself; black-only printing shows
    // the bitmap, the sample in grey.
    const Dib sample = SamplePicture();
    bitmap(rd::kBitmapSamplePicture, Grey(sample));
    // The "BIN" resource is the device-independent bitmap itself: the
    // bitmap file without its 14-byte file header.
    auto file = ktr::port::EncodeBmp(sample);
    ok &= Write(folder / ("bin" + std::to_string(rd::kDataSamplePicture) + ".dib"),
                std::vector<std::uint8_t>(file.begin() + 14, file.end()));
    if (!ok) std::fprintf(stderr, "draw_pictures: cannot write into %s\n", folder.string().c_str());
    return ok ? 0 : 1;
}
