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
        if (!g.rotated) {
            std::memcpy(line, source + std::size_t{j} * dr.sourceStride, std::size_t{g.pixels} * 4);
        } else {
            // Pixel k of output line j is source row k at column lines - 1 - j.
            const std::size_t rowBytes = std::size_t{4} * dr.extent88;
            const std::uint8_t* column = source + std::size_t{4} * (lines - 1 - j);
            for (std::uint32_t k = 0; k < g.pixels; ++k) std::memcpy(line + 4 * k, column + k * rowBytes, 4);
        }
        std::uint8_t* planes = memory.compression();
        if (!ConvertLine(c, line, planes)) return false;
        for (std::uint32_t p = 0; p < g.planes; ++p) {
            std::memcpy(memory.plane(p) + g.writePosition, planes + std::size_t{p} * planeLineBytes, planeLineBytes);
        }
        g.writePosition += g.bytesPerLine;
        std::memset(line, 0xFF, lineBytes);
    }
    return true;
}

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
        for (std::uint32_t j = 0; j < lines; ++j, out += g.bytesPerLine) {
            std::memset(out, 0xFF, g.bytesPerLine);
            if (!g.rotated) {
                std::memcpy(out, plane + std::size_t{j} * rowBytes, lineBytes);
                continue;
            }
            const std::uint32_t bit = extent - 1 - j;
            const std::size_t byteInRow = bit / 8;
            const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
            std::memset(out, 0, lineBytes);
            for (std::uint32_t k = 0; k < g.pixels; ++k) {
                if (plane[std::size_t{k} * rowBytes + byteInRow] & mask) {
                    out[k / 8] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
                }
            }
            // Bits past the last pixel stay white, as they do in layout 1.
            if (g.pixels % 8) out[lineBytes - 1] |= static_cast<std::uint8_t>(0xFFu >> (g.pixels % 8));
        }
    }
}

} // namespace ktr::gd
