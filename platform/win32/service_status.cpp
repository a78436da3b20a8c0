// Whether a service runs, on Windows: the service control manager's answer.
#include "platform/win32/windows_api.h" // first: see there

#include "platform/service_status.h"

#include <string>

#include "platform/win32/wide.h"

namespace ktr::port {

using namespace win32;

bool IsServiceRunning(std::u16string_view serviceName) {
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return Fail("cannot reach the service control manager");
    const std::u16string name(serviceName);
    SC_HANDLE service = ::OpenServiceW(manager, W(name), SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    const bool running = service && ::QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
    if (service) ::CloseServiceHandle(service);
    ::CloseServiceHandle(manager);
    return running;
}

} // namespace ktr::port
