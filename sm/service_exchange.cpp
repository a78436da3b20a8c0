/*
 * Builds the requests the monitor sends over the status service's pipe and sorts the replies. A
 * connection opens with a full request naming caller, printer and port; later requests carry the
 * kind alone. Names starting with two backslashes decide both which pipe is used and how the
 * printer's name is shortened. Nothing here keeps state or touches the pipe itself.
 */
#include "sm/service_exchange.h"

#include "outside/service/service_request.h"
#include "platform/little_endian.h"
#include "platform/service_status.h"
#include "platform/text.h"

namespace ktr::sm {

namespace {

constexpr char16_t kServicePipeTail[] = u"\\pipe\\ZRT45\\StatusMonitor";
constexpr std::size_t kResultBytes = 4;
constexpr std::int32_t kReplyCommError = -1;
constexpr std::int32_t kReplyNoReply = 0;
constexpr std::int32_t kReplyDone = 1;
// The decoder's codes of the link states.
constexpr std::uint8_t kDecoderCodes[] = {0, 1, 3};

bool NamesServer(std::u16string_view name) { return name.size() > 2 && name.substr(0, 2) == u"\\\\"; }

} // namespace

std::uint8_t DecoderCodeOf(std::uint8_t stateCode) {
    // Codes past the table take the communication error's entry, so 2 and 7 both give 3.
    return stateCode < std::size(kDecoderCodes) ? kDecoderCodes[stateCode] : kDecoderCodes[kStateCommError];
}

std::u16string ServicePipeName(std::u16string_view server) {
    if (!NamesServer(server)) return port::kStatusServicePipe;
    return std::u16string(server) + kServicePipeTail;
}

std::u16string PrinterWithoutServer(std::u16string_view printer) {
    if (!NamesServer(printer)) return std::u16string(printer);
    // Searching from 2 passes the leading backslashes: in \\srv\HP it finds index 5 and leaves HP.
    // With no further backslash the name stays whole.
    const std::size_t slash = printer.find(u'\\', 2);
    return std::u16string(slash == std::u16string_view::npos ? printer : printer.substr(slash + 1));
}

std::vector<std::uint8_t> FirstRequest(std::int32_t kind, std::string_view caller, std::u16string_view printer,
                                       std::u16string_view port) {
    const auto bytes = service::BuildRequest(kind, caller, ToUtf8(PrinterWithoutServer(printer)), ToUtf8(port));
    return {bytes.begin(), bytes.begin() + service::kMonitorRequestBytes};
}

std::vector<std::uint8_t> NextRequest(std::int32_t kind) {
    std::vector<std::uint8_t> bytes;
    port::Put32(bytes, static_cast<std::uint32_t>(kind));
    return bytes;
}

ServiceReply ReadServiceReply(std::span<const std::uint8_t> reply) {
    if (reply.size() < kResultBytes) return kStateCommError;
    switch (static_cast<std::int32_t>(port::Read32(reply, 0))) {
    case kReplyCommError: return kStateCommError;
    case kReplyNoReply: return kStateNoReply;
    case kReplyDone: return kStateOk;
    // Status bytes follow the four result bytes. The span points into the caller's buffer, which
    // must outlive the reply.
    default: return reply.subspan(kResultBytes);
    }
}

} // namespace ktr::sm
