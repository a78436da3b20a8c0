// The ports step of the test host (Windows only): the named-pipe adapter
// and posted messages on the real calls.
#include "platform/win32/windows_api.h" // first: see there

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_pipe.h"
#include "platform/posted_message.h"
#include "platform/win32/help_library.h"
#include "platform/win32/posted_data.h"

namespace {

using namespace ktr;

bool Check(bool ok, const char* what) {
    if (!ok) std::fprintf(stderr, "ktr_wine_host ports: %s\n", what);
    return ok;
}

// A server that answers each message with its bytes reversed, for one
// client, while the client checks a whole exchange, a reply cut to its
// buffer and a read that times out.
bool CheckPipes() {
    const std::u16string name = u"\\\\.\\pipe\\ZRT45\\WineHostTest";
    port::PipeServerHandle server = port::CreatePipeServer(name);
    if (!Check(server != nullptr, "no pipe server")) return false;
    if (!Check(port::CreatePipeServer(name) == nullptr, "a second server took the same pipe")) return false;
    std::thread serving([server] {
        port::PipeHandle client = port::AcceptPipeClient(server, 5000);
        std::vector<std::uint8_t> message;
        while (port::ReadPipeMessage(client, message, 4096, 5000) == port::PipeRead::Message) {
            std::vector<std::uint8_t> reply(message.rbegin(), message.rend());
            if (!port::WritePipeMessage(client, reply)) break;
        }
        port::ClosePipe(client);
    });
    port::PipeHandle pipe = port::ConnectPipe(name);
    bool ok = Check(pipe != nullptr, "cannot connect");
    std::vector<std::uint8_t> reply;
    const std::vector<std::uint8_t> request = {1, 2, 3, 4, 5};
    ok = ok &&
         Check(port::TransactPipe(pipe, request, reply, 64, 5000) && reply == std::vector<std::uint8_t>{5, 4, 3, 2, 1},
               "the whole reply did not come back");
    ok = ok && Check(port::TransactPipe(pipe, request, reply, 2, 5000) && reply == std::vector<std::uint8_t>{5, 4},
                     "a long reply was not cut to the buffer");
    ok = ok && Check(port::TransactPipe(pipe, request, reply, 64, 5000) && reply.size() == 5,
                     "the rest of a cut reply was not dropped");
    ok = ok && Check(port::ReadPipeMessage(pipe, reply, 64, 50) == port::PipeRead::TimedOut,
                     "a read without a message did not time out");
    port::ClosePipe(pipe);
    serving.join();
    port::ClosePipeServer(server);
    ok = ok && Check(port::ConnectPipe(name) == nullptr, "a closed pipe still connects");
    return ok;
}

// A message posted from another thread arrives with its own bytes.
bool CheckPostedMessage() {
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!Check(window != nullptr, "no message window")) return false;
    std::thread worker([window] {
        const std::vector<std::uint8_t> bytes = {3, 0, 7};
        port::PostWindowMessage(window, WM_APP + 3, 8, bytes);
    });
    worker.join();
    MSG message{};
    bool ok = false;
    while (::PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
        if (!port::win32::IsPostedMessage(message.message)) continue;
        const std::vector<std::uint8_t> data = port::win32::TakePostedData(message.lParam);
        ok = message.message == WM_APP + 3 && message.wParam == 8 && data == std::vector<std::uint8_t>{3, 0, 7};
    }
    // The same message from elsewhere, with an lParam that is no block of
    // ours, carries no data (and frees nothing).
    ::PostMessageW(window, WM_APP + 3, 8, static_cast<LPARAM>(0x12345670));
    bool stray = false;
    while (::PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
        if (message.message == WM_APP + 3) stray = port::win32::TakePostedData(message.lParam).empty();
    }
    ok = ok && Check(stray, "a stray message was read as posted data");
    ::DestroyWindow(window);
    return Check(ok, "the posted message did not arrive whole") &&
           Check(!port::PostWindowMessage(nullptr, WM_APP, 0, {}), "a message to no window was taken");
}

std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, length);
}

// The help library comes from where its control is registered, not from
// this program's folder: a decoy "hhctrl.ocx" put there is not loaded,
// and HtmlHelpW is found by its ordinal.
bool CheckHelpLibrary() {
    const std::wstring self = ModulePath(nullptr);
    const std::wstring folder = self.substr(0, self.find_last_of(L'\\') + 1);
    const std::wstring decoy = folder + L"hhctrl.ocx";
    if (!Check(::CopyFileW((folder + L"ZRT45RS.dll").c_str(), decoy.c_str(), FALSE), "cannot place the decoy")) {
        return false;
    }
    HMODULE library = port::LoadHelpLibrary();
    const std::wstring loaded = library ? ModulePath(library) : std::wstring();
    const std::wstring registered = port::RegisteredHelpLibrary();
    std::printf("ports: help library registered as \"%ls\", loaded from \"%ls\"\n", registered.c_str(), loaded.c_str());
    bool ok = Check(library != nullptr, "no help library loaded");
    ok = ok && Check(::lstrcmpiW(loaded.c_str(), decoy.c_str()) != 0, "the decoy in the program's folder was loaded");
    ok = ok && Check(registered.empty() || ::lstrcmpiW(loaded.c_str(), registered.c_str()) == 0,
                     "the help library is not the registered one");
    ok = ok && Check(::GetProcAddress(library, MAKEINTRESOURCEA(port::kHtmlHelpOrdinal)) != nullptr,
                     "the help library has no HtmlHelpW at its ordinal");
    ::DeleteFileW(decoy.c_str());
    return ok;
}

} // namespace

int RunPorts() {
    const bool ok = CheckPipes() && CheckPostedMessage() && CheckHelpLibrary();
    if (ok) std::printf("ports: named pipes, posted messages and the help library work\n");
    return ok ? 0 : 1;
}
