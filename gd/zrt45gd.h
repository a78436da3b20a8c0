// ZRT45GD, the printer command library: turns the rendering driver's bands
// into the printer's command stream, and builds the setting and utility
// jobs the user interface asks for by channel number.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/spooler.h"

namespace ktr::gd {

// Channels of ExecCommandTransform.
inline constexpr std::uint32_t kChannelStartDocument = 1;
inline constexpr std::uint32_t kChannelStartPage = 2;
inline constexpr std::uint32_t kChannelBand = 3;
inline constexpr std::uint32_t kChannelEndDocument = 4;
inline constexpr std::uint32_t kFirstJobChannel = 10; // setting and utility jobs
inline constexpr std::uint32_t kLastJobChannel = 60;

} // namespace ktr::gd

// Opens a command context on a rendering driver's device record ("APPDEV")
// or on a device mode of this driver; null on failure. Both arguments must
// be non-null.
KTR_EXPORT void* OpenCommandTransform(void* record, ktr::port::PrinterHandle printer);
// Runs one channel; 1 on success, 0 on failure or for an unknown channel.
// `a` and `b` go to the handlers of channels 1 to 3.
KTR_EXPORT std::int32_t ExecCommandTransform(void* context, std::uint32_t channel, std::intptr_t a, std::intptr_t b);
// 1 on success; 0 when the model handle cannot be released or the colour
// engine cannot be closed (the context then stays allocated).
KTR_EXPORT std::int32_t CloseCommandTransform(void* context);
// Points the context at a re-created device record, then closes it; 0 when
// the record is null.
KTR_EXPORT std::int32_t CloseCommandTransformPDEV(void* context, void* deviceRecord);
