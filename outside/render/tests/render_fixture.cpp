/*
 * Makes test images, prints them through a printer whose port is a file, and works out
 * independently which dots the page must carry. SetUp has to finish before a job can be built,
 * because the device mode and the job both use the open printer and its installed values. Print
 * returns the port file's bytes, Pages turns them into bitmaps, and ExpectPageDots compares those
 * with ExpectedInks dot by dot. It then recounts the printed dots by head column to check the peak
 * values in the same stream.
 */
#include "outside/render/tests/render_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "gd/dot_counter.h"
#include "gd/page_geometry.h"
#include "outside/di/zrt45di.h"
#include "outside/render/ink_rule.h"
#include "platform/text.h"
#include "tests/support/add_printer.h"
#include "ui/core/model_factory_data.h"
#include "ui/core/printer_settings.h"

namespace ktr::render::test {

namespace {

// Channels are only 0 or 255, far from the ink threshold, so small rounding in a conversion cannot
// change the expected planes.
constexpr Rgb kPure[8] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},   {0, 255, 0},
                          {0, 0, 255},     {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
constexpr std::uint32_t kFineResolution = 1200;
// Counted at 1200 dpi; ExpectPageDots uses half of it, 2562, for other resolutions.
constexpr std::uint32_t kHeadColumns = 5124;

// The block of a head column in the page-end peaks: the first block is one
// column short, the last takes the rest.
std::uint32_t PeakBlock(std::uint32_t column, std::uint32_t width, std::uint32_t blocks) {
    // Must return before the subtraction below, which would wrap round for a smaller column. With
    // width 4 and 3 blocks, columns 0 to 2 are block 0, 3 to 6 block 1, and 7 onwards block 2.
    if (column + 1 < width) return 0;
    return std::min((column - (width - 1)) / width + 1, blocks - 1);
}

} // namespace

// The colour depends only on the cell's position and the seed, so the same arguments give the same
// image on each run. The cell size must not be 0.
port::Image Cells(std::uint32_t width, std::uint32_t height, std::uint32_t cell, std::uint32_t seed,
                  std::uint32_t channels) {
    port::Image image{width, height, channels, {}};
    image.pixels.resize(std::size_t{width} * height * channels);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Pixels of one cell share x / cell and y / cell and so the same hash. The unsigned
            // products may overflow; they wrap in a defined way.
            std::uint32_t h = (x / cell) * 73856093u ^ (y / cell) * 19349663u ^ seed * 83492791u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            const Rgb c = kPure[h % 8];
            std::uint8_t* p = image.pixels.data() + (std::size_t{y} * width + x) * channels;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            // Opaque, so laying the image on white leaves the pure colours as they are.
            if (channels == 4) p[3] = 255;
        }
    }
    return image;
}

// Does not check bounds and ignores a fourth channel; callers keep x and y inside the image.
Rgb PixelOf(const port::Image& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * image.channels;
    return {p[0], p[1], p[2]};
}

port::Image Plain(std::uint32_t width, std::uint32_t height, std::uint8_t value) {
    port::Image image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    image.pixels.assign(std::size_t{width} * height * 3, value);
    return image;
}

// Nothing is clipped: x1 and y1 must not exceed the image's width and height.
void PaintBox(port::Image& image, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, Rgb colour) {
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            auto* p = &image.pixels[(std::size_t{y} * image.width + x) * 3];
            p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
        }
    }
}

void RenderFixture::SetUp() {
    setenv("KTR_DRIVER_DIR", KTR_STUB_DRIVER_DIR, 1);
    portPath_ = (store_.folder() / "label.prn").string();
    ASSERT_TRUE(ktr::test::AddPrinterOn(u"Label", FromUtf8(portPath_))) << port::LastError();
    // Administer access, because installed values are written through this handle here and changed
    // by tests later.
    printer_ = port::OpenPrinter(u"Label", port::PrinterAccess::Administer);
    ASSERT_NE(printer_, nullptr) << port::LastError();
    const std::uint64_t model = DifmMapper(difm::kMapperKind, kModelName);
    ASSERT_NE(model, 0u);
    // An expectation rather than an assertion, so the model is unmapped below even when writing
    // fails.
    EXPECT_TRUE(WriteInstalledValues(PrinterSettings(printer_), ModelFactoryData(model)));
    DifmUnMapper(difm::kMapperKind, model);
}

void RenderFixture::TearDown() {
    // TearDown also runs after SetUp stopped at a failed assertion, when the handle may still be
    // null.
    if (printer_ != nullptr) port::ClosePrinter(printer_);
    // The environment belongs to the whole process, so a folder chosen here or inside a test would
    // otherwise last into the next one.
    unsetenv("KTR_DRIVER_DIR");
}

DevMode RenderFixture::JobDevMode(const PrintRequest& request) {
    DevMode dm{};
    std::string error;
    EXPECT_TRUE(BuildJobDevMode(printer_, request, dm, error)) << error;
    return dm;
}

std::vector<std::uint8_t> RenderFixture::Print(const std::vector<port::Image>& images, const DevMode& devMode,
                                               const JobOptions& options, JobResult* result) {
    // Stands in when the caller does not ask for the result, since PrintImages takes a reference.
    JobResult own;
    std::string error;
    const bool ok = PrintImages(
        printer_, devMode, options, images.size(),
        [&](std::size_t i, port::Image& image, std::string&) {
            image = images[i];
            return true;
        },
        nullptr, result ? *result : own, error);
    EXPECT_TRUE(ok) << error;
    if (!ok) return {};
    // Binary mode keeps the bytes unchanged. Tests print several jobs to this path and expect one
    // page from each, so a job's output has to replace the previous one.
    std::ifstream in(portPath_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<stream::PageBitmaps> RenderFixture::Pages(const std::vector<std::uint8_t>& bytes) {
    std::vector<stream::PageBitmaps> pages;
    stream::Error error;
    EXPECT_TRUE(stream::ReadPages(
        bytes,
        [&](stream::PageBitmaps& p) {
            pages.push_back(std::move(p));
            return true;
        },
        error))
        << error.Text();
    return pages;
}

std::uint8_t ExpectedInks(Rgb p, std::uint32_t planes, bool oneBit) {
    if (oneBit) return InkPlanes(p.r, p.g, p.b, planes);
    // The test engine: a black plane takes pixels whose channel average is
    // below mid-grey; four planes follow the same rule as the 1-bit path.
    if (planes == 1) return (p.r + p.g + p.b) / 3 < kInkThreshold ? 1 : 0;
    return InkPlanes(p.r, p.g, p.b, planes);
}

void ExpectPageDots(const stream::PageBitmaps& page, const DevMode& dm,
                    const std::function<Rgb(std::uint32_t, std::uint32_t)>& pixel, const std::string& what) {
    const PaperRecord& paper = dm.currentPaper;
    const std::int32_t resolution = dm.dmYResolution;
    const PageSize size = PrintablePage(paper, resolution);
    const std::uint32_t top = gd::TopFeedLines(paper, resolution);
    const std::uint32_t bottom = gd::BottomFeedLines(paper, resolution);
    const bool oneBit = dm.monoBands == 1;
    const std::uint32_t planes = dm.colourBlock.planeCount == 1 ? 1 : 4;

    // The stream's width is rounded up to a multiple of 64: 1110 becomes 1152 and 4724 becomes
    // 4736. The added columns must hold no ink.
    ASSERT_EQ(page.width, (size.width + 63) / 64 * 64) << what;
    ASSERT_EQ(page.lines, top + size.lines + bottom) << what;
    // Asserted before the loops below use the plane number as an index.
    ASSERT_EQ(page.planes.size(), planes) << what;
    // Bit p of an expected ink value belongs to letter p, so this order must match InkPlanes.
    const std::string letters = planes == 1 ? "K" : "CMYK";
    for (std::uint32_t p = 0; p < planes; ++p) ASSERT_EQ(page.planes[p].letter, letters[p]) << what;

    // Expected inks of every page dot, then every plane compared dot by dot.
    std::vector<std::uint8_t> inks(std::size_t{size.width} * size.lines);
    for (std::uint32_t y = 0; y < size.lines; ++y) {
        for (std::uint32_t x = 0; x < size.width; ++x) {
            inks[std::size_t{y} * size.width + x] = ExpectedInks(pixel(x, y), planes, oneBit);
        }
    }
    const std::uint32_t start = gd::PlaneStartColumn(paper, resolution);
    const std::uint32_t headColumns =
        static_cast<std::uint32_t>(resolution) == kFineResolution ? kHeadColumns : kHeadColumns / 2;
    for (std::uint32_t p = 0; p < planes; ++p) {
        std::size_t wrong = 0;
        std::string first;
        std::vector<std::uint32_t> columns(kHeadColumns, 0);
        for (std::uint32_t y = 0; y < page.lines; ++y) {
            for (std::uint32_t x = 0; x < page.width; ++x) {
                // Feed lines and padding columns lie outside. The test also guards the next line,
                // where y - top would wrap above the printable part.
                const bool inside = y >= top && y < top + size.lines && x < size.width;
                const bool want = inside && (inks[std::size_t{y - top} * size.width + x] >> p & 1);
                const bool got = page.Dot(p, x, y);
                // Counts the dots actually printed, not the wanted ones, so the peaks are checked
                // against the stream's own bitmaps.
                if (got && start + x < kHeadColumns) ++columns[start + x];
                // The counter grows only on a mismatch, and only the first position is kept for
                // the message.
                if (want != got && wrong++ == 0) {
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + (want ? "missing" : "extra");
                }
            }
        }
        EXPECT_EQ(wrong, 0u) << what << ": plane " << letters[p] << " has " << wrong << " wrong dots, first " << first;

        // The peaks are the dots counted at their head columns.
        ASSERT_TRUE(page.peaks.has_value()) << what;
        const auto& peaks = *page.peaks;
        // A lone black plane reports in slot 3, the place K has among CMYK.
        const std::uint32_t slot = planes == 1 ? 3 : p;
        const auto found =
            std::find_if(peaks.slots.begin(), peaks.slots.end(), [&](const auto& s) { return s.slot == slot; });
        ASSERT_NE(found, peaks.slots.end()) << what << ": no peaks for slot " << slot;
        // Divided by the block count first and then halved, each time rounding down. With four
        // blocks this would give 1281, or 640 at the lower resolution, where the blocks then span
        // 639, 640, 640 and 643 columns.
        const std::uint32_t width = (kHeadColumns / peaks.blocks) / (headColumns == kHeadColumns ? 1 : 2);
        std::vector<std::uint32_t> expected(peaks.blocks, 0);
        for (std::uint32_t c = 0; c < headColumns; ++c) {
            auto& peak = expected[PeakBlock(c, width, peaks.blocks)];
            // A block's peak is the dot count of its fullest single column, not the sum over its
            // columns.
            peak = std::max(peak, columns[c]);
        }
        EXPECT_EQ(found->values, expected) << what << ": peaks of plane " << letters[p];
    }
}

} // namespace ktr::render::test
