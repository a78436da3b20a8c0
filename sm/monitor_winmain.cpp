// ZRT45SM on Windows: the monitor program the driver starts for a job (and
// the Startup folder's shortcut at log-on), a windowed program whose one
// argument is the monitor's command line. Its libraries are beside it in
// the driver folder.
#include "platform/win32/windows_api.h" // first: see there

#include <shellapi.h>

#include <string>

#include "platform/text.h"
#include "platform/win32/wide.h"
#include "sm/command_line.h"
#include "sm/monitor_program.h"

namespace {

using ktr::port::win32::U;

constexpr DWORD kNameChars = 256;

ktr::sm::MonitorHost ThisHost() {
    ktr::sm::MonitorHost host;
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        host.program = U(path);
        const auto slash = host.program.find_last_of(u"\\/");
        if (slash != std::u16string::npos) host.libraryFolder = host.program.substr(0, slash);
    }
    wchar_t computer[kNameChars] = {};
    DWORD computerChars = kNameChars;
    if (!::GetComputerNameW(computer, &computerChars)) computer[0] = 0;
    wchar_t user[kNameChars] = {};
    DWORD userChars = kNameChars;
    if (!::GetUserNameW(user, &userChars)) user[0] = 0;
    host.caller = ktr::ToUtf8(U(computer)) + "\\" + ktr::ToUtf8(U(user));
    return host;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace ktr::sm;
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments) return 1;
    const std::string line = count == 2 ? ktr::ToUtf8(U(arguments[1])) : std::string();
    ::LocalFree(arguments);
    if (!ParseCommandLine(line)) return 1;

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS;
    ::InitCommonControlsEx(&controls);

    const MonitorEnd end = RunMonitor(line, ThisHost());
    return end == MonitorEnd::Closed || end == MonitorEnd::HandedOver ? 0 : 1;
}
