/*
 * Runs a list of command channels through one transform handle, stopping at the first failure but
 * closing whatever was opened.
 */
#include "ui/utility/utility_channel.h"

#include "gd/zrt45gd.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"

namespace ktr {

bool SendUtilityChannels(port::Dialog* owner, PropertySheetContext& ctx, std::initializer_list<std::uint32_t> channels,
                         CloseResult close, bool tell) {
    // A copy, so anything the library writes into the device mode does not reach the sheet.
    DevMode dm = ctx.working;
    void* handle = OpenCommandTransform(&dm, ctx.printer);
    bool sent = handle != nullptr;
    // Channel 42 reads a 32-bit value through its first argument.
    std::uint32_t value = 0;
    for (std::uint32_t channel : channels) {
        if (!sent) break;
        sent = ExecCommandTransform(handle, channel, reinterpret_cast<std::intptr_t>(&value), 0) == 1;
    }
    if (handle) {
        const bool closed = CloseCommandTransform(handle) == 1;
        // With Ignored, a failed close leaves the result of the channels standing.
        if (close == CloseResult::Counts) sent = sent && closed;
    }
    if (!sent && tell) ShowDriverMessage(owner, kMessageCommandFailed);
    return sent;
}

} // namespace ktr
