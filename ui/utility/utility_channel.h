// Sending setting and utility jobs from the utility pages: the command
// library opened on the sheet's working device mode, one or more job
// channels run, and closed again. Each job is a spooler document of its own.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/dialog.h"

namespace ktr {

struct PropertySheetContext;

inline constexpr std::uint32_t kMessageCommandFailed = 4073;

enum class CloseResult { Counts, Ignored };

// True when the open, every channel and (unless ignored) the close succeed;
// otherwise shows message 4073 when `tell` is set.
bool SendUtilityChannels(port::Dialog* owner, PropertySheetContext& ctx, std::initializer_list<std::uint32_t> channels,
                         CloseResult close = CloseResult::Counts, bool tell = true);

inline bool SendUtilityChannel(port::Dialog* owner, PropertySheetContext& ctx, std::uint32_t channel,
                               CloseResult close = CloseResult::Counts) {
    return SendUtilityChannels(owner, ctx, {channel}, close);
}

} // namespace ktr
