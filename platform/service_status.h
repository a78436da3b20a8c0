// Whether a service of the package is installed and running.
//
// On this machine a service is a daemon of the user, and it runs when its
// pipe has a server (the status-monitor service: `ktr service`).
#pragma once

#include <string_view>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

inline constexpr char16_t kStatusServiceName[] = u"ZRT45 Status Monitor Service";
// The pipe the status-monitor service serves for the printers of this computer.
inline constexpr char16_t kStatusServicePipe[] = u"\\\\.\\pipe\\ZRT45\\StatusMonitor";

KTR_PORT_API bool IsServiceRunning(std::u16string_view serviceName);

} // namespace ktr::port
