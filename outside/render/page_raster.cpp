/*
 * Puts one image on a page and produces page lines on demand. A successful Prepare must come
 * first: it checks the input, fixes where the image lands and, when the size changes, works out
 * separate weights for the two axes. Each Line call then pulls the source rows it needs, resamples
 * them across, blends them down and rounds once at the end. Unscaled images skip the float work
 * and are copied. Turning is a separate step on a whole image in memory. A failed source read
 * doesn't stop the lines, which turn white, so the caller has to look at failure().
 */
#include "outside/render/page_raster.h"

#include <algorithm>
#include <cstring>

namespace ktr::render {

namespace {

// Adding 127 before the division rounds to the nearest value: black at alpha 128 gives (0 + 32385
// + 127) / 255 = 127.
std::uint8_t OnWhite(std::uint8_t value, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Clamps before the cast, because converting an out-of-range float to a byte is undefined and
// summed float weights can land slightly above 255.
std::uint8_t ToByte(float v) {
    const float r = v + 0.5f;
    if (r <= 0.0f) return 0;
    if (r >= 255.0f) return 255;
    return static_cast<std::uint8_t>(r);
}

} // namespace

// Compares the two aspect ratios by cross-multiplying, so no fraction is lost. A 960 x 480 image
// on a 1000 x 2000 page is limited by width and takes 1000 x (480000 + 480) / 960 = 500 lines. The
// clamp keeps a very thin image at least one dot wide or high, and needs page sides of at least 1.
FittedSize FitOnPage(std::uint64_t iw, std::uint64_t ih, std::uint32_t width, std::uint32_t lines) {
    if (iw * lines <= std::uint64_t{width} * ih)
        return {static_cast<std::uint32_t>(std::clamp<std::uint64_t>((iw * lines + ih / 2) / ih, 1, width)), lines};
    return {width, static_cast<std::uint32_t>(std::clamp<std::uint64_t>((ih * width + iw / 2) / iw, 1, lines))};
}

// Walks the source in order and writes each pixel to its turned place. With a 3 x 2 image at 90
// degrees, source pixel (0, 0) lands at column 0, row 2 of the 2 x 3 result. Other angles leave
// the image unturned. Pixels must be tightly packed with at least 3 channels.
port::Image OrientedRgb(const port::Image& image, std::int32_t degrees) {
    const std::uint32_t w = image.width, h = image.height, ch = image.channels;
    const bool turned = degrees == 90 || degrees == 270;
    port::Image out;
    out.width = turned ? h : w;
    out.height = turned ? w : h;
    out.channels = 3;
    out.pixels.resize(std::size_t{w} * h * 3);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* in = image.pixels.data() + std::size_t{y} * w * ch;
        for (std::uint32_t x = 0; x < w; ++x, in += ch) {
            std::uint32_t nx = x, ny = y;
            switch (degrees) {
            case 90:
                nx = y;
                ny = w - 1 - x;
                break; // the top edge goes to the left
            case 180:
                nx = w - 1 - x;
                ny = h - 1 - y;
                break;
            case 270:
                nx = h - 1 - y;
                ny = x;
                break; // the top edge goes to the right
            default: break;
            }
            std::uint8_t* o = out.pixels.data() + (std::size_t{ny} * out.width + nx) * 3;
            const std::uint8_t alpha = ch == 4 ? in[3] : 255;
            for (int c = 0; c < 3; ++c) o[c] = alpha == 255 ? in[c] : OnWhite(in[c], alpha);
        }
    }
    return out;
}

AxisWeights AreaWeights(std::uint32_t from, std::uint32_t to) {
    // In units of 1/(from × to) of the axis: source pixel k spans
    // [k × to, (k + 1) × to), target pixel i spans [i × from, (i + 1) × from).
    AxisWeights w;
    w.taps.resize(to);
    // 64 bits, because the products of two axis lengths can exceed 32.
    const std::uint64_t s = from, d = to;
    for (std::uint64_t i = 0; i < d; ++i) {
        const std::uint64_t begin = i * s, end = (i + 1) * s;
        const std::uint64_t firstK = begin / d;
        // The last source pixel that begins before `end`. From 5 to 2 pixels, target 0 spans [0,
        // 5) and takes sources 0 to 2 with weights 2/5, 2/5 and 1/5; source 2 also gives 1/5 to
        // target 1. The weights of a target add up to 1, so flat areas keep their brightness.
        const std::uint64_t lastK = std::min<std::uint64_t>((end + d - 1) / d, s) - 1;
        AxisWeights::Tap& tap = w.taps[i];
        tap.first = static_cast<std::uint32_t>(firstK);
        tap.offset = static_cast<std::uint32_t>(w.weights.size());
        for (std::uint64_t k = firstK; k <= lastK; ++k) {
            const std::uint64_t lo = std::max(begin, k * d), hi = std::min(end, (k + 1) * d);
            if (hi <= lo) continue;
            if (tap.count == 0) tap.first = static_cast<std::uint32_t>(k);
            w.weights.push_back(static_cast<float>(hi - lo) / static_cast<float>(s));
            ++tap.count;
        }
    }
    return w;
}

bool PageRaster::Prepare(port::Image image, std::uint32_t width, std::uint32_t lines, Placement placement,
                         std::string& error) {
    if (image.width == 0 || image.height == 0 || image.channels != 3 ||
        image.pixels.size() != std::size_t{image.width} * image.height * 3) {
        error = width == 0 || lines == 0 ? "the paper has no printable area" : "the image has no pixels";
        return false;
    }
    return Prepare(std::make_unique<port::MemoryImageRows>(std::move(image)), width, lines, placement, error);
}

bool PageRaster::Prepare(std::unique_ptr<port::ImageRows> source, std::uint32_t width, std::uint32_t lines,
                         Placement placement, std::string& error) {
    if (width == 0 || lines == 0) {
        error = "the paper has no printable area";
        return false;
    }
    if (!source || source->width() == 0 || source->height() == 0 ||
        (source->channels() != 3 && source->channels() != 4)) {
        error = "the image has no pixels";
        return false;
    }
    // The checks above return before a member changes, so a refused call leaves an earlier page as
    // it was.
    const port::ImageRows& image = *source;
    width_ = width;
    lines_ = lines;
    rows_.clear();
    firstRow_ = 0;
    failure_.clear();
    held_ = nullptr;
    const std::uint64_t iw = image.width(), ih = image.height();
    if (placement == Placement::ActualSize) {
        left_ = top_ = 0;
        drawnWidth_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(iw, width));
        drawnLines_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(ih, lines));
        scaled_ = false;
    } else {
        const FittedSize fitted = FitOnPage(iw, ih, width, lines);
        drawnWidth_ = fitted.width;
        drawnLines_ = fitted.lines;
        // An odd dot left over goes to the right, and likewise to the bottom.
        left_ = (width - drawnWidth_) / 2;
        top_ = (lines - drawnLines_) / 2;
        // A fitted size equal to the image's own needs no weights, and its rows are copied
        // exactly.
        scaled_ = drawnWidth_ != iw || drawnLines_ != ih;
        if (scaled_) {
            across_ = AreaWeights(image.width(), drawnWidth_);
            down_ = AreaWeights(image.height(), drawnLines_);
        }
    }
    sourceRow_.resize(image.rowBytes());
    rgbRow_.resize(std::size_t{image.width()} * 3);
    source_ = std::move(source);
    return true;
}

// The pointer leads into one of two buffers that the next read overwrites.
const std::uint8_t* PageRaster::SourceRow(std::uint32_t row) {
    if (held_ != nullptr && rowHeld_ == row) return held_;
    rowHeld_ = row;
    const std::uint32_t w = source_->width();
    // After the first failure the source is not read again; later rows come out white.
    if (!failure_.empty() || !source_->Row(row, sourceRow_.data(), failure_)) {
        // failure_ doubles as the failed flag, so it must not stay empty.
        if (failure_.empty()) failure_ = "the image could not be read";
        std::memset(rgbRow_.data(), 0xFF, rgbRow_.size());
        return held_ = rgbRow_.data();
    }
    if (source_->channels() == 3) return held_ = sourceRow_.data();
    const std::uint8_t* in = sourceRow_.data();
    std::uint8_t* out = rgbRow_.data();
    for (std::uint32_t x = 0; x < w; ++x, in += 4, out += 3) {
        for (int c = 0; c < 3; ++c) out[c] = in[3] == 255 ? in[c] : OnWhite(in[c], in[3]);
    }
    return held_ = rgbRow_.data();
}

bool PageRaster::ReadSourceRowInto(std::uint32_t row, std::uint8_t* out) {
    // The source writes its full width, so a row wider than the drawn part would overrun the page
    // line; such rows go through SourceRow and are cut in the copy.
    if (source_->channels() != 3 || source_->width() != drawnWidth_ || !failure_.empty() || held_ != nullptr)
        return false;
    if (!source_->Row(row, out, failure_)) {
        if (failure_.empty()) failure_ = "the image could not be read";
        std::memset(out, 0xFF, std::size_t{drawnWidth_} * 3);
    }
    return true;
}

// rows_ holds consecutive source rows starting at firstRow_. A row before that window empties it
// and starts again there; a later one is reached by reading every row between. Values stay
// unrounded floats.
const std::vector<float>& PageRaster::ScaledSourceRow(std::uint32_t row) {
    if (rows_.empty() || row < firstRow_) {
        for (auto& old : rows_) spare_.push_back(std::move(old));
        rows_.clear();
        firstRow_ = row;
    }
    while (firstRow_ + rows_.size() <= row) {
        const std::uint32_t r = firstRow_ + static_cast<std::uint32_t>(rows_.size());
        const std::uint8_t* in = SourceRow(r);
        // A row no longer needed is reused rather than a new one allocated.
        std::vector<float> out;
        if (!spare_.empty()) {
            out = std::move(spare_.back());
            spare_.pop_back();
        }
        out.resize(std::size_t{drawnWidth_} * 3);
        for (std::uint32_t x = 0; x < drawnWidth_; ++x) {
            const auto& tap = across_.taps[x];
            float sum[3] = {};
            for (std::uint32_t t = 0; t < tap.count; ++t) {
                const float wgt = across_.weights[tap.offset + t];
                const std::uint8_t* p = in + std::size_t{tap.first + t} * 3;
                sum[0] += wgt * p[0];
                sum[1] += wgt * p[1];
                sum[2] += wgt * p[2];
            }
            out[3 * x] = sum[0];
            out[3 * x + 1] = sum[1];
            out[3 * x + 2] = sum[2];
        }
        rows_.push_back(std::move(out));
    }
    return rows_[row - firstRow_];
}

void PageRaster::Line(std::uint32_t y, std::uint8_t* rgb) {
    // The order matters: y - top_ would wrap around for lines above the image.
    if (y < top_ || y - top_ >= drawnLines_) {
        std::memset(rgb, 0xFF, std::size_t{width_} * 3);
        return;
    }
    // White beside the image; the image's part is written below.
    std::memset(rgb, 0xFF, std::size_t{left_} * 3);
    std::memset(rgb + std::size_t{left_ + drawnWidth_} * 3, 0xFF, std::size_t{width_ - left_ - drawnWidth_} * 3);
    const std::uint32_t iy = y - top_;
    std::uint8_t* out = rgb + std::size_t{left_} * 3;
    if (!scaled_) {
        if (!ReadSourceRowInto(iy, out)) std::memcpy(out, SourceRow(iy), std::size_t{drawnWidth_} * 3);
        return;
    }
    const auto& tap = down_.taps[iy];
    // Rows above this line's first source row are not needed again.
    while (!rows_.empty() && firstRow_ < tap.first) {
        spare_.push_back(std::move(rows_.front()));
        rows_.pop_front();
        ++firstRow_;
    }
    std::vector<float>& sum = sum_;
    sum.assign(std::size_t{drawnWidth_} * 3, 0.0f);
    for (std::uint32_t t = 0; t < tap.count; ++t) {
        const float wgt = down_.weights[tap.offset + t];
        const auto& row = ScaledSourceRow(tap.first + t);
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += wgt * row[i];
    }
    for (std::size_t i = 0; i < sum.size(); ++i) out[i] = ToByte(sum[i]);
}

} // namespace ktr::render
