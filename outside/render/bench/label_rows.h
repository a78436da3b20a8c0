// The benchmark pages' content, drawn one row at a time: flat label
// content (coloured blocks, text strokes, a barcode on white) and photo
// content (smooth gradients with noise), at any size. The print path's
// tests print small pages of both to check its streams byte for byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/image_codec.h"

namespace ktr::render {

enum class Content { Flat, Photo };

std::uint32_t Hash(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Label content drawn one row at a time: any height, no image in memory.
class LabelRows final : public port::ImageRows {
public:
    LabelRows(Content content, std::uint32_t width, std::uint32_t height) : content_(content) {
        width_ = width;
        height_ = height;
        channels_ = 3;
    }
    bool Row(std::uint32_t y, std::uint8_t* row, std::string&) override {
        if (content_ == Content::Flat)
            FlatRow(y, row);
        else
            PhotoRow(y, row);
        return true;
    }

private:
    void Fill(std::uint8_t* row, std::uint32_t x0, std::uint32_t x1, const std::uint8_t (&rgb)[3]) const {
        for (std::uint32_t x = x0; x < x1 && x < width_; ++x) std::copy(rgb, rgb + 3, row + 3 * x);
    }
    // Per cent of the page's width or height.
    std::uint32_t W(std::uint32_t percent) const { return width_ * percent / 100; }
    std::uint32_t H(std::uint32_t percent) const { return height_ * percent / 100; }

    // Word-shaped strokes on text lines of `lineHeight` in the box.
    void Text(std::uint8_t* row, std::uint32_t y, std::uint32_t x0, std::uint32_t x1, std::uint32_t lineHeight) const {
        const std::uint32_t pitch = lineHeight * 3 / 2, stroke = std::max(2u, lineHeight / 7);
        const std::uint32_t line = y / pitch, inLine = y % pitch;
        if (inLine >= lineHeight) return;
        static constexpr std::uint8_t kBlack[3] = {0, 0, 0};
        std::uint32_t x = x0, word = 0;
        while (x < x1) {
            const std::uint32_t length = stroke * (6 + Hash(line, word++) % 24);
            if (x + length > x1) break;
            const bool bar = inLine >= lineHeight / 2 - stroke / 2 && inLine < lineHeight / 2 + stroke / 2;
            for (std::uint32_t i = 0; i < length; ++i) {
                if (bar || (i / stroke) % 3 != 2) std::copy(kBlack, kBlack + 3, row + 3 * (x + i));
            }
            x += length + 4 * stroke;
        }
    }

    void FlatRow(std::uint32_t y, std::uint8_t* row) const {
        std::memset(row, 0xFF, rowBytes());
        static constexpr std::uint8_t kBlue[3] = {0, 84, 166}, kGold[3] = {255, 204, 0}, kRed[3] = {220, 30, 40},
                                      kGreen[3] = {0, 150, 70}, kYellow[3] = {250, 210, 0}, kGrey[3] = {225, 225, 225},
                                      kOrange[3] = {255, 120, 0}, kBlack[3] = {0, 0, 0};
        const std::uint32_t band = y % std::max(1u, H(100));
        if (band < H(12)) {
            Fill(row, 0, width_, kBlue);
            if (band >= H(2) && band < H(10)) Fill(row, W(4), W(20), kGold);
        } else if (band >= H(16) && band < H(30)) {
            Fill(row, W(5), W(35), kRed);
            Fill(row, W(38), W(66), kGreen);
            Fill(row, W(69), W(95), kYellow);
        } else if (band >= H(34) && band < H(52)) {
            Fill(row, W(5), W(95), kGrey);
            if (band >= H(36) && band < H(50)) Text(row, band - H(36), W(7), W(93), H(1));
        } else if (band >= H(55) && band < H(72)) {
            Text(row, band - H(55), W(5), W(95), H(1));
        } else if (band >= H(73) && band < H(74)) {
            Fill(row, W(5), W(95), kBlack);
        } else if (band >= H(76) && band < H(92)) {
            if (band < H(88)) Fill(row, W(5), W(30), kOrange);
            const std::uint32_t module = std::max(2u, width_ / 400);
            std::uint32_t x = W(36);
            for (std::uint32_t bar = 0; x < W(95); ++bar) {
                const std::uint32_t w = module * (1 + Hash(bar, 7) % 4);
                if (bar % 2 == 0) Fill(row, x, std::min(x + w, W(95)), kBlack);
                x += w;
            }
        } else if (band >= H(93) && band < H(98)) {
            Text(row, band - H(93), W(36), W(95), H(100) / 120);
        }
    }

    void PhotoRow(std::uint32_t y, std::uint8_t* row) const {
        const int gy = static_cast<int>(std::uint64_t{y} * 255 / std::max(1u, height_ - 1));
        for (std::uint32_t x = 0; x < width_; ++x) {
            const int gx = static_cast<int>(std::uint64_t{x} * 255 / std::max(1u, width_ - 1));
            const int d = static_cast<int>(((x + y) >> 4) & 511);
            const int wave = (d < 256 ? d : 511 - d) / 4 - 32;
            const std::uint32_t n = Hash(x, y);
            const int v[3] = {gx + wave + static_cast<int>(n & 31) - 16,
                              gy + wave + static_cast<int>((n >> 8) & 31) - 16,
                              255 - (gx + gy) / 2 + wave + static_cast<int>((n >> 16) & 31) - 16};
            for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<std::uint8_t>(std::clamp(v[c], 0, 255));
        }
    }

    Content content_;
};

// The streams' digests (FNV-1a, 64 bits) of the pages of each content at
// kDigestWidth x kDigestLines, printed at actual size on paper 302 at
// 1200 dpi with the factory settings, as the print path wrote them before
// it was made faster: every build of its loops must give these bytes.
constexpr std::uint32_t kDigestWidth = 640;
constexpr std::uint32_t kDigestLines = 480;
constexpr std::uint64_t kDigests[2] = {0x49b67669368ee87eull, 0x7660c91d47c8d361ull};

inline std::uint64_t Fnv1a(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

} // namespace ktr::render
