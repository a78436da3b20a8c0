// A printer with a file port in a fresh store, set up as an installed
// printer is, with the command library loading the test engine; and a
// check that a printed page carries exactly the dots the image asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gd/stream/page_planes.h"
#include "outside/render/print_request.h"
#include "outside/render/render.h"
#include "tests/support/temp_store.h"

namespace ktr::render::test {

struct Rgb {
    std::uint8_t r, g, b;
};

// An image of square cells in the eight pure colours.
port::Image Cells(std::uint32_t width, std::uint32_t height, std::uint32_t cell, std::uint32_t seed,
                  std::uint32_t channels = 3);
Rgb PixelOf(const port::Image& image, std::uint32_t x, std::uint32_t y);
// A three-channel image with every byte `value` (0 black, 255 white).
port::Image Plain(std::uint32_t width, std::uint32_t height, std::uint8_t value);
// Paints x0 <= x < x1, y0 <= y < y1 of a three-channel image in `colour`.
void PaintBox(port::Image& image, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, Rgb colour);

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The job's device mode through the print request.
    DevMode JobDevMode(const PrintRequest& request);
    // Prints the images; the bytes that reached the port, empty on failure
    // (with the failure added to the test).
    std::vector<std::uint8_t> Print(const std::vector<port::Image>& images, const DevMode& devMode,
                                    const JobOptions& options, JobResult* result = nullptr);
    std::vector<stream::PageBitmaps> Pages(const std::vector<std::uint8_t>& stream);

    port::PrinterHandle printer() const { return printer_; }
    const std::string& portPath() const { return portPath_; }

private:
    ktr::test::TempStore store_;
    port::PrinterHandle printer_ = nullptr;
    std::string portPath_;
};

// Which planes a page pixel sets: the renderer's own rule when it hands
// 1-bit planes, the test engine's when the colour path converts.
std::uint8_t ExpectedInks(Rgb pixel, std::uint32_t planes, bool oneBit);

// Checks every dot of every plane of `page` (including the margin feeds
// and the padding right of the page) against `pixel(x, y)` for page dots
// inside the printable area, and the page-end peak values against the
// dots' head columns. `pixel` gives the page colour at (x, y).
void ExpectPageDots(const stream::PageBitmaps& page, const DevMode& devMode,
                    const std::function<Rgb(std::uint32_t x, std::uint32_t y)>& pixel, const std::string& what);

} // namespace ktr::render::test
