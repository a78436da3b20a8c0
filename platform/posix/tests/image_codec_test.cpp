/*
 * Checks the image decoders and the PNG writer against files that the tests make themselves with
 * libpng, libjpeg or literal bytes. The whole-image decoder is compared with known pixels first;
 * the row reader is then compared with the whole-image decoder, so a fault there can show up in
 * both groups. Failure tests look at the error text as well as the result, because callers are
 * given both. The memory test runs the decoders in a child process, since its limit would
 * otherwise bind the rest of the test run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/image_codec.h"
#include "platform/pnm.h"

namespace ktr::port {
namespace {

// Gives each test a folder of its own and removes it with its contents afterwards. The random
// number and the test's name keep test processes that run side by side out of each other's files.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("ktr-image-" + std::to_string(std::random_device{}()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Path(const char* name) const { return (folder_ / name).string(); }
    std::string Write(const char* name, const std::vector<std::uint8_t>& bytes) const {
        const auto path = Path(name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a caller can open the returned path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path folder_;
};

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Makes tightly packed pixels whose bytes step by 37 modulo 256: the first RGB pixel is 11, 48,
// 85. As 37 is odd, 256 bytes in a row all differ, so swapped channels or a shift by a few bytes
// show up in a comparison.
Image Pattern(std::uint32_t w, std::uint32_t h, std::uint32_t channels) {
    Image image{w, h, channels, {}};
    for (std::uint32_t i = 0; i < w * h * channels; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    return image;
}

TEST_F(ImageFiles, PngRoundTripKeepsEveryPixel) {
    for (std::uint32_t channels : {3u, 4u}) {
        // At 3 channels a row is 21 bytes, not a multiple of 4, so padding slipped in between rows
        // would shift the pixels after it.
        const Image original = Pattern(7, 5, channels);
        const auto path = Path("round.png");
        std::string error;
        ASSERT_TRUE(EncodePng(path, original, error)) << error;
        Image back;
        ASSERT_TRUE(DecodeImageFile(path, back, error)) << error;
        EXPECT_EQ(back.width, 7u);
        EXPECT_EQ(back.height, 5u);
        EXPECT_EQ(back.channels, channels);
        EXPECT_EQ(back.pixels, original.pixels);
    }
}

TEST_F(ImageFiles, GreyPngComesOutAsRgb) {
    // libpng's simplified interface needs the struct zeroed and its version set before use. In the
    // write call below, a row stride of 0 means tightly packed rows.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 3;
    png.height = 1;
    png.format = PNG_FORMAT_GRAY;
    const std::uint8_t grey[3] = {0, 128, 255};
    const auto path = Path("grey.png");
    ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, grey, 0, nullptr));
    Image back;
    std::string error;
    ASSERT_TRUE(DecodeImageFile(path, back, error)) << error;
    EXPECT_EQ(back.channels, 3u);
    EXPECT_EQ(back.pixels, (std::vector<std::uint8_t>{0, 0, 0, 128, 128, 128, 255, 255, 255}));
}

// Compresses an image of one flat colour, which lossy compression brings back almost unchanged.
// `colour` must point to one byte when `grey` is set and to three otherwise, because
// input_components decides how many are read.
std::vector<std::uint8_t> Jpeg(std::uint32_t w, std::uint32_t h, bool grey, const std::uint8_t* colour) {
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Starting from a null pointer and size 0, libjpeg allocates the buffer itself. The pointer
    // and size are final only after jpeg_finish_compress, and the memory is the caller's to free;
    // jpeg_destroy_compress leaves it alone.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that must be set first, and the quality comes
    // afterwards because this call would reset it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row;
    for (std::uint32_t x = 0; x < w; ++x) row.insert(row.end(), colour, colour + info.input_components);
    // Each call hands over one row and moves next_scanline on by one; the same row serves for the
    // whole height.
    while (info.next_scanline < h) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

TEST_F(ImageFiles, JpegDecodesToRgbInColourAndGrey) {
    const std::uint8_t orange[3] = {240, 120, 20};
    const std::uint8_t grey[1] = {90};
    struct Case {
        bool grey;
        const std::uint8_t* colour;
        std::uint8_t expect[3];
    };
    for (const Case& c : {Case{false, orange, {240, 120, 20}}, Case{true, grey, {90, 90, 90}}}) {
        const auto path = Write("label.jpg", Jpeg(16, 8, c.grey, c.colour));
        Image image;
        std::string error;
        ASSERT_TRUE(DecodeImageFile(path, image, error)) << error;
        EXPECT_EQ(image.width, 16u);
        EXPECT_EQ(image.height, 8u);
        ASSERT_EQ(image.channels, 3u);
        // Pixel 20 of an image 16 wide is column 4 of row 1, so the check reaches past the first
        // row. The tolerance of 3 allows for JPEG's rounding.
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(image.pixels[3 * 20 + ch], c.expect[ch], 3) << ch;
    }
}

TEST(Pnm, EveryKindDecodesToRgb) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t width, height;
        std::vector<std::uint8_t> pixels;
    };
    // Takes samples as a byte list, because a zero byte, as in the 16-bit case, would cut short a
    // string made from a literal.
    auto raw = [](std::string header, std::vector<std::uint8_t> data) {
        std::vector<std::uint8_t> b(header.begin(), header.end());
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    // In the bitmap kinds 1 is black, and plain P1 digits need no space between them. The P2
    // maximum of 10 scales to 255. The P4 row of 10 pixels fills two bytes: 0x80 blackens pixel 0,
    // 0x40 blackens pixel 9, and the last six bits are padding. 16-bit samples come high byte
    // first: 0x8000 is 32768, and 32768 * 255 / 65535 is about 127.5, expected as 128.
    const std::vector<Case> cases = {
        {"P1", Bytes("P1\n# a comment\n3 1\n1 0\n1"), 3, 1, {0, 0, 0, 255, 255, 255, 0, 0, 0}},
        {"P1 packed", Bytes("P1 2 1 01"), 2, 1, {255, 255, 255, 0, 0, 0}},
        {"P2", Bytes("P2 2 1 # max follows\n 10\n0 10"), 2, 1, {0, 0, 0, 255, 255, 255}},
        {"P3", Bytes("P3 1 2 255 1 2 3 4 5 6"), 1, 2, {1, 2, 3, 4, 5, 6}},
        {"P4", raw("P4\n10 1\n", {0x80, 0x40}), 10, 1, {0,   0,   0,   255, 255, 255, 255, 255, 255, 255,
                                                        255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                        255, 255, 255, 255, 255, 255, 255, 0,   0,   0}},
        {"P5 16-bit", raw("P5 2 1 65535\n", {0xFF, 0xFF, 0x80, 0x00}), 2, 1, {255, 255, 255, 128, 128, 128}},
        {"P6", raw("P6 1 1 255 ", {9, 8, 7}), 1, 1, {9, 8, 7}},
    };
    for (const auto& c : cases) {
        Image image;
        std::string error;
        ASSERT_TRUE(DecodePnm(c.bytes, image, error)) << c.name << ": " << error;
        EXPECT_EQ(image.width, c.width) << c.name;
        EXPECT_EQ(image.height, c.height) << c.name;
        EXPECT_EQ(image.pixels, c.pixels) << c.name;
    }
}

// Read row by row, every kind of file gives the rows the whole decoder
// gives; raw 8-bit PNM rows come from the file in order only.
// A PNG of any kind libpng writes: `depth` bits, `type`, packed rows of
// pattern bytes, a full palette for palette images, and a transparency
// chunk when `transparency` (for palette, grey or RGB).
void WriteKindOfPng(const std::string& path, std::uint32_t w, std::uint32_t h, int depth, int type, bool transparency) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // No error handlers are given and no setjmp follows, so an error inside libpng ends the test
    // process instead of failing one test.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        // One entry for every value an index of `depth` bits can have (2, 16 or 256), so no
        // pattern byte can name a missing colour.
        std::vector<png_color> palette(std::size_t{1} << depth);
        for (std::size_t i = 0; i < palette.size(); ++i) {
            palette[i] = {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 5)};
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (transparency) {
            const png_byte alpha[3] = {0, 128, 200};
            // Only entries 0 and 1 get an alpha value, 0 and 128; PNG takes palette entries beyond
            // the chunk as opaque.
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    } else if (transparency) {
        png_color_16 key{};
        key.gray = 1;
        // This RGB colour is the first pixel the pattern below writes at 8 bits (11, 48, 85), so
        // the colour key matches at least one pixel.
        key.red = 11;
        key.green = 48;
        key.blue = 85;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    const int channels = type == PNG_COLOR_TYPE_RGB          ? 3
                         : type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                             : 1;
    // Rounds a packed row up to whole bytes: 13 pixels of 1 bit need 2 bytes, 13 of 4 bits need 7.
    std::vector<std::uint8_t> row((std::size_t{w} * channels * depth + 7) / 8);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>((y * 31 + i * 37 + 11) & 255);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

TEST_F(ImageFiles, RowsAreTheDecodedRows) {
    const Image colour = Pattern(5, 4, 3);
    std::vector<std::uint8_t> p6 = Bytes("P6\n# made by a test\n5 4\n255\n");
    p6.insert(p6.end(), colour.pixels.begin(), colour.pixels.end());
    std::vector<std::uint8_t> p5 = Bytes("P5 5 4 255 ");
    // A grey image of 5 x 4 has one byte per pixel, so the first 20 pattern bytes fill it.
    p5.insert(p5.end(), colour.pixels.begin(), colour.pixels.begin() + 20);
    std::string error;
    ASSERT_TRUE(EncodePng(Path("rgba.png"), Pattern(5, 4, 4), error)) << error;
    const std::uint8_t orange[3] = {240, 120, 20}, grey[1] = {90};
    const std::string files[] = {Write("colour.ppm", p6),
                                 Write("grey.pgm", p5),
                                 Write("plain.ppm", Bytes("P3 2 1 255 1 2 3 4 5 6")),
                                 Path("rgba.png"),
                                 Write("colour.jpg", Jpeg(16, 8, false, orange)),
                                 Write("grey.jpg", Jpeg(16, 8, true, grey))};
    // PNG of every kind read row by row, each as the whole decoder gives it.
    struct Kind {
        const char* name;
        int depth, type;
        bool transparency;
    };
    // These are written 13 pixels wide, so at 1, 2 and 4 bits the last byte of a row is only
    // partly used: 13, 26 and 52 bits leave 3, 6 and 4 bits over. A reader that unpacks whole
    // bytes would give too many pixels.
    const Kind kinds[] = {
        {"grey1.png", 1, PNG_COLOR_TYPE_GRAY, false},
        {"grey2.png", 2, PNG_COLOR_TYPE_GRAY, false},
        {"grey4.png", 4, PNG_COLOR_TYPE_GRAY, false},
        {"grey8.png", 8, PNG_COLOR_TYPE_GRAY, true},
        {"grey-alpha.png", 8, PNG_COLOR_TYPE_GRAY_ALPHA, false},
        {"palette1.png", 1, PNG_COLOR_TYPE_PALETTE, false},
        {"palette4.png", 4, PNG_COLOR_TYPE_PALETTE, true},
        {"palette8.png", 8, PNG_COLOR_TYPE_PALETTE, true},
        {"rgb-key.png", 8, PNG_COLOR_TYPE_RGB, true},
    };
    std::vector<std::string> paths(std::begin(files), std::end(files));
    for (const auto& k : kinds) {
        WriteKindOfPng(Path(k.name), 13, 5, k.depth, k.type, k.transparency);
        paths.push_back(Path(k.name));
    }
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        Image whole;
        ASSERT_TRUE(DecodeImageFile(path, whole, error)) << error;
        const auto rows = OpenImageRows(path, error);
        ASSERT_NE(rows, nullptr) << error;
        // These checks must stop the test on a mismatch: the buffer below is sized from the whole
        // image but filled at steps of rowBytes(), so a larger row would be written outside it.
        ASSERT_EQ(rows->width(), whole.width);
        ASSERT_EQ(rows->height(), whole.height);
        ASSERT_EQ(rows->channels(), whole.channels);
        std::vector<std::uint8_t> all(whole.pixels.size());
        for (std::uint32_t y = 0; y < rows->height(); ++y) {
            ASSERT_TRUE(rows->Row(y, all.data() + y * rows->rowBytes(), error)) << error;
        }
        EXPECT_EQ(all, whole.pixels);
    }
    const auto rows = OpenImageRows(files[0], error);
    ASSERT_NE(rows, nullptr) << error;
    std::vector<std::uint8_t> row(rows->rowBytes());
    ASSERT_TRUE(rows->Row(2, row.data(), error)) << error; // rows may be skipped
    // A row is 5 * 3 = 15 bytes, so row 2 covers bytes 30 to 44. It must be right although rows 0
    // and 1 were never asked for.
    EXPECT_EQ(row, std::vector<std::uint8_t>(colour.pixels.begin() + 30, colour.pixels.begin() + 45));
    // Row 1 lies before the row just read, and a raw PNM reader refuses to go back.
    EXPECT_FALSE(rows->Row(1, row.data(), error));
    EXPECT_NE(error.find("in order"), std::string::npos) << error;
}

// A raw PNM larger than one batch of rows read from the file: rows read
// in order, skipped within a batch and past its end, and the last rows.
TEST_F(ImageFiles, LargeRawPnmRowsAcrossBatches) {
    constexpr std::uint32_t w = 1000, h = 800;
    const Image image = Pattern(w, h, 3);
    std::vector<std::uint8_t> p6 = Bytes("P6 1000 800 255\n");
    p6.insert(p6.end(), image.pixels.begin(), image.pixels.end());
    std::string error;
    const auto rows = OpenImageRows(Write("large.ppm", p6), error);
    ASSERT_NE(rows, nullptr) << error;
    std::vector<std::uint8_t> row(rows->rowBytes());
    // The rows must rise, since this reader refuses to go back. Neighbours test plain reading, and
    // jumps such as 40 to 348 test skipping.
    for (std::uint32_t y : {0u, 1u, 2u, 40u, 348u, 349u, 350u, 351u, 700u, 701u, 798u, 799u}) {
        ASSERT_TRUE(rows->Row(y, row.data(), error)) << y << ": " << error;
        // A row is 3000 bytes, so row 799 starts at byte 2,397,000. Adjacent rows of the pattern
        // differ, so a reader that is off by one row fails here.
        const auto at = image.pixels.begin() + std::ptrdiff_t{y} * 3 * w;
        ASSERT_EQ(row, std::vector<std::uint8_t>(at, at + 3 * w)) << "row " << y;
    }
}

TEST_F(ImageFiles, BadFilesGiveOneLineErrors) {
    std::string png;
    {
        // A valid PNG is made first so that it can be cut in half. Its signature survives the cut,
        // so the file is still recognised as PNG and the failure has to come from reading it.
        std::string error;
        ASSERT_TRUE(EncodePng(Path("ok.png"), Pattern(20, 20, 3), error));
        std::ifstream in(Path("ok.png"), std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // Each message is a fragment that must occur in the error. The cut JPEG ends right after a
    // segment length of 16, and the cut P6 holds 2 of its 4 * 4 * 3 = 48 sample bytes.
    const std::vector<Case> cases = {
        {"empty", {}, "not a PNG, JPEG or PNM image"},
        {"text", Bytes("hello"), "not a PNG, JPEG or PNM image"},
        {"cut PNG", Bytes(png.substr(0, png.size() / 2)), "PNG image"},
        {"cut JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16}, "JPEG image"},
        {"cut P6", Bytes("P6 4 4 255\n\x01\x02"), "pixel data end early"},
        {"huge P6", Bytes("P6 70000 2 255\n"), "is not supported"},
        {"P2 sample too big", Bytes("P2 1 1 10 11"), "above the maximum"},
        {"P5 no width", Bytes("P5 x"), "width"},
        {"P6 max 0", Bytes("P6 1 1 0\n"), "out of range"},
    };
    for (const auto& c : cases) {
        const auto path = Write("bad.img", c.bytes);
        Image image;
        std::string error;
        EXPECT_FALSE(DecodeImageFile(path, image, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name << ": " << error;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(error.rfind(path, 0), 0u) << c.name << ": the file is named first: " << error;
        // Read row by row, the file is refused when it is opened, or at
        // the latest when its rows are read.
        std::string rowsError;
        if (const auto rows = OpenImageRows(path, rowsError)) {
            std::vector<std::uint8_t> row(rows->rowBytes());
            bool read = true;
            // Stops at the first row that fails, so rowsError still holds that row's message for
            // the checks below.
            for (std::uint32_t y = 0; read && y < rows->height(); ++y) read = rows->Row(y, row.data(), rowsError);
            EXPECT_FALSE(read) << c.name;
        }
        EXPECT_NE(rowsError.find(c.message), std::string::npos) << c.name << ": " << rowsError;
        EXPECT_EQ(rowsError.rfind(path, 0), 0u) << c.name << ": " << rowsError;
    }
    Image image;
    std::string error;
    EXPECT_FALSE(DecodeImageFile(Path("missing.png"), image, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    EXPECT_FALSE(EncodePng(Path("none/x.png"), Pattern(2, 2, 3), error));
    // The 8 bytes do fit 2 x 2 pixels of 2 channels, so it is the channel count that is refused,
    // not the buffer size.
    EXPECT_FALSE(EncodePng(Path("x.png"), Image{2, 2, 2, std::vector<std::uint8_t>(8)}, error));
}

// An interlaced PNG of `side` x `side` grey pixels, all black: a small
// file for a large image.
void WriteInterlacedPng(const std::string& path, std::uint32_t side) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, side, side, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One bit per pixel, and a zero bit is black: a side of 12000 needs 1500 bytes a row.
    std::vector<std::uint8_t> row((side + 7) / 8, 0);
    // Adam7 takes 7 passes. With libpng's interlace handling on, every pass must be given all rows
    // of the full image, and libpng picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < side; ++y) png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// A file that declares a huge image costs no more than its own bytes: the
// decoders are run in a process that may hold 256 MB, where sizing the
// declared image up front (450 MB for a 27-byte PNM head, 430 MB for an
// interlaced PNG of 12000 x 12000) ends the process.
TEST_F(ImageFiles, SmallFilesDeclaringHugeImagesAreRefusedWithoutHoldingThem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves more than the limit";
#endif
#endif
    WriteInterlacedPng(Path("huge.png"), 12000);
    // Guards the premise of the test: the rows alone come to 18,000,000 bytes unpacked, so the
    // file must really be small beside its image.
    ASSERT_LT(std::filesystem::file_size(Path("huge.png")), 4'000'000u);
    struct Case {
        const char* name;
        std::string path;
        const char* message;
    };
    // As RGB the P3 image would take 450,000,000 bytes and the P1 and P2 images 432,000,000 each,
    // all above the limit of 268,435,456. The files are written here, before any child is started
    // with that limit.
    const Case cases[] = {
        {"plain P3 head", Write("head.ppm", Bytes("P3 10000 15000 255\n1 2 3\n")), "pixel data end early"},
        {"plain P1 head", Write("head.pbm", Bytes("P1 60000 2400\n0 1")), "pixel data end early"},
        {"plain P2 head", Write("head.pgm", Bytes("P2 60000 2400 65535\n7")), "pixel data end early"},
        {"interlaced PNG", Path("huge.png"), "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit cannot be raised again by an ordinary process once its hard value is lowered,
        // so each case gets a child of its own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // RLIMIT_AS counts all address space, including what the child has mapped already, so
            // the decoders have less than 256 MB left.
            const rlimit limit{256u << 20, 256u << 20};
            setrlimit(RLIMIT_AS, &limit);
            Image image;
            std::string error, rowsError;
            // Both readers must refuse and both must give the expected reason. The verdict travels
            // as the exit code, because a failed expectation recorded in the child would not reach
            // the parent.
            const bool whole = DecodeImageFile(c.path, image, error);
            const bool rows = OpenImageRows(c.path, rowsError) != nullptr;
            const bool told =
                error.find(c.message) != std::string::npos && rowsError.find(c.message) != std::string::npos;
            // The child must end here. Returning would let it carry on with the test run and
            // remove the folder the parent still uses.
            _exit(!whole && !rows && told ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // An allocation failure that nobody catches ends the child by a signal, which the message
        // tells apart from a wrong answer.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "ended by a signal" : "refused wrongly or not at all");
    }
}

} // namespace
} // namespace ktr::port
