/*
 * Builds the commands of the page body and passes them to Emit, which picks their destination.
 * Blank lines and blank plane-bands are only counted in the context until a flush turns the count
 * into skip commands, so a caller has to flush before it sends data that follows them. Each escape
 * is built in a local buffer first, and a failed one sends nothing of that buffer.
 */
#include "gd/raster_output.h"

#include <algorithm>

#include "gd/command_context.h"
#include "gd/packbits.h"
#include "gd/spool_output.h"
#include "outside/di/zrt45di.h"

namespace ktr::gd {

namespace {
constexpr std::uint32_t kMaxCount16 = 0xFFFF;
} // namespace

bool Emit(CommandContext& c, std::span<const std::uint8_t> bytes) {
    // While a form is being registered, the bytes go into the form and not to the printer.
    if (Registering(c.form)) return WriteFormBytes(c.form, bytes);
    return WriteAll(c.printer, bytes);
}

bool WriteBandFormat(CommandContext& c, std::uint32_t lines) {
    CommandBuffer buffer;
    const std::uint32_t bytes = c.geometry.bytesPerLine * lines;
    if (buffer.Add(DifmGetEsc_u, c.model, bytes, c.geometry.planeCode) < 0) return false;
    // Over a stored form the job's start and page start go out now.
    if (OverlayHolds(c) && !ReleaseHeld(c, buffer.bytes())) return false;
    return Emit(c, buffer.bytes());
}

namespace {

// A skip count above 16 bits goes out as several commands.
template <typename Escape>
bool WriteCounts(CommandContext& c, Escape escape, std::uint32_t count) {
    // All parts share one buffer and one write: 70000 becomes a skip of 65535 and one of 4465.
    CommandBuffer buffer;
    while (count > 0) {
        const auto part = static_cast<std::uint16_t>(std::min(count, kMaxCount16));
        if (buffer.Add(escape, c.model, part) < 0) return false;
        count -= part;
    }
    return Emit(c, buffer.bytes());
}

} // namespace

bool WriteFeed(CommandContext& c, std::uint32_t lines) {
    if (lines == 0) return true;
    return WriteBandFormat(c, lines) && WriteCounts(c, DifmGetEsc_e, lines);
}

bool FlushSkipLines(CommandContext& c) {
    if (c.skipLines == 0) return true;
    const std::uint32_t lines = c.skipLines;
    // Cleared before the write, so a failed write does not leave the count to be sent again.
    c.skipLines = 0;
    return WriteCounts(c, DifmGetEsc_e, lines);
}

bool FlushSkippedPlanes(CommandContext& c) {
    if (c.skippedPlanes == 0) return true;
    const std::uint32_t count = c.skippedPlanes;
    c.skippedPlanes = 0;
    return WriteCounts(c, DifmGetEsc_E, count);
}

bool WriteRasterRecord(CommandContext& c, const std::uint8_t* planeBand, std::size_t size) {
    // The compression buffer is also the scratch area of ConvertColourBand, so planeBand must not
    // lie in it, and it must hold PackBitsBound(size) bytes.
    std::uint8_t* packed = c.bandMemory.compression();
    const std::size_t length = PackBitsEncode({planeBand, size}, packed);
    CommandBuffer header;
    // The header carries the padded length, which is exactly what the second Emit sends.
    const auto dataLength = static_cast<std::uint32_t>(length);
    const bool shortRecord = dataLength <= difm::kMaxShortRaster;
    if (header.Add(shortRecord ? DifmGetEsc_f : DifmGetEsc_F, c.model, dataLength) < 0) return false;
    return Emit(c, header.bytes()) && Emit(c, {packed, length});
}

} // namespace ktr::gd
