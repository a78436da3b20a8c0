/*
 * Prints generated images through PrintImages to a file port, reads the bytes back as pages and
 * compares their dots with what the image calls for. In the fixture tests a PrintRequest becomes a
 * device mode, Print runs the job, Pages decodes the stream, and ExpectPageDots asks a lambda for
 * the colour at a page dot. The lambdas thus restate placement, scaling and turning without using
 * the renderer's own arithmetic. The failure test calls PrintImages directly to see its error
 * text. The tests at the end need no printer and exercise band building, area weights, page lines
 * and image turning alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cc/mcc4.h"
#include "outside/di/zrt45di.h"
#include "outside/render/band_source.h"
#include "outside/render/page_raster.h"
#include "outside/render/tests/render_fixture.h"
#include "platform/library.h"
#include "platform/text.h"
#include "tests/support/bin_dir.h"
#include "ui/core/model_factory_data.h"
#include "ui/core/printer_settings.h"

namespace ktr::render::test {
namespace {

constexpr std::uint32_t kDieCut50x30 = 300; // 470 x 270 printable: 1110 x 638 dots at 600 dpi
constexpr std::uint32_t kLinerLabel = 305;  // label on a liner, 100 x 60 mm

// What the lambdas return for page dots that no image pixel covers.
const Rgb kWhite{255, 255, 255};

// Tells the combinations of the nested loops apart in a failure message, for example "lines,
// 1-bit, 4 plane(s)".
std::string Name(BandLayout layout, bool oneBit, std::uint32_t planes) {
    return std::string(layout == BandLayout::Lines ? "lines" : "columns") + (oneBit ? ", 1-bit" : ", colour") + ", " +
           std::to_string(planes) + " plane(s)";
}

using PrintImagesTest = RenderFixture;

// Both band layouts, both paths, colour and black: an image smaller than
// the page, at its own size, in bands whose last one is short.
TEST_F(PrintImagesTest, EveryDotOfTheImageLandsInItsPlane) {
    // Smaller than the 1110 x 638 page both ways, so the image's right and lower edges and the
    // white beyond them are checked as well.
    const port::Image image = Cells(301, 203, 7, 1);
    for (BandLayout layout : {BandLayout::Lines, BandLayout::Columns}) {
        for (bool oneBit : {true, false}) {
            for (std::uint32_t planes : {4u, 1u}) {
                PrintRequest request;
                request.paper = kDieCut50x30;
                request.oneBitBands = oneBit;
                // ExpectPageDots takes the plane count from the device mode, so this flag, not the
                // loop variable, decides what is checked.
                request.blackOnly = planes == 1;
                const DevMode dm = JobDevMode(request);
                JobOptions options;
                options.layout = layout;
                options.placement = Placement::ActualSize;
                // 638 lines do not divide by 48: thirteen full bands make 624 lines and the last
                // one holds 14.
                options.bandLines = 48;
                JobResult result;
                const auto pages = Pages(Print({image}, dm, options, &result));
                ASSERT_EQ(pages.size(), 1u);
                EXPECT_EQ(result.page.width, 1110u);
                EXPECT_EQ(result.page.lines, 638u);
                EXPECT_EQ(result.bandLines, 48u);
                ExpectPageDots(
                    pages[0], dm,
                    [&](std::uint32_t x, std::uint32_t y) {
                        // PixelOf checks no bounds, so the comparison with the image's size has to
                        // come first.
                        return x < image.width && y < image.height ? PixelOf(image, x, y) : kWhite;
                    },
                    Name(layout, oneBit, planes));
            }
        }
    }
}

TEST_F(PrintImagesTest, ActualSizeCutsAnImageLargerThanThePage) {
    // 190 columns and 62 rows larger than the page, so each page dot has an image pixel and the
    // lambda needs no white case. The four channels also check that the pixel stride follows the
    // image.
    const port::Image image = Cells(1300, 700, 5, 2, 4);
    PrintRequest request;
    request.paper = kDieCut50x30;
    const DevMode dm = JobDevMode(request);
    for (BandLayout layout : {BandLayout::Lines, BandLayout::Columns}) {
        JobOptions options;
        options.layout = layout;
        options.placement = Placement::ActualSize;
        const auto pages = Pages(Print({image}, dm, options));
        ASSERT_EQ(pages.size(), 1u);
        ExpectPageDots(
            pages[0], dm, [&](std::uint32_t x, std::uint32_t y) { return PixelOf(image, x, y); },
            layout == BandLayout::Lines ? "lines" : "columns");
    }
}

// Scaled to fit by whole factors, every page dot is one image pixel's.
TEST_F(PrintImagesTest, FitScalesByWholeFactorsExactly) {
    PrintRequest request;
    request.paper = kDieCut50x30;
    const DevMode dm = JobDevMode(request);
    struct Case {
        const char* name;
        port::Image image;
        // One of the two is 1; a page dot times factorDown, divided by factorUp, gives its image
        // pixel.
        std::uint32_t factorUp, factorDown;
    };
    // 555 x 319 doubled and 2220 x 1276 halved both fill 1110 x 638 exactly, leaving no border to
    // centre. The halved image has cells 4 pixels wide, so each 2 x 2 group lies inside one cell
    // and its average is still a pure colour.
    const Case cases[] = {
        {"up by 2", Cells(555, 319, 3, 3), 2, 1},
        {"down by 2", Cells(2220, 1276, 4, 4), 1, 2},
    };
    for (const auto& c : cases) {
        JobOptions options;
        // The placement stays at its default, which is the fit under test.
        options.layout = BandLayout::Columns;
        const auto pages = Pages(Print({c.image}, dm, options));
        ASSERT_EQ(pages.size(), 1u);
        ExpectPageDots(
            pages[0], dm,
            [&](std::uint32_t x, std::uint32_t y) {
                // Multiplying before the integer division matters. Page dot 5 comes from pixel 5 *
                // 1 / 2 = 2 when doubled and from pixel 5 * 2 / 1 = 10 when halved.
                return PixelOf(c.image, x * c.factorDown / c.factorUp, y * c.factorDown / c.factorUp);
            },
            c.name);
    }
}

TEST_F(PrintImagesTest, FitKeepsTheAspectRatioAndCentres) {
    PrintRequest request;
    request.paper = kDieCut50x30;
    const DevMode dm = JobDevMode(request);
    // The scale is 6.38, not a whole number, but averaging equal black pixels gives black again,
    // so only the edges of the square are in question.
    port::Image square{100, 100, 3, std::vector<std::uint8_t>(100 * 100 * 3, 0)};
    const auto pages = Pages(Print({square}, dm, {}));
    ASSERT_EQ(pages.size(), 1u);
    // 638 lines high, so 638 dots wide, from (1110 - 638) / 2.
    ExpectPageDots(
        pages[0], dm,
        [](std::uint32_t x, std::uint32_t) {
            // (1110 - 638) / 2 = 236 is the first black column and 236 + 638 = 874 the first white
            // one after it.
            return x >= 236 && x < 874 ? Rgb{0, 0, 0} : kWhite;
        },
        "square");
}

// Fine mode, a liner label with margins to feed, two pages, the printer's
// own band height (256 lines).
TEST_F(PrintImagesTest, FineModePagesWithMarginFeeds) {
    PrintRequest request;
    request.paper = kLinerLabel;
    request.resolution = 1200;
    DevMode dm = JobDevMode(request);
    // Set on the finished device mode, so the feeds reach the job and ExpectPageDots alike; the
    // latter expects blank lines above and below the printable ones.
    dm.currentPaper.topMargin = 40;
    dm.currentPaper.bottomMargin = 35;
    // One image is narrower than the page and the other exactly as wide; both are shorter, and
    // their different seeds would expose swapped pages.
    const std::vector<port::Image> images = {Cells(900, 1500, 9, 5), Cells(4724, 300, 11, 6)};
    JobOptions options;
    options.placement = Placement::ActualSize;
    JobResult result;
    const auto pages = Pages(Print(images, dm, options, &result));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(result.page.width, 4724u);
    // 60 mm at 1200 dpi is 2834.6 lines, rounded to 2835.
    EXPECT_EQ(result.page.lines, 2835u);
    // The options name no band height, so this value comes from the job itself. 2835 lines make
    // eleven full bands and one of 19.
    EXPECT_EQ(result.bandLines, 256u);
    for (std::size_t p = 0; p < 2; ++p) {
        const port::Image& image = images[p];
        ExpectPageDots(
            pages[p], dm,
            [&](std::uint32_t x, std::uint32_t y) {
                return x < image.width && y < image.height ? PixelOf(image, x, y) : kWhite;
            },
            "page " + std::to_string(p + 1));
    }
}

TEST_F(PrintImagesTest, LandscapeTurnsTheImageCounterClockwise) {
    PrintRequest request;
    request.paper = kDieCut50x30;
    request.landscape = true;
    const DevMode dm = JobDevMode(request);
    const port::Image image = Cells(400, 150, 6, 7);
    JobOptions options;
    options.placement = Placement::ActualSize;
    const auto pages = Pages(Print({image}, dm, options));
    ASSERT_EQ(pages.size(), 1u);
    // The image's top edge runs down the page's left edge.
    ExpectPageDots(
        pages[0], dm,
        [&](std::uint32_t x, std::uint32_t y) {
            // The turned image is 150 dots wide and 400 high. Page dot (0, 0) shows pixel (399,
            // 0), the image's top right corner, and page dot (0, 399) shows pixel (0, 0).
            return x < image.height && y < image.width ? PixelOf(image, image.width - 1 - y, x) : kWhite;
        },
        "landscape");
}

// The order of the three parts matters: the first two need an absent port file, and the engine
// folder must be put back before the refusals, or they would fail for the missing engine instead.
TEST_F(PrintImagesTest, AFailedJobLeavesNothingAtThePort) {
    PrintRequest request;
    request.paper = kDieCut50x30;
    const DevMode dm = JobDevMode(request);
    JobResult result;
    std::string error;
    std::size_t progressCalls = 0;
    const bool ok = PrintImages(
        printer(), dm, {}, 3,
        [](std::size_t i, port::Image& image, std::string& why) {
            // The callback counts images from 0 while the error text and PageDone count pages from
            // 1, so index 1 fails as "page 2".
            if (i == 1) {
                why = "cannot open b.png";
                return false;
            }
            image = Cells(10, 10, 2, 1);
            return true;
        },
        [&](const PageDone& done) {
            // Only the first page is finished before the second cannot be loaded, hence one call
            // with page 1 of 3.
            ++progressCalls;
            EXPECT_EQ(done.page, 1u);
            EXPECT_EQ(done.pages, 3u);
            EXPECT_EQ(done.bands, 3u);
        },
        result, error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "page 2: cannot open b.png");
    EXPECT_EQ(progressCalls, 1u);
    // Page 1 was already rendered when the job failed, so this shows that its data did not stay
    // behind as a partial print.
    EXPECT_FALSE(std::filesystem::exists(portPath()));

    // Without the colour engine the command library refuses the document.
    const auto empty = std::filesystem::path(portPath()).parent_path() / "no-engine";
    // An existing but empty folder, so that the engine library itself is what cannot be found.
    std::filesystem::create_directory(empty);
    setenv("KTR_DRIVER_DIR", empty.c_str(), 1);
    EXPECT_FALSE(PrintImages(
        printer(), dm, {}, 1,
        [](std::size_t, port::Image& image, std::string&) {
            image = Cells(10, 10, 2, 1);
            return true;
        },
        nullptr, result, error));
    EXPECT_NE(error.find("the colour engine ZRT45CC (with MCC4Init, MCC4Close, MCC4Execution and MCC4Reset) "
                         "cannot be loaded from the driver folder"),
              std::string::npos)
        << error;
    EXPECT_FALSE(std::filesystem::exists(portPath()));
    setenv("KTR_DRIVER_DIR", KTR_STUB_DRIVER_DIR, 1);

    // A refused job names its real cause.
    struct Refusal {
        const char* what;
        // A plain function pointer, so the lambdas below must not capture. Each spoils either the
        // copied device mode or the stored printer data.
        void (*spoil)(DevMode&, port::PrinterHandle);
        const char* cause;
    };
    const Refusal refusals[] = {
        {"device name", [](DevMode& d, port::PrinterHandle) { d.dmDeviceName[0] = u'X'; },
         "the device mode's device name \"Xrismalane KTR-9100E\" is neither the model's name nor a printer of the "
         "model"},
        {"duty values", [](DevMode&, port::PrinterHandle p) { PrinterSettings(p).Delete(pd::APGD_MCC4DUTYPARAM); },
         "the start of the document: the printer data value APGD_MCC4DUTYPARAM is missing"},
        {"registration",
         [](DevMode&, port::PrinterHandle p) {
             // One byte short of the 12 required, the closest length that must be refused.
             PrinterSettings(p).WriteBinary(pd::APUI_REGPOSITION, std::vector<std::uint8_t>(11));
         },
         "the printer data value APUI_REGPOSITION is missing or shorter than 12 bytes"},
        {"colour settings", [](DevMode& d, port::PrinterHandle) { d.colourBlock.planeCount = 6; },
         "the colour engine refused the device mode's colour settings (plane count 6"},
    };
    for (const auto& r : refusals) {
        // The printer data as installed.
        const std::uint64_t model = DifmMapper(difm::kMapperKind, kModelName);
        // A refusal case may have deleted or shortened a stored value. Without this reset the
        // missing duty values would still be there to stop the later cases, hiding their own
        // causes.
        ASSERT_TRUE(WriteInstalledValues(PrinterSettings(printer()), ModelFactoryData(model)));
        DifmUnMapper(difm::kMapperKind, model);
        // A fresh copy for each case keeps a changed name or plane count from reaching the next
        // one.
        DevMode spoilt = dm;
        r.spoil(spoilt, printer());
        EXPECT_FALSE(PrintImages(
            printer(), spoilt, {}, 1,
            [](std::size_t, port::Image& image, std::string&) {
                image = Cells(10, 10, 2, 1);
                return true;
            },
            nullptr, result, error))
            << r.what;
        // Searched for rather than compared whole, because the listed causes are only part of the
        // message.
        EXPECT_NE(error.find(r.cause), std::string::npos) << r.what << ": " << error;
    }
}

// Through the package's own colour engine the dots are halftoned, so only
// their place is checked: ink falls on the dark rectangle of the image and
// nowhere else (a few dots of diffused error at its edges aside).
TEST_F(PrintImagesTest, TheColourEngineInksOnlyWhereTheImageIsDark) {
    const std::filesystem::path bin = ktr::test::BinDir();
    if (!std::filesystem::exists(bin / ToUtf8(port::LibraryFileName(kMcc4LibraryName)))) {
        GTEST_SKIP() << "the colour engine is not built";
    }
    // Replaces the test engine's folder that SetUp chose; TearDown clears the variable again.
    setenv("KTR_DRIVER_DIR", bin.c_str(), 1);
    port::Image image{400, 300, 3, std::vector<std::uint8_t>(400 * 300 * 3, 255)};
    // A rectangle of 200 x 150 pixels, its right and bottom bounds excluded. kEdge is how many
    // dots of diffused error are allowed beyond each side.
    constexpr std::uint32_t kLeft = 100, kTop = 50, kRight = 300, kBottom = 200, kEdge = 4;
    for (std::uint32_t y = kTop; y < kBottom; ++y) {
        for (std::uint32_t x = kLeft; x < kRight; ++x) {
            std::uint8_t* p = image.pixels.data() + (std::size_t{y} * 400 + x) * 3;
            p[0] = 40;
            p[1] = 60;
            p[2] = 160;
        }
    }
    for (BandLayout layout : {BandLayout::Lines, BandLayout::Columns}) {
        for (bool black : {false, true}) {
            PrintRequest request;
            request.paper = kDieCut50x30;
            // Hands colour bands to the engine; with 1-bit bands the renderer would decide the
            // dots itself.
            request.oneBitBands = false;
            request.blackOnly = black;
            const DevMode dm = JobDevMode(request);
            JobOptions options;
            options.layout = layout;
            options.placement = Placement::ActualSize;
            options.bandLines = 64;
            const auto pages = Pages(Print({image}, dm, options));
            ASSERT_EQ(pages.size(), 1u);
            const auto& page = pages[0];
            std::size_t inside = 0, outside = 0;
            for (std::size_t p = 0; p < page.planes.size(); ++p) {
                for (std::uint32_t y = 0; y < page.lines; ++y) {
                    for (std::uint32_t x = 0; x < page.width; ++x) {
                        if (!page.Dot(p, x, y)) continue;
                        // Accepts x from 96 to 303 and y from 46 to 203. Page lines are compared
                        // with image rows directly, without taking off a top feed as
                        // ExpectPageDots does, so the paper here must not have a feed that moves
                        // the image.
                        const bool near =
                            x + kEdge >= kLeft && x < kRight + kEdge && y + kEdge >= kTop && y < kBottom + kEdge;
                        ++(near ? inside : outside);
                    }
                }
            }
            const std::string what =
                std::string(layout == BandLayout::Lines ? "lines" : "columns") + (black ? ", black" : ", colour");
            EXPECT_EQ(outside, 0u) << what;
            // At least 200 * 150 / 4 = 7500 dots, added up over the planes present, so a blank or
            // nearly blank page fails although nothing lies outside.
            EXPECT_GT(inside, (kRight - kLeft) * (kBottom - kTop) / 4) << what;
        }
    }
}

TEST(BandBuilder, RowsAShortBandDoesNotUseAreWhite) {
    // Colour lines: a full band of black lines, then a short one of grey;
    // the rows past the short band are white again, the fourth byte 0xFF.
    BandBuilder band(BandShape{BandLayout::Lines, false, 4, 3, 4});
    const std::vector<std::uint8_t> black(9, 0), grey(9, 128);
    band.Begin(4);
    for (std::uint32_t j = 0; j < 4; ++j) band.PutLine(j, black.data());
    // The same builder is used again on purpose: rows 2 and 3 still hold black from the first band
    // unless Begin clears them.
    band.Begin(2);
    for (std::uint32_t j = 0; j < 2; ++j) band.PutLine(j, grey.data());
    const std::uint8_t* data = band.data();
    for (std::uint32_t j = 0; j < 4; ++j) {
        for (std::uint32_t b = 0; b < 12; ++b) {
            // Rows are 3 pixels of 4 bytes. Row 0 expects 128, 128, 128, 0xFF and so on; rows 2
            // and 3 expect 0xFF throughout.
            const std::uint8_t want = j >= 2 || b % 4 == 3 ? 0xFF : 128;
            ASSERT_EQ(data[j * 12 + b], want) << "row " << j << ", byte " << b;
        }
    }
}

TEST(PageRaster, AreaWeightsCoverEveryTargetPixelOnce) {
    // Shrinking, enlarging, nearly equal and equal sizes, and the extremes with a single pixel on
    // one side.
    for (auto [from, to] : {std::pair{7u, 3u}, {3u, 7u}, {1000u, 999u}, {5u, 5u}, {1u, 9u}, {9u, 1u}}) {
        const AxisWeights w = AreaWeights(from, to);
        ASSERT_EQ(w.taps.size(), to);
        std::vector<float> coverage(from, 0.0f);
        for (const auto& tap : w.taps) {
            float sum = 0;
            for (std::uint32_t t = 0; t < tap.count; ++t) {
                // Stops the test before a tap past the source could write outside coverage.
                ASSERT_LT(tap.first + t, from);
                sum += w.weights[tap.offset + t];
                coverage[tap.first + t] += w.weights[tap.offset + t];
            }
            EXPECT_NEAR(sum, 1.0f, 1e-5f) << from << " -> " << to;
        }
        // Every source pixel gives the same share in all.
        for (float c : coverage) EXPECT_NEAR(c, float(to) / float(from), 1e-4f) << from << " -> " << to;
    }
}

// At actual size each line is the image row beside white; a row that
// cannot be read leaves it and every line after it white, and says so.
TEST(PageRaster, ActualSizeLinesAndARowThatCannotBeRead) {
    // Three pixels wide, four rows high, but only two rows of pixels.
    port::Image image{3, 4, 3, {}};
    // 18 bytes fill two rows of 9, although the image claims four rows.
    for (std::uint8_t v = 1; v <= 18; ++v) image.pixels.push_back(v);
    PageRaster raster;
    std::string error;
    ASSERT_TRUE(raster.Prepare(std::make_unique<port::MemoryImageRows>(image), 5, 6, Placement::ActualSize, error))
        << error;
    const std::vector<std::uint8_t> white(15, 255);
    for (std::uint32_t y = 0; y < 6; ++y) {
        std::vector<std::uint8_t> line(15, 0); // the margins must be written too
        raster.Line(y, line.data());
        std::vector<std::uint8_t> expected = white;
        if (y < 2) std::copy_n(image.pixels.begin() + 9 * y, 9, expected.begin());
        EXPECT_EQ(line, expected) << "line " << y;
        EXPECT_EQ(raster.failure().empty(), y < 2) << "line " << y;
    }
    EXPECT_NE(raster.failure().find("no row 2"), std::string::npos) << raster.failure();
}

TEST(PageRaster, AlphaIsLaidOnWhiteAndTurnsKeepEveryPixel) {
    port::Image image{2, 1, 4, {0, 0, 0, 0, 100, 50, 0, 128}};
    const port::Image flat = OrientedRgb(image, 0);
    // A fully transparent pixel becomes white. At alpha 128 the white adds 127, so 100 gives 50 +
    // 127 = 177, 50 gives 25 + 127 = 152, and 0 gives 127.
    EXPECT_EQ(flat.pixels, (std::vector<std::uint8_t>{255, 255, 255, 177, 152, 127}));
    const port::Image cells = Cells(5, 3, 1, 9);
    for (int degrees : {90, 180, 270}) {
        port::Image turned = cells;
        // Two half turns or four quarter turns lead back to the start; four turns of 270 degrees
        // make three full circles.
        for (int i = 0; i < (degrees == 180 ? 2 : 4); ++i) turned = OrientedRgb(turned, degrees);
        EXPECT_EQ(turned.pixels, cells.pixels) << degrees;
    }
    const port::Image quarter = OrientedRgb(cells, 90);
    // Going full circle would not notice unswapped sides, so one quarter turn of the 5 x 3 image
    // is measured by itself.
    EXPECT_EQ(quarter.width, 3u);
    EXPECT_EQ(quarter.height, 5u);
}

} // namespace
} // namespace ktr::render::test
