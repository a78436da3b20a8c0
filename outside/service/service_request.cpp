/*
 * Turns pipe messages into requests, and requests and replies into bytes of fixed layout.
 * ParseRequest checks the size first, then the code, then the names, so that each step reads only
 * bytes the step before has shown to be there. BuildRequest writes the layout ParseRequest reads,
 * and BuildReply writes the answer. Numbers are little-endian whatever the host's byte order.
 */
#include "outside/service/service_request.h"

#include <algorithm>
#include <cstring>

namespace ktr::service {

namespace {

// Each byte is widened to unsigned before its shift, so a high top byte does not overflow an int:
// FF FF FF FF gives -1.
std::int32_t Le32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                     std::uint32_t{p[3]} << 24);
}

// A new request code needs a case here, or ParseRequest refuses it.
bool KnownCode(std::int32_t code) {
    switch (code) {
    case kRequestStatus:
    case kRequestCancel:
    case kRequestVersion:
    case kRequestReport:
    case kRequestCommand10:
    case kRequestCommand11:
    case kRequestCommand12: return true;
    default: return false;
    }
}

// The caller must keep the field inside `bytes`. The last field ends at 573 + 441 = 1014, below
// both long request sizes. Bytes after the first zero are ignored.
std::optional<std::string> Field(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
    const auto field = bytes.subspan(offset, size);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    if (end == field.end()) return std::nullopt;
    return std::string(field.begin(), end);
}

} // namespace

bool ParseRequest(std::span<const std::uint8_t> bytes, Request& out, std::string& error) {
    // Clears what an earlier request left in `out`. After a failure `out` may be partly filled, so
    // use it only when the result is true.
    out = {};
    if (bytes.size() != kDriverRequestBytes && bytes.size() != kMonitorRequestBytes &&
        bytes.size() != kCodeOnlyRequestBytes) {
        error = "a request of " + std::to_string(bytes.size()) + " bytes";
        return false;
    }
    out.code = Le32(bytes.data());
    if (!KnownCode(out.code)) {
        error = "unknown request code " + std::to_string(out.code);
        return false;
    }
    // The three names stay unset, which tells the service to keep the connection's printer.
    if (bytes.size() == kCodeOnlyRequestBytes) return true;
    out.caller = Field(bytes, kCallerOffset, kCallerBytes);
    out.printer = Field(bytes, kPrinterOffset, kPrinterBytes);
    // The status monitor's request ends with the port field's last byte.
    out.port = Field(bytes, kPortOffset, std::min(kPortBytes, bytes.size() - kPortOffset));
    if (!out.caller || !out.printer || !out.port) {
        error = "a name without its terminating zero";
        return false;
    }
    // Only the printer name is required; an empty caller or port passes.
    if (out.printer->empty()) {
        error = "no printer name";
        return false;
    }
    return true;
}

std::array<std::uint8_t, kDriverRequestBytes> BuildRequest(std::int32_t code, std::string_view caller,
                                                           std::string_view printer, std::string_view port) {
    std::array<std::uint8_t, kDriverRequestBytes> out{};
    const auto u = static_cast<std::uint32_t>(code);
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
    auto put = [&](std::size_t offset, std::size_t size, std::string_view text) {
        // At most size - 1 bytes are copied into the zeroed array, so each field keeps a
        // terminating zero; a printer name is cut after 440 bytes.
        std::memcpy(out.data() + offset, text.data(), std::min(text.size(), size - 1));
    };
    put(kCallerOffset, kCallerBytes, caller);
    put(kPrinterOffset, kPrinterBytes, printer);
    put(kPortOffset, kPortBytes, port);
    return out;
}

std::array<std::uint8_t, kReplyBytes> BuildReply(std::int32_t result, std::span<const std::uint8_t> text) {
    std::array<std::uint8_t, kReplyBytes> out{};
    const auto u = static_cast<std::uint32_t>(result);
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
    // Text of 4096 bytes or more fills the field and leaves no zero at its end.
    std::copy_n(text.begin(), std::min(text.size(), kReplyTextBytes), out.begin() + 4);
    return out;
}

} // namespace ktr::service
