/*
 * Paints a page dot by dot, one pixel per dot, in fixed colours for each mix of inks.
 * RenderPreview maps the page's planes to ink slots, gathers the bits of one dot from all slots
 * and lets ColourOfDot choose the colour. Pixels without ink keep the white the picture is filled
 * with.
 */
#include "gd/stream/page_preview.h"

namespace ktr::stream {

namespace {

constexpr DotColour kWhite{255, 255, 255};
constexpr DotColour kBlack{0, 0, 0};
constexpr DotColour kCyan{0, 200, 255};
constexpr DotColour kMagenta{255, 0, 128};
constexpr DotColour kYellow{255, 255, 0};
constexpr DotColour kBlue{0, 0, 255};      // cyan and magenta
constexpr DotColour kGreen{0, 255, 0};     // cyan and yellow
constexpr DotColour kRed{255, 0, 0};       // magenta and yellow
constexpr DotColour kDarkGreen{0, 128, 0}; // all three
// Light inks alone.
constexpr DotColour kLightCyan{150, 230, 255};
constexpr DotColour kLightMagenta{255, 150, 200};

// kInks comes last and so gives the number of slots; a new ink must go before it.
enum Ink { kC, kM, kY, kK, kLc, kLm, kInks };

int InkOf(char letter) {
    switch (letter) {
    case 'C': return kC;
    case 'M': return kM;
    case 'Y': return kY;
    case 'K': return kK;
    case 'c': return kLc;
    case 'm': return kLm;
    default: return -1; // planes that lay no visible ink
    }
}

} // namespace

DotColour ColourOfDot(bool cyan, bool magenta, bool yellow, bool black, bool lightCyan, bool lightMagenta) {
    if (black) return kBlack;
    // Light inks have their own colours only when no full ink is present; both together show as
    // blue.
    if (!cyan && !magenta && !yellow) {
        if (lightCyan && lightMagenta) return kBlue;
        if (lightCyan) return kLightCyan;
        if (lightMagenta) return kLightMagenta;
        return kWhite;
    }
    // At least one full ink is present from here on, so light inks count as full: yellow with
    // light cyan gives green. Pairs are tested before single inks, which leaves yellow alone for
    // the last return.
    cyan = cyan || lightCyan;
    magenta = magenta || lightMagenta;
    if (cyan && magenta && yellow) return kDarkGreen;
    if (cyan && magenta) return kBlue;
    if (cyan && yellow) return kGreen;
    if (magenta && yellow) return kRed;
    if (cyan) return kCyan;
    if (magenta) return kMagenta;
    return kYellow;
}

bool RenderPreview(const PageBitmaps& page, port::Image& out, std::string& error) {
    if (!port::ImageSizeAllowed(page.width, page.setup.printedLength)) {
        error = "page " + std::to_string(page.number) + " (" + std::to_string(page.width) + " x " +
                std::to_string(page.setup.printedLength) + " dots) cannot be shown as a picture";
        return false;
    }
    port::Image image;
    image.width = page.width;
    image.height = page.setup.printedLength;
    image.channels = 3;
    image.pixels.assign(std::size_t{image.width} * image.height * 3, 255);

    // A slot stays null when the page lacks that ink. If a letter occurs twice, the first plane is
    // used.
    const std::uint8_t* planeOf[kInks] = {};
    for (const auto& plane : page.planes) {
        const int ink = InkOf(plane.letter);
        if (ink >= 0 && planeOf[ink] == nullptr) planeOf[ink] = plane.bits.data();
    }
    // The smaller count keeps the loop inside both the planes and the picture.
    const std::uint32_t lines = page.lines < image.height ? page.lines : image.height;
    for (std::uint32_t y = 0; y < lines; ++y) {
        const std::size_t row = std::size_t{y} * page.bytesPerLine;
        std::uint8_t* px = image.pixels.data() + std::size_t{y} * image.width * 3;
        for (std::uint32_t x = 0; x < image.width; ++x, px += 3) {
            // The leftmost dot is the top bit: x = 10 is read from byte 1 of the line with mask
            // 0x20.
            const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (x % 8));
            bool on[kInks] = {};
            bool any = false;
            for (int ink = 0; ink < kInks; ++ink) {
                on[ink] = planeOf[ink] != nullptr && (planeOf[ink][row + x / 8] & mask) != 0;
                any = any || on[ink];
            }
            if (!any) continue;
            const DotColour c = ColourOfDot(on[kC], on[kM], on[kY], on[kK], on[kLc], on[kLm]);
            px[0] = c.red;
            px[1] = c.green;
            px[2] = c.blue;
        }
    }
    // `out` is replaced only on success; a refused page leaves it as it was.
    out = std::move(image);
    return true;
}

} // namespace ktr::stream
