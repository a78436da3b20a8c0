// MCC4Preview: a quick on-screen approximation of the colour settings on a
// packed 24-bit bitmap (vivid, sharpening, GAMMA, balance, density,
// contrast, gray tone), without the print path's matching or halftoning.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "cc/adjustment_curves.h"
#include "cc/enhance.h"
#include "cc/mcc4.h"
#include "cc/sharpen.h"
#include "cc/tables.h"

namespace ktr::cc {

namespace {

// Both the smallest header accepted and the number of header bytes copied to the destination; the
// pixels start at headerSize, not at this offset.
constexpr std::uint32_t kInfoHeaderSize = 40;
// Limits of a bitmap the preview accepts; the colour page's sample picture
// is 189 x 137. The header's own fields are outside input.
constexpr std::uint32_t kMaxHeaderSize = 1024;
constexpr std::int64_t kMaxSide = 16384;
// 64 MiB, 67108864 bytes. It binds before the side limit does: at the full width of 16384 a row
// takes 49152 bytes, so at most 1365 rows pass.
constexpr std::int64_t kMaxPixelBytes = std::int64_t(64) << 20;

struct Bitmap {
    std::uint32_t headerSize;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitCount;
    std::uint32_t compression;
};

// Copies the bytes instead of casting the pointer, since the caller's header need not be aligned
// for T. The value is taken in the machine's own byte order.
template <class T>
T Read(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Reads the first 20 bytes before anything is checked, so the source must hold at least those. The
// two bytes at offset 12 are skipped.
Bitmap ReadHeader(const std::uint8_t* p) {
    return {Read<std::uint32_t>(p), Read<std::int32_t>(p + 4), Read<std::int32_t>(p + 8), Read<std::uint16_t>(p + 14),
            Read<std::uint32_t>(p + 16)};
}

// A negative height is a top-down bitmap: the same rows in the other order,
// which none of the steps cares about.
std::int64_t Rows(const Bitmap& b) { return b.height < 0 ? -std::int64_t(b.height) : b.height; }

// Rows are padded to a multiple of four bytes: a width of 189 gives 567 colour bytes and a row of
// 568. The sum is 64-bit because it is also formed from widths not yet accepted.
std::int64_t RowBytes(const Bitmap& b) { return (3 * std::int64_t(b.width) + 3) & ~std::int64_t(3); }

// The side checks come before the product, which keeps it small. Passing here is what makes the
// later casts of width, rows and row size lossless.
bool UsableSize(const Bitmap& b) {
    return b.headerSize >= kInfoHeaderSize && b.headerSize <= kMaxHeaderSize && b.width > 0 && b.width <= kMaxSide &&
           b.height != 0 && Rows(b) <= kMaxSide && RowBytes(b) * Rows(b) <= kMaxPixelBytes;
}

// Pixel bytes lie in blue, green, red order, hence the reversed indices on the way in and out. Row
// padding is not written.
void Vivid(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width, std::uint32_t rows, std::size_t rowBytes) {
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* s = src + y * rowBytes;
        std::uint8_t* d = dst + y * rowBytes;
        for (std::uint32_t x = 0; x < width; ++x, s += 3, d += 3) {
            std::uint8_t rgb[3];
            VividPixel(s[2], s[1], s[0], rgb);
            d[0] = rgb[2];
            d[1] = rgb[1];
            d[2] = rgb[0];
        }
    }
}

// Filters from a copy, so each sum sees neighbours that are not yet sharpened. The outermost
// pixels keep their values, and a bitmap under three rows or columns is left as it is. False means
// only that the copy could not be allocated.
bool Sharpen(const SharpenKernel& k, std::uint8_t* pixels, std::uint32_t width, std::uint32_t rows,
             std::size_t rowBytes) {
    const std::size_t size = rows * rowBytes;
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[size]);
    if (!copy) return false;
    std::memcpy(copy.get(), pixels, size);
    for (std::uint32_t y = 1; y + 1 < rows; ++y) {
        const std::uint8_t* above = copy.get() + (y - 1) * rowBytes;
        const std::uint8_t* middle = above + rowBytes;
        const std::uint8_t* below = middle + rowBytes;
        std::uint8_t* out = pixels + y * rowBytes;
        // Counts bytes, not pixels: three bytes either way is the same channel of the next pixel.
        // A width of 5 runs i from 3 to 11, which is pixels 1 to 3.
        for (std::size_t i = 3; i + 3 < 3 * std::size_t(width); ++i) {
            const int neighbours = above[i - 3] + above[i] + above[i + 3] + middle[i - 3] + middle[i + 3] +
                                   below[i - 3] + below[i] + below[i + 3];
            out[i] = SharpenValue(k, middle[i], neighbours);
        }
    }
    return true;
}

std::int32_t Preview(const std::uint8_t* src, std::uint8_t* dst, const void* previewSettings) {
    const Bitmap bmp = ReadHeader(src);
    if (bmp.bitCount != 24) return kMcc4PreviewNot24Bit;
    if (bmp.compression != 0) return kMcc4PreviewCompressed;
    if (!UsableSize(bmp)) return kMcc4PreviewBadSize;

    // The job record the preview works from: the settings from cyanBalance
    // on, the bitmap's size, everything else 0.
    Mcc4Params params{};
    std::memcpy(reinterpret_cast<std::uint8_t*>(&params.colour) + kMcc4PreviewSettingsOffset, previewSettings,
                kMcc4PreviewSettingsSize);
    // Cleared after the copy, so both are 0 whatever the settings block holds.
    params.colour.planeCount = 0;
    params.colour.substitutionOn = 0;
    params.lineWidth = static_cast<std::uint32_t>(bmp.width);
    params.lineCount = static_cast<std::uint32_t>(Rows(bmp));
    const ColourBlock& cb = params.colour;

    const std::uint32_t width = params.lineWidth;
    const std::uint32_t rows = params.lineCount;
    const std::size_t rowBytes = static_cast<std::size_t>(RowBytes(bmp));
    const std::uint8_t* srcPixels = src + bmp.headerSize;
    std::uint8_t* pixels = dst + bmp.headerSize;
    std::memmove(dst, src, kInfoHeaderSize);
    std::memmove(pixels, srcPixels, rows * rowBytes);

    // Runs before sharpening, which therefore works on the vivid pixels.
    if (cb.vivid == 1) Vivid(srcPixels, pixels, width, rows, rowBytes);
    SharpenKernel kernel;
    // The kernel is used only if SharpenKernelFor returns true; if it returns false, the step is
    // skipped without an error.
    if (cb.sharpness != 0 && SharpenKernelFor(cb.sharpness, kernel) && !Sharpen(kernel, pixels, width, rows, rowBytes))
        return kMcc4PreviewBadSize;
    // A selection outside 1 to 3 is an error, not an identity curve. By then the destination
    // already holds the copied pixels.
    const std::uint8_t* gamma = cb.gammaSelect >= 1 && cb.gammaSelect <= 3
                                    ? FindTable(TableType::Gamma, kGammaTableBase + cb.gammaSelect)
                                    : nullptr;
    if (!gamma) return kMcc4PreviewNoGamma;

    // GAMMA, balance, density and contrast composed into one curve per
    // channel, in blue, green, red order of the pixel bytes.
    Curve density, contrast;
    if (cb.density != 0)
        BuildPreviewDensityCurve(cb.density, density);
    else
        BuildIdentityCurve(density);
    if (cb.contrast != 0)
        BuildContrastCurve(cb.contrast, contrast);
    else
        BuildIdentityCurve(contrast);
    // Each ink is paired with the channel it absorbs: yellow with blue, magenta with green, cyan
    // with red. The black balance enters all three.
    const int balanceSums[3] = {PreviewBalanceSum(cb.yellowBalance, cb.blackBalance),
                                PreviewBalanceSum(cb.magentaBalance, cb.blackBalance),
                                PreviewBalanceSum(cb.cyanBalance, cb.blackBalance)};
    Curve curve[3];
    for (int c = 0; c < 3; ++c) {
        Curve balance;
        BuildPreviewBalanceCurve(balanceSums[c], balance);
        // Applied from the inside out: GAMMA first, contrast last. Swapping steps would change the
        // result, as each curve is indexed by the previous one's output.
        for (int v = 0; v < 256; ++v) curve[c][v] = contrast[density[balance[gamma[v]]]];
    }
    std::int8_t tone[3];
    ToneOffsets(cb.toneSelect, tone);
    const bool gray = cb.monochrome == 1;
    for (std::uint32_t y = 0; y < rows; ++y) {
        std::uint8_t* p = pixels + y * rowBytes;
        for (std::uint32_t x = 0; x < width; ++x, p += 3) {
            const std::uint8_t b = curve[0][p[0]], g = curve[1][p[1]], r = curve[2][p[2]];
            // The AND is 255 only if all three channels are, so white after the curves skips the
            // tone offsets and stays white.
            if (gray && (r & g & b) != 255) {
                const int l = Luminance(r, g, b);
                // The offsets are in red, green, blue order, the bytes reversed. A sum can leave
                // the byte range, such as 250 + 10, hence the clamp.
                p[0] = ClampChannel(l + tone[2]);
                p[1] = ClampChannel(l + tone[1]);
                p[2] = ClampChannel(l + tone[0]);
            } else {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        }
    }
    return kMcc4PreviewDone;
}

} // namespace

} // namespace ktr::cc

// Pointers are checked before anything is read. Exceptions are turned into a result code here, so
// none crosses the exported boundary.
KTR_EXPORT std::int32_t MCC4Preview(const void* src, void* dst, const void* previewSettings) {
    if (!src || !dst || !previewSettings) return ktr::kMcc4PreviewNullPointer;
    if (src == dst) return ktr::kMcc4PreviewSameBitmap;
    try {
        return ktr::cc::Preview(static_cast<const std::uint8_t*>(src), static_cast<std::uint8_t*>(dst),
                                previewSettings);
    } catch (...) {
        return ktr::kMcc4PreviewBadSize;
    }
}
