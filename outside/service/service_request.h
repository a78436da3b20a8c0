// The requests of the status-monitor service's pipe. The first request on
// a connection names the printer (1017 bytes from the driver, 1016 from the
// status monitor); later ones on the same connection carry the 4-byte
// request code only. Replies are a 32-bit result code and 4096 bytes of text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ktr::service {

inline constexpr std::size_t kDriverRequestBytes = 1017;
inline constexpr std::size_t kMonitorRequestBytes = 1016;
inline constexpr std::size_t kCodeOnlyRequestBytes = 4;
inline constexpr std::size_t kCallerOffset = 4;
inline constexpr std::size_t kCallerBytes = 128;
inline constexpr std::size_t kPrinterOffset = 132;
inline constexpr std::size_t kPrinterBytes = 441;
inline constexpr std::size_t kPortOffset = 573;
inline constexpr std::size_t kPortBytes = 441;
inline constexpr std::size_t kReplyTextBytes = 4096;
inline constexpr std::size_t kReplyBytes = 4 + kReplyTextBytes;

enum RequestCode : std::int32_t {
    kRequestStatus = 0,
    kRequestCancel = 3,
    kRequestVersion = 5,
    kRequestReport = 6,
    kRequestCommand10 = 10,
    kRequestCommand11 = 11,
    kRequestCommand12 = 12,
};

enum ResultCode : std::int32_t {
    kResultCommError = -1,
    kResultNoReply = 0,
    kResultDone = 1,
    kResultText = 2,
};

struct Request {
    std::int32_t code = 0;
    // Present in a first request; a code-only request has none.
    std::optional<std::string> caller, printer, port;
};

// False with `error` set when the bytes are not a request: a wrong size,
// a name without its terminator, an unknown code.
bool ParseRequest(std::span<const std::uint8_t> bytes, Request& out, std::string& error);

// A request's bytes (for the callers and the tests), 1017 or 1016 long.
std::array<std::uint8_t, kDriverRequestBytes> BuildRequest(std::int32_t code, std::string_view caller,
                                                           std::string_view printer, std::string_view port);

// The reply: the result code and the text cut to 4096 bytes, zero-filled.
std::array<std::uint8_t, kReplyBytes> BuildReply(std::int32_t result, std::span<const std::uint8_t> text);

} // namespace ktr::service
