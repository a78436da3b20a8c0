// One label image laid onto a page of dots: composited onto white, turned
// for landscape, scaled to fit the page or placed at one pixel per dot, and
// handed out line by line as 8-bit RGB.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/image_codec.h"

namespace ktr::render {

enum class Placement {
    Fit,        // scaled to fit the page, aspect ratio kept, centred
    ActualSize, // one image pixel per dot from the page's top-left, cut at its edges
    // scaled to cover the whole page, aspect ratio kept, cut centred: a PDF
    // page is drawn so; an image is placed as Fit
    Fill,
};

// The size an image of `iw` x `ih` pixels takes when fitted to a page of
// `width` x `lines` dots: the larger scale that keeps both sides inside the
// page, rounded to whole dots. An image of that size fits unscaled.
struct FittedSize {
    std::uint32_t width = 0;
    std::uint32_t lines = 0;
};
FittedSize FitOnPage(std::uint64_t iw, std::uint64_t ih, std::uint32_t width, std::uint32_t lines);

// The image turned by `degrees` counter-clockwise (0, 90, 180 or 270), its
// alpha composited onto white; always 3 channels.
port::Image OrientedRgb(const port::Image& image, std::int32_t degrees);

// How a source axis of `from` pixels maps onto `to` pixels by area: every
// target pixel averages the source pixels it covers, weighted by overlap.
struct AxisWeights {
    struct Tap {
        std::uint32_t first = 0; // first source pixel
        std::uint32_t count = 0; // taps in `weights` from `offset`
        std::uint32_t offset = 0;
    };
    std::vector<Tap> taps; // one per target pixel
    std::vector<float> weights;
};
AxisWeights AreaWeights(std::uint32_t from, std::uint32_t to);

class PageRaster {
public:
    // `image` must be 3-channel (OrientedRgb). False with `error` when the
    // page or the image is empty.
    bool Prepare(port::Image image, std::uint32_t width, std::uint32_t lines, Placement placement, std::string& error);
    // The same from an image read row by row (3 or 4 channels, alpha
    // composited onto white here): only the rows that page lines still need
    // are held, so lines must be asked for in increasing order.
    bool Prepare(std::unique_ptr<port::ImageRows> source, std::uint32_t width, std::uint32_t lines, Placement placement,
                 std::string& error);
    // Set when a source row could not be read: the lines from it on are
    // white, and the page must not be printed.
    const std::string& failure() const { return failure_; }

    std::uint32_t width() const { return width_; }
    std::uint32_t lines() const { return lines_; }
    // Where the image lands on the page, in dots.
    std::uint32_t imageLeft() const { return left_; }
    std::uint32_t imageTop() const { return top_; }
    std::uint32_t imageWidth() const { return drawnWidth_; }
    std::uint32_t imageLines() const { return drawnLines_; }

    // Page line y (below lines()) as width() RGB pixels. Lines are cheapest
    // in increasing order.
    void Line(std::uint32_t y, std::uint8_t* rgb);

private:
    const std::vector<float>& ScaledSourceRow(std::uint32_t row);
    // Source row `row` as RGB on white, valid until the next call.
    const std::uint8_t* SourceRow(std::uint32_t row);
    // Reads source row `row` straight into the page line at `out`, where it
    // is already RGB of the drawn width and has not been read before (the
    // row is then not held); false, with nothing read, otherwise.
    bool ReadSourceRowInto(std::uint32_t row, std::uint8_t* out);

    std::unique_ptr<port::ImageRows> source_;
    std::vector<std::uint8_t> sourceRow_, rgbRow_;
    std::uint32_t rowHeld_ = 0;
    const std::uint8_t* held_ = nullptr; // the row last read, or null
    std::string failure_;
    std::uint32_t width_ = 0, lines_ = 0;
    std::uint32_t left_ = 0, top_ = 0;
    std::uint32_t drawnWidth_ = 0, drawnLines_ = 0;
    bool scaled_ = false;
    AxisWeights across_, down_;
    // Source rows resampled across, kept while later page lines need them.
    std::deque<std::vector<float>> rows_;
    std::vector<std::vector<float>> spare_; // rows to reuse
    std::vector<float> sum_;                // the line being summed
    std::uint32_t firstRow_ = 0;
};

} // namespace ktr::render
