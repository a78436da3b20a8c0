// The colour engine's place in a print job: loaded and started at the start
// of the document, reset at every page start, called once per output line,
// closed and unloaded at the end.
#pragma once

#include <cstdint>

namespace ktr::gd {

struct CommandContext;

// Loads the engine from the driver directory, reads its printer data and
// starts it. On failure nothing stays loaded.
bool StartColourEngine(CommandContext& context);
// Prepares the parameter record for a new page and resets the engine when
// one is loaded. Never fails the page: a job without an engine fails only
// at a line that needs it (ConvertLine).
void ResetColourEngine(CommandContext& context);
// Converts one line of 32-bit pixels into bit planes in `planes`.
bool ConvertLine(CommandContext& context, const std::uint8_t* line, std::uint8_t* planes);
// Closes and unloads the engine if one is open; false (and nothing released)
// when the engine refuses to close.
bool StopColourEngine(CommandContext& context);

// Fills the parameter record from the device mode, with the temporary and
// permanent substitutions of the media code and the matching mode.
void PrepareEngineParams(CommandContext& context);

} // namespace ktr::gd
