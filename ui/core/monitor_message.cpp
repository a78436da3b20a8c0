/*
 * Turns a job notice into its fixed datagram and back. Encoding starts from a zeroed layout and
 * writes only what the kind carries; decoding checks size, both lengths and kind before it reads
 * the remaining fields.
 */
#include "ui/core/monitor_message.h"

#include <cstring>

namespace ktr {

namespace {

void Put32(std::uint8_t (&field)[4], std::uint32_t v) {
    for (int i = 0; i < 4; ++i) field[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t (&field)[4]) {
    // The top byte is widened before the shift, because 0x80 << 24 would not fit a signed int.
    return field[0] | field[1] << 8 | field[2] << 16 | std::uint32_t{field[3]} << 24;
}

// Copies at most N - 1 bytes, backing off to a character boundary.
template <std::size_t N>
void PutText(char (&field)[N], const std::string& text) {
    // For a 64-byte field and 70 bytes of text, n starts at 63; if byte 63 continues a character,
    // n moves back to that character's first byte and the whole character is dropped. The
    // terminating NUL comes from the field being zero beforehand.
    std::size_t n = text.size() < N ? text.size() : N - 1;
    if (n < text.size()) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(field, text.data(), n);
}

template <std::size_t N>
std::string GetText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    // A field with no NUL is taken whole, so reading never runs past its end.
    return std::string(field, n);
}

} // namespace

std::array<std::uint8_t, kMonitorMessageSize> EncodeMonitorMessage(const MonitorMessage& message) {
    MonitorMessageLayout m{};
    Put32(m.totalLength, kMonitorMessageSize);
    Put32(m.payloadLength, kMonitorPayloadSize);
    m.kind = static_cast<std::uint8_t>(message.kind);
    if (message.kind == MonitorNotice::JobStarted) {
        Put32(m.jobId, message.jobId);
        PutText(m.documentName, message.documentName);
        PutText(m.dataType, message.dataType);
    }
    if (message.kind != MonitorNotice::StoredFormJobStarted) Put32(m.storedFormFlag, message.storedFormFlag);
    std::array<std::uint8_t, kMonitorMessageSize> bytes{};
    std::memcpy(bytes.data(), &m, sizeof m);
    return bytes;
}

std::optional<MonitorMessage> DecodeMonitorMessage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kMonitorMessageSize) return std::nullopt;
    MonitorMessageLayout m;
    std::memcpy(&m, bytes.data(), sizeof m);
    if (Get32(m.totalLength) != kMonitorMessageSize || Get32(m.payloadLength) != kMonitorPayloadSize) {
        return std::nullopt;
    }
    // Checked before the cast, so `out.kind` holds one of the named values; this relies on
    // StoredFormJobStarted being the highest.
    if (m.kind > static_cast<std::uint8_t>(MonitorNotice::StoredFormJobStarted)) return std::nullopt;
    MonitorMessage out;
    out.kind = static_cast<MonitorNotice>(m.kind);
    out.jobId = Get32(m.jobId);
    out.documentName = GetText(m.documentName);
    out.dataType = GetText(m.dataType);
    out.storedFormFlag = Get32(m.storedFormFlag);
    return out;
}

} // namespace ktr
