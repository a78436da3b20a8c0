// The commands a page is made of, as the band encoder sends them: band
// formats, line feeds, skipped plane-bands and compressed raster records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ktr::gd {

struct CommandContext;

// Sends bytes of the job to where the job goes (the spooler).
bool Emit(CommandContext& context, std::span<const std::uint8_t> bytes);

// The band format for `lines` lines of the page's planes.
bool WriteBandFormat(CommandContext& context, std::uint32_t lines);
// A margin feed: the band format for `lines` lines, then a skip of as many
// lines. Nothing for 0 lines.
bool WriteFeed(CommandContext& context, std::uint32_t lines);
// The pending blank lines, if any; resets them.
bool FlushSkipLines(CommandContext& context);
// The pending blank plane-bands, if any; resets them.
bool FlushSkippedPlanes(CommandContext& context);
// Compresses a plane-band and sends its raster record.
bool WriteRasterRecord(CommandContext& context, const std::uint8_t* planeBand, std::size_t size);

} // namespace ktr::gd
