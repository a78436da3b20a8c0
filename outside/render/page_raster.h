// One label image laid onto a page of dots: composited onto white, turned
// for landscape, scaled to fit the page or placed at one pixel per dot, and
// handed out line by line as 8-bit RGB.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/image_codec.h"

namespace ktr::render {

enum class Placement {
    Fit,        // scaled to fit the page, aspect ratio kept, centred
    ActualSize, // one image pixel per dot from the page's top-left, cut at its edges
};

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

    port::Image image_;
    std::uint32_t width_ = 0, lines_ = 0;
    std::uint32_t left_ = 0, top_ = 0;
    std::uint32_t drawnWidth_ = 0, drawnLines_ = 0;
    bool scaled_ = false;
    AxisWeights across_, down_;
    // Source rows resampled across, kept while later page lines need them.
    std::deque<std::vector<float>> rows_;
    std::uint32_t firstRow_ = 0;
};

} // namespace ktr::render
