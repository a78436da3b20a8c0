// Builds small command streams byte by byte for the reader's tests, in the
// framing of the printer language.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gd/packbits.h"

namespace ktr::stream::test {

// Each public call appends its bytes at once and returns the builder, so the order of calls is the
// order in the stream. Nothing checks that order, which lets the tests write broken jobs too. A
// short record is ESC (27), a letter, a little-endian length and the data, while numbers inside
// the data are mostly big-endian: Copies(2) gives 27 'n' 2 0 0 2.
class StreamBuilder {
public:
    std::vector<std::uint8_t> bytes;

    StreamBuilder& Raw(std::initializer_list<std::uint8_t> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    // The length is cast to 16 bits without a check, so data must stay within 65535 bytes.
    StreamBuilder& Short(char letter, const std::vector<std::uint8_t>& data) {
        Raw({27, static_cast<std::uint8_t>(letter)});
        Le16(static_cast<std::uint16_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    StreamBuilder& JobStart() { return Raw({27, 'K', 4, 0, 0, 1, 0, 0}); }
    StreamBuilder& PrintSetup(std::uint8_t mode) { return Short('b', {mode, 1, 0, 0}); }
    // Page set-up: lengths in dots.
    StreamBuilder& PageSetup(std::uint16_t printedWidth, std::uint16_t printedLength, std::uint16_t dpi = 600,
                             std::uint8_t format = 3, std::uint16_t storedPage = 0) {
        // The first two sizes are 70 dots larger than the printed area, with 35 as the offset on
        // each axis: 60 x 6 gives length 76 and width 130. The stored page is the one
        // little-endian number here.
        std::vector<std::uint8_t> d(36, 0);
        d[0] = 0;
        d[1] = format;
        PutBe16(d, 2, static_cast<std::uint16_t>(printedLength + 70));
        PutBe16(d, 4, static_cast<std::uint16_t>(printedWidth + 70));
        PutBe16(d, 6, 35);
        PutBe16(d, 8, printedLength);
        PutBe16(d, 10, 35);
        PutBe16(d, 12, printedWidth);
        d[28] = static_cast<std::uint8_t>(storedPage);
        d[29] = static_cast<std::uint8_t>(storedPage >> 8);
        PutBe16(d, 30, dpi);
        return Short('p', d);
    }
    StreamBuilder& Copies(std::uint16_t n) { return Short('n', {Hi(n), Lo(n)}); }
    StreamBuilder& BandFormat(const std::string& letters, std::uint32_t bytesPerBand) {
        std::vector<std::uint8_t> d(12, 0);
        for (std::size_t i = 0; i < letters.size() && i < 8; ++i) d[i] = static_cast<std::uint8_t>(letters[i]);
        d[8] = static_cast<std::uint8_t>(bytesPerBand >> 24);
        d[9] = static_cast<std::uint8_t>(bytesPerBand >> 16);
        d[10] = static_cast<std::uint8_t>(bytesPerBand >> 8);
        d[11] = static_cast<std::uint8_t>(bytesPerBand);
        return Short('u', d);
    }
    StreamBuilder& SkipLines(std::uint16_t n) { return Short('e', {Hi(n), Lo(n)}); }
    StreamBuilder& SkipPlanes(std::uint16_t n) { return Short('E', {Hi(n), Lo(n)}); }
    // A PackBits raster record of a plane-band; "F" when asked or when long.
    StreamBuilder& Raster(const std::vector<std::uint8_t>& planeBand, bool longForm = false) {
        // The buffer starts at the worst-case size because the encoder writes through a bare
        // pointer, and is then cut to the length returned. The data is PackBits whatever
        // PrintSetup said, so the job needs mode 1.
        std::vector<std::uint8_t> packed(gd::PackBitsBound(planeBand.size()));
        packed.resize(gd::PackBitsEncode(planeBand, packed.data()));
        return RasterData(packed, longForm);
    }
    StreamBuilder& RasterData(const std::vector<std::uint8_t>& data, bool longForm = false) {
        if (longForm || data.size() > 0xFFFF) {
            Raw({27, 'F'});
            Le32(static_cast<std::uint32_t>(data.size()));
            Raw({0, 0});
        } else {
            Raw({27, 'f'});
            Le16(static_cast<std::uint16_t>(data.size()));
        }
        bytes.insert(bytes.end(), data.begin(), data.end());
        // 10248 zeros are 5124 two-byte counters. The size is fixed and does not follow the number
        // given to FormHeader.
        if (counterBlocks) bytes.insert(bytes.end(), 10248, 0);
        return *this;
    }
    // Page-end peaks: one slot per plane, `blocks` values each.
    StreamBuilder& Peaks(const std::vector<std::pair<std::uint8_t, std::vector<std::uint32_t>>>& slots,
                         std::uint16_t blocks) {
        Raw({27, 'm'});
        // For this letter the field counts blocks, not bytes: one summary block plus one per slot,
        // each with a two-byte id and its own big-endian length.
        Le16(static_cast<std::uint16_t>(1 + slots.size()));
        Raw({0x00, 0x01, 0x00, 0x04, static_cast<std::uint8_t>(slots.size()), 0, Hi(blocks), Lo(blocks)});
        for (const auto& [slot, values] : slots) {
            const auto length = static_cast<std::uint16_t>(values.size() * 4);
            Raw({0x01, slot, Hi(length), Lo(length)});
            for (auto v : values)
                Raw({static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                     static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
        }
        return *this;
    }
    StreamBuilder& End(std::uint16_t value, std::uint8_t phase, std::uint8_t flags = 0) {
        return Raw({27, 's', 4, 0, Hi(value), Lo(value), phase, flags});
    }
    // Starts a form file: header, then every raster record gets a counter block.
    StreamBuilder& FormHeader(const std::u16string& name, std::uint32_t counters = 5124) {
        Raw({0x92, 0, 0x8C, 0, 0x99, 0, 0x8C, 0});
        // The name takes 32 UTF-16 units, zero-padded or cut, so the whole header is 8 + 64 + 4 =
        // 76 bytes.
        for (std::size_t i = 0; i < 32; ++i) Le16(i < name.size() ? name[i] : 0);
        Le32(counters);
        counterBlocks = true;
        return *this;
    }

    // Set by FormHeader, never cleared, and copied with the builder, so a job added to a copy of a
    // form still gets its counter blocks.
    bool counterBlocks = false;

private:
    static std::uint8_t Hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
    static std::uint8_t Lo(std::uint16_t v) { return static_cast<std::uint8_t>(v); }
    static void PutBe16(std::vector<std::uint8_t>& d, std::size_t at, std::uint16_t v) {
        d[at] = Hi(v);
        d[at + 1] = Lo(v);
    }
    void Le16(std::uint16_t v) { Raw({Lo(v), Hi(v)}); }
    void Le32(std::uint32_t v) {
        Le16(static_cast<std::uint16_t>(v));
        Le16(static_cast<std::uint16_t>(v >> 16));
    }
};

} // namespace ktr::stream::test
