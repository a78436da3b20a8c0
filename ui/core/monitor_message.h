// The job notice the driver mails to the status monitor: one datagram of
// 125 bytes, integers little-endian, names in the 8-bit code page (UTF-8
// on this machine), NUL-filled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ktr {

inline constexpr std::size_t kMonitorMessageSize = 125;
inline constexpr std::uint32_t kMonitorPayloadSize = 105;

enum class MonitorNotice : std::uint8_t {
    JobStarted = 0,
    DeviceContextDeleted = 1,
    StoredFormJobStarted = 2,
};

// The byte layout; every field is a byte array, so nothing is padded.
struct MonitorMessageLayout {
    std::uint8_t totalLength[4];    // 0   125
    std::uint8_t reserved4[4];      // 4
    std::uint8_t reserved8[4];      // 8
    std::uint8_t payloadLength[4];  // 12  105
    std::uint8_t kind;              // 16
    std::uint8_t jobId[4];          // 17  kind 0 only
    char documentName[64];          // 21  kind 0 only
    char dataType[32];              // 85  kind 0 only
    std::uint8_t storedFormFlag[4]; // 117 kinds 0 and 1
    std::uint8_t reserved121[4];    // 121 zero
};

static_assert(sizeof(MonitorMessageLayout) == kMonitorMessageSize);
static_assert(offsetof(MonitorMessageLayout, payloadLength) == 12);
static_assert(offsetof(MonitorMessageLayout, kind) == 16);
static_assert(offsetof(MonitorMessageLayout, jobId) == 17);
static_assert(offsetof(MonitorMessageLayout, documentName) == 21);
static_assert(offsetof(MonitorMessageLayout, dataType) == 85);
static_assert(offsetof(MonitorMessageLayout, storedFormFlag) == 117);

struct MonitorMessage {
    MonitorNotice kind = MonitorNotice::JobStarted;
    std::uint32_t jobId = 0;
    std::string documentName; // 8-bit text
    std::string dataType;
    std::uint32_t storedFormFlag = 0;
};

// The datagram. Fields a kind does not carry are zero; names are cut to
// leave at least one NUL and never split a UTF-8 character.
std::array<std::uint8_t, kMonitorMessageSize> EncodeMonitorMessage(const MonitorMessage& message);

// Reads a datagram; nullopt unless it is exactly 125 bytes with both
// lengths and a known kind.
std::optional<MonitorMessage> DecodeMonitorMessage(std::span<const std::uint8_t> bytes);

} // namespace ktr
