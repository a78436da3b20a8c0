// The status monitor's side of the status service's pipe: which pipe, the
// request, and what a reply means.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ktr::sm {

// Link state codes the monitor posts with 0x8007, and the decoder's codes
// they stand for (0, 1, 2 are decoded as 0, 1, 3).
inline constexpr std::uint8_t kStateOk = 0;
inline constexpr std::uint8_t kStateNoReply = 1;
inline constexpr std::uint8_t kStateCommError = 2;
std::uint8_t DecoderCodeOf(std::uint8_t stateCode);

// The largest reply read from the pipe.
inline constexpr std::uint32_t kServiceReplyMaxBytes = 4101;

// "\\.\pipe\ZRT45\StatusMonitor" for a local printer; the server's own
// (server + "\pipe\ZRT45\StatusMonitor") when `server` names one.
std::u16string ServicePipeName(std::u16string_view server);

// The printer's name as the service knows it: without "\\server\".
std::u16string PrinterWithoutServer(std::u16string_view printer);

// The first request on a connection (1016 bytes): the kind, "computer\user",
// the printer and the port, in 8-bit text.
std::vector<std::uint8_t> FirstRequest(std::int32_t kind, std::string_view caller, std::u16string_view printer,
                                       std::u16string_view port);
// A later request: the kind only.
std::vector<std::uint8_t> NextRequest(std::int32_t kind);

// A reply: a link state code, or the printer's status bytes.
using ServiceReply = std::variant<std::uint8_t, std::span<const std::uint8_t>>;
// A reply shorter than its 32-bit result reads as a communication error.
ServiceReply ReadServiceReply(std::span<const std::uint8_t> reply);

} // namespace ktr::sm
