#include "gd/line_conversion.h"

#include <cstring>

#include "gd/colour_path.h"
#include "gd/command_context.h"

namespace ktr::gd {

std::size_t SourceBandBytes(const CommandContext& c, std::uint32_t lines) {
    const DeviceRecord& dr = *c.device;
    const auto& g = c.geometry;
    if (g.monoBands) return std::size_t{MonoRowBytes(dr.extent88)} * g.planes * dr.extent92;
    if (g.rotated) return std::size_t{4} * dr.extent92 * dr.extent88;
    return std::size_t{dr.sourceStride} * lines;
}

bool ConvertColourBand(CommandContext& c, const std::uint8_t* source, std::uint32_t lines) {
    const DeviceRecord& dr = *c.device;
    auto& g = c.geometry;
    BandMemory& memory = c.bandMemory;
    std::uint8_t* line = memory.line();
    const std::size_t lineBytes = memory.sizes().lineBuffer;
    const std::uint32_t planeLineBytes = (g.pixels + 7) / 8;
    for (std::uint32_t j = 0; j < lines; ++j) {
        // A source row is the engine's input line as it stands; a turned
        // band's line is gathered from its column first.
        const std::uint8_t* input = source + std::size_t{j} * dr.sourceStride;
        if (g.rotated) {
            // Pixel k of output line j is source row k at column lines - 1 - j.
            const std::size_t rowBytes = std::size_t{4} * dr.extent88;
            const std::uint8_t* column = source + std::size_t{4} * (lines - 1 - j);
            for (std::uint32_t k = 0; k < g.pixels; ++k) std::memcpy(line + 4 * k, column + k * rowBytes, 4);
            input = line;
        }
        std::uint8_t* planes = memory.compression();
        if (!ConvertLine(c, input, planes)) return false;
        for (std::uint32_t p = 0; p < g.planes; ++p) {
            std::memcpy(memory.plane(p) + g.writePosition, planes + std::size_t{p} * planeLineBytes, planeLineBytes);
        }
        g.writePosition += g.bytesPerLine;
        if (g.rotated) std::memset(line, 0xFF, lineBytes);
    }
    return true;
}

namespace {

// Transposes an 8 x 8 bit block: byte r of `rows` (from the most
// significant) is row r; byte c of the result is column c, row 0 in its
// most significant bit.
std::uint64_t TransposeBits(std::uint64_t rows) {
    std::uint64_t t = (rows ^ (rows >> 7)) & 0x00AA00AA00AA00AAull;
    rows ^= t ^ (t << 7);
    t = (rows ^ (rows >> 14)) & 0x0000CCCC0000CCCCull;
    rows ^= t ^ (t << 14);
    t = (rows ^ (rows >> 28)) & 0x00000000F0F0F0F0ull;
    rows ^= t ^ (t << 28);
    return rows;
}

// A rotated 1-bit plane: source row k holds page column k, and output line
// j takes bit extent - 1 - j of every row. Eight rows and eight bits are
// turned at a time.
void TurnMonoPlane(const std::uint8_t* plane, std::uint32_t rowBytes, std::uint32_t pixels, std::uint32_t lines,
                   std::uint32_t extent, std::uint8_t* out, std::uint32_t bytesPerLine) {
    const std::uint32_t bytesPerRow = (extent + 7) / 8;
    for (std::uint32_t k0 = 0; k0 < pixels; k0 += 8) {
        const std::uint32_t rows = pixels - k0 < 8 ? pixels - k0 : 8;
        for (std::uint32_t byte = 0; byte < bytesPerRow; ++byte) {
            std::uint64_t block = 0;
            for (std::uint32_t r = 0; r < 8; ++r) {
                // Rows past the last pixel are white.
                const std::uint8_t v = r < rows ? plane[std::size_t{k0 + r} * rowBytes + byte] : 0xFF;
                block = (block << 8) | v;
            }
            const std::uint64_t columns = TransposeBits(block);
            for (std::uint32_t bit = 0; bit < 8; ++bit) {
                const std::uint32_t index = byte * 8 + bit; // bit of the row, from its first
                if (index >= extent) break;                 // padding at the end of the row
                const std::uint32_t j = extent - 1 - index;
                if (j >= lines) continue;
                out[std::size_t{j} * bytesPerLine + k0 / 8] = static_cast<std::uint8_t>(columns >> (56 - 8 * bit));
            }
        }
    }
}

} // namespace

void CopyMonoBand(CommandContext& c, const std::uint8_t* source, std::uint32_t lines, std::uint32_t extent) {
    const DeviceRecord& dr = *c.device;
    const auto& g = c.geometry;
    BandMemory& memory = c.bandMemory;
    const std::uint32_t rowBytes = MonoRowBytes(dr.extent88);
    const std::size_t planeStride = std::size_t{rowBytes} * dr.extent92;
    const std::uint32_t lineBytes = (g.pixels + 7) / 8;
    for (std::uint32_t p = 0; p < g.planes; ++p) {
        const std::uint8_t* plane = source + p * planeStride;
        std::uint8_t* out = memory.plane(p);
        std::memset(out, 0xFF, std::size_t{g.bytesPerLine} * lines);
        if (g.rotated) {
            TurnMonoPlane(plane, rowBytes, g.pixels, lines, extent, out, g.bytesPerLine);
            continue;
        }
        for (std::uint32_t j = 0; j < lines; ++j) {
            std::memcpy(out + std::size_t{j} * g.bytesPerLine, plane + std::size_t{j} * rowBytes, lineBytes);
        }
    }
}

} // namespace ktr::gd
