// ZRT45PC, the port library: a printer's port opened for reading its
// status and data. Names are narrow (8-bit) strings.
//
// Open modes: 1 for the driver's information report and version query,
// 2 for the status monitor. The two read the results of NVQReadPort
// differently:
//   mode 1: 0 failure, -1 nothing arrived, 1 `count` bytes were read;
//   mode 2: -1 failure, 1 a whole status reply was read (or nothing at
//           all), 0 part of a reply arrived in time (`count` bytes).
// NVQOpenPort returns 1 or more on success, otherwise minus an error code.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace ktr::pc {

inline constexpr std::int32_t kModeReport = 1;
inline constexpr std::int32_t kModeMonitor = 2;
// Error codes of NVQOpenPort (returned negated).
inline constexpr std::int32_t kOpenBadArguments = 1;
inline constexpr std::int32_t kOpenPortKind = 2;    // the port cannot be read (a file port)
inline constexpr std::int32_t kOpenUnreachable = 3; // the printer does not answer
// Reads wait this long for a whole status reply: below the status
// monitor's 2-second "slow" mark.
inline constexpr int kReadTimeoutMs = 1500;

} // namespace ktr::pc

KTR_EXPORT std::int32_t NVQOpenPort(const char* printer, const char* port, std::int32_t mode, std::int32_t flags,
                                    void** handle);
KTR_EXPORT std::int32_t NVQReadPort(void* handle, void* buffer, std::uint32_t size, std::uint32_t* count);
KTR_EXPORT std::int32_t NVQWritePort(void* handle, const void* data, std::uint32_t length, std::uint32_t* written);
KTR_EXPORT std::int32_t NVQResetPort(void* handle, std::int32_t code);
KTR_EXPORT std::int32_t NVQClosePort(void** handle);
