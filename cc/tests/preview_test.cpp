// MCC4Preview: result codes, the refusal of unusable bitmaps, and worked
// values of each adjustment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cc/mcc4.h"
#include "cc/tables.h"

namespace ktr::cc {
namespace {

// Builds small bitmaps in memory, runs them through MCC4Preview and compares the result code and
// the pixel bytes with values worked by hand. MakeBitmap lays out header and rows in one buffer,
// Settings supplies the colour block, and Render passes both on as raw pointers, so header fields
// and settings have to be changed before the call. Settings starts with gamma on, because a zero
// gammaSelect ends in kMcc4PreviewNoGamma; the expected pixels therefore include GAMMA 1.4.
constexpr std::size_t kHeader = 40;

struct Bitmap {
    std::vector<std::uint8_t> bytes;
    std::int32_t width, height;
    std::size_t rowBytes;

    // y counts rows as stored, whatever the sign of the height. With width 5 a row takes 16 bytes,
    // so Pixel(1, 2) starts at 40 + 32 + 3 = 75.
    std::uint8_t* Pixel(int x, int y) { return bytes.data() + kHeader + y * rowBytes + 3 * x; }
};

// bits and compression change the header only. Rows are always laid out for three bytes per pixel,
// so a bitmap made with other values suits only calls that are refused.
Bitmap MakeBitmap(std::int32_t width, std::int32_t height, std::uint8_t fill, std::uint16_t bits = 24,
                  std::uint32_t compression = 0) {
    Bitmap b;
    b.width = width;
    b.height = height;
    // Rows are padded to a multiple of four bytes: width 5 gives (15 + 3) & ~3 = 16, width 4 stays
    // at 12.
    b.rowBytes = (3 * std::size_t(width) + 3) & ~std::size_t(3);
    b.bytes.assign(kHeader + b.rowBytes * std::size_t(height < 0 ? -height : height), fill);
    // kHeader is a std::size_t, so its value goes through a 32-bit variable from which four bytes
    // can be copied.
    const std::uint32_t size = kHeader;
    std::memcpy(&b.bytes[0], &size, 4);
    std::memcpy(&b.bytes[4], &width, 4);
    std::memcpy(&b.bytes[8], &height, 4);
    const std::uint16_t planes = 1;
    std::memcpy(&b.bytes[12], &planes, 2);
    std::memcpy(&b.bytes[14], &bits, 2);
    std::memcpy(&b.bytes[16], &compression, 4);
    // Bytes 20 to 39 still hold the fill value here and must be cleared to make a plain header.
    std::memset(&b.bytes[20], 0, 20);
    return b;
}

// The 80 bytes of the colour block from cyanBalance on.
struct Settings {
    ColourBlock block{};
    Settings() { block.gammaSelect = 1; }
    // The pointer leads into this object, which must outlive the call that uses it.
    const void* data() const { return reinterpret_cast<const std::uint8_t*>(&block) + kMcc4PreviewSettingsOffset; }
};

std::int32_t Render(Bitmap& src, Bitmap& dst, const Settings& s) {
    return MCC4Preview(src.bytes.data(), dst.bytes.data(), s.data());
}

TEST(Preview, ResultCodesInTheirOrder) {
    Settings s;
    Bitmap src = MakeBitmap(4, 4, 128), dst = MakeBitmap(4, 4, 0);
    EXPECT_EQ(MCC4Preview(nullptr, dst.bytes.data(), s.data()), kMcc4PreviewNullPointer);
    EXPECT_EQ(MCC4Preview(src.bytes.data(), nullptr, s.data()), kMcc4PreviewNullPointer);
    EXPECT_EQ(MCC4Preview(src.bytes.data(), dst.bytes.data(), nullptr), kMcc4PreviewNullPointer);

    // This header also claims 32 bits, so the call with one bitmap as both source and target
    // breaks two rules and shows which is tested first.
    Bitmap wrong = MakeBitmap(4, 4, 128, 32);
    const auto before = wrong.bytes;
    EXPECT_EQ(MCC4Preview(wrong.bytes.data(), wrong.bytes.data(), s.data()), kMcc4PreviewSameBitmap)
        << "the same bitmap is checked before its format";
    EXPECT_EQ(wrong.bytes, before) << "nothing written";
    EXPECT_EQ(Render(wrong, dst, s), kMcc4PreviewNot24Bit);
    Bitmap packed = MakeBitmap(4, 4, 128, 24, 1);
    EXPECT_EQ(Render(packed, dst, s), kMcc4PreviewCompressed);
    Settings noGamma;
    noGamma.block.gammaSelect = 0;
    EXPECT_EQ(Render(src, dst, noGamma), kMcc4PreviewNoGamma);
    EXPECT_EQ(Render(src, dst, s), kMcc4PreviewDone);
}

TEST(Preview, RefusesBitmapsOfUnusableSize) {
    Settings s;
    Bitmap dst = MakeBitmap(4, 4, 0);
    struct Case {
        const char* what;
        std::uint32_t headerSize;
        std::int32_t width, height;
    } cases[] = {
        {"short header", 12, 4, 4},
        {"huge header", 1u << 30, 4, 4},
        {"width 0", 40, 0, 4},
        {"negative width", 40, -4, 4},
        {"height 0", 40, 4, 0},
        {"very wide", 40, 1 << 30, 1},
        {"very tall", 40, 1, -(1 << 30)},
        {"too many pixels", 40, 16000, 16000},
    };
    for (const Case& c : cases) {
        // The buffer holds a single pixel while the header claims other sizes, so the refusal has
        // to come before any pixel is read.
        Bitmap src = MakeBitmap(1, 1, 0);
        std::memcpy(&src.bytes[0], &c.headerSize, 4);
        std::memcpy(&src.bytes[4], &c.width, 4);
        std::memcpy(&src.bytes[8], &c.height, 4);
        EXPECT_EQ(Render(src, dst, s), kMcc4PreviewBadSize) << c.what;
    }
}

TEST(Preview, DefaultsApplyGammaOnly) {
    Settings s;
    Bitmap src = MakeBitmap(5, 3, 128), dst = MakeBitmap(5, 3, 0);
    ASSERT_EQ(Render(src, dst, s), kMcc4PreviewDone);
    EXPECT_EQ(0, std::memcmp(dst.bytes.data(), src.bytes.data(), kHeader));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            for (int c = 0; c < 3; ++c) EXPECT_EQ(dst.Pixel(x, y)[c], 97) << "mid gray through GAMMA 1.4";
        }
    }
}

TEST(Preview, TopDownBitmap) {
    Settings s;
    Bitmap src = MakeBitmap(2, -2, 128), dst = MakeBitmap(2, -2, 0);
    ASSERT_EQ(Render(src, dst, s), kMcc4PreviewDone);
    // This is the last pixel stored, so both rows of the negative height must have been processed.
    EXPECT_EQ(dst.Pixel(1, 1)[2], 97);
}

struct PixelCase {
    const char* what;
    void (*set)(ColourBlock&);
    std::uint8_t in[3]; // blue, green, red
    std::uint8_t out[3];
};

TEST(Preview, WorkedPixels) {
    const std::uint8_t* g14 = FindTable(TableType::Gamma, 127);
    // Bytes run blue, green, red, so yellow acts on the first and cyan on the last. The ink at mid
    // gray is 255 - 97 = 158; yellow -20 takes 20 * 158 / 100 = 31 of it away, giving blue 128.
    const PixelCase cases[] = {
        // cB = 40 + 30 clamped to 50; mB = yB = 30. Red 97 - 50 * 158 / 100.
        {"balance sums",
         [](ColourBlock& b) { b.cyanBalance = 40, b.blackBalance = 30; },
         {128, 128, 128},
         {50, 50, 18}},
        {"negative balance",
         [](ColourBlock& b) { b.yellowBalance = -20; },
         {128, 128, 128},
         {97 + 20 * 158 / 100, 97, 97}},
        // 255 - sqrt(158 / 255) * 255 = 54.3.
        {"density", [](ColourBlock& b) { b.density = 50; }, {128, 128, 128}, {54, 54, 54}},
        // 97 + (97 - 127.5) / 2 = 81.75.
        {"contrast", [](ColourBlock& b) { b.contrast = 50; }, {128, 128, 128}, {81, 81, 81}},
        // Y = 97; red +30, green and blue -30.
        {"gray tone", [](ColourBlock& b) { b.monochrome = 1, b.toneSelect = 2; }, {128, 128, 128}, {67, 67, 127}},
        {"gray tone keeps white",
         [](ColourBlock& b) { b.monochrome = 1, b.toneSelect = 2; },
         {255, 255, 255},
         {255, 255, 255}},
        // Vivid (200, 100, 50) -> (217, 97, 37), then GAMMA 1.4.
        {"vivid", [](ColourBlock& b) { b.vivid = 1; }, {50, 100, 200}, {g14[37], g14[97], g14[217]}},
    };
    for (const PixelCase& c : cases) {
        // Fresh settings for each case keep one adjustment from leaking into the next.
        Settings s;
        c.set(s.block);
        Bitmap src = MakeBitmap(1, 1, 0), dst = MakeBitmap(1, 1, 0);
        std::memcpy(src.Pixel(0, 0), c.in, 3);
        ASSERT_EQ(Render(src, dst, s), kMcc4PreviewDone) << c.what;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(dst.Pixel(0, 0)[i], c.out[i]) << c.what << " byte " << i;
    }
}

TEST(Preview, SharpeningLeavesTheBorder) {
    Settings s;
    s.block.sharpness = 1;
    Bitmap src = MakeBitmap(3, 3, 100), dst = MakeBitmap(3, 3, 0);
    // Only this pixel has eight neighbours. Sharpened border pixels would be pulled below 100 by
    // the brighter centre, so g14[100] shows they were left alone.
    for (int c = 0; c < 3; ++c) src.Pixel(1, 1)[c] = 150;
    ASSERT_EQ(Render(src, dst, s), kMcc4PreviewDone);
    const std::uint8_t* g14 = FindTable(TableType::Gamma, 127);
    // (13 * 150 - 8 * 100) / 5 = 230.
    EXPECT_EQ(dst.Pixel(1, 1)[0], g14[230]);
    EXPECT_EQ(dst.Pixel(0, 0)[0], g14[100]);
    EXPECT_EQ(dst.Pixel(2, 1)[1], g14[100]);
}

} // namespace
} // namespace ktr::cc
