// Named pipes on Windows: the system's own, in message mode, with
// overlapped calls so that every wait has its time limit. A server's pipe
// is open to its own user only (and to no remote client).
#include "platform/win32/windows_api.h" // first: see there

#include "platform/named_pipe.h"

#include <sddl.h>

#include <memory>
#include <string>

#include "platform/text.h"
#include "platform/win32/wide.h"

namespace ktr::port {

using namespace win32;

namespace {

constexpr DWORD kPipeBufferBytes = 64 * 1024;

// One end of a connection: the pipe and the event its overlapped calls
// signal.
struct PipeEnd {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    // Either member may be missing, so an end that was only half made can be destroyed as well.
    ~PipeEnd() {
        if (pipe != INVALID_HANDLE_VALUE) ::CloseHandle(pipe);
        if (event) ::CloseHandle(event);
    }
};

// A server: its name, its security and the instance waiting for the next
// client.
struct PipeServer {
    std::u16string name;
    PSECURITY_DESCRIPTOR security = nullptr;
    // Null once a replacement instance could not be made; AcceptPipeClient then returns null at
    // once.
    std::unique_ptr<PipeEnd> waiting;
    ~PipeServer() {
        if (security) ::LocalFree(security);
    }
};

// The name must go on after the prefix: the prefix alone is refused.
bool IsPipeName(std::u16string_view name) {
    constexpr std::u16string_view prefix = kPipePrefix;
    return name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix;
}

// A security descriptor that lets only the user of this process in.
PSECURITY_DESCRIPTOR OwnUserOnly() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    // The first call, with no buffer, fails on purpose and only reports the size the second one
    // needs.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    PSECURITY_DESCRIPTOR security = nullptr;
    LPWSTR sid = nullptr;
    if (size && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
        // Reads as: a protected list (nothing inherited) with one entry, which allows full access
        // to this user's SID. Whoever is not named in it gets no access.
        const std::wstring text = L"D:P(A;;GA;;;" + std::wstring(sid) + L")";
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &security, nullptr);
        ::LocalFree(sid);
    }
    ::CloseHandle(token);
    // Null if any step failed. Otherwise the caller owns it and must free it with LocalFree, as
    // PipeServer does.
    return security;
}

// Makes one more instance of the server's pipe, or null. Only the first may carry the
// first-instance flag: with it, creation fails while another instance of the name exists.
std::unique_ptr<PipeEnd> NewInstance(PipeServer& server, bool first) {
    auto end = std::make_unique<PipeEnd>();
    // Manual reset: the event stays signalled after a wait, so Overlapped clears it before the
    // next call.
    end->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, server.security, FALSE};
    DWORD mode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
    if (first) mode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
    end->pipe = ::CreateNamedPipeW(
        W(server.name), mode, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, kPipeBufferBytes, kPipeBufferBytes, kPipeDefaultTimeoutMs, &attributes);
    if (!end->event || end->pipe == INVALID_HANDLE_VALUE) return nullptr;
    return end;
}

// Waits for an overlapped call on `end`; false when it failed or did not
// finish within the time (it is then cancelled).
enum class Wait { Done, TimedOut, Failed };
// Sorts out how a read or write went after its start. `started` must come straight from that call,
// since the last error is read here. With a buffer of 1000 and a message of 1800, the result is
// Done with `bytes` 1000 and `moreData` true: a cut message is a success that the caller has to
// follow up.
Wait Finish(PipeEnd& end, OVERLAPPED& overlapped, BOOL started, DWORD timeoutMs, DWORD& bytes, bool& moreData) {
    moreData = false;
    if (!started) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_MORE_DATA) {
            moreData = true;
        } else if (error != ERROR_IO_PENDING) {
            return Wait::Failed;
        }
    }
    // ERROR_MORE_DATA means that the buffer is already full, so there is nothing left to wait for.
    if (!moreData && ::WaitForSingleObject(end.event, timeoutMs) != WAIT_OBJECT_0) {
        ::CancelIo(end.pipe);
        ::GetOverlappedResult(end.pipe, &overlapped, &bytes, TRUE);
        // The blocking call above is needed after the cancel: until the system has let go of the
        // call, it may still write to the caller's OVERLAPPED and buffer.
        return Wait::TimedOut;
    }
    if (!::GetOverlappedResult(end.pipe, &overlapped, &bytes, TRUE)) {
        if (::GetLastError() != ERROR_MORE_DATA) return Wait::Failed;
        moreData = true;
    }
    return Wait::Done;
}

// All calls on an end share its one event, so only one may be under way at a time. The caller must
// keep the returned structure in place until Finish is done with it.
OVERLAPPED Overlapped(const PipeEnd& end) {
    OVERLAPPED o{};
    o.hEvent = end.event;
    ::ResetEvent(end.event);
    return o;
}

} // namespace

PipeHandle ConnectPipe(std::u16string_view name) {
    if (!IsPipeName(name)) {
        Fail("not a pipe name");
        return nullptr;
    }
    const std::u16string n(name);
    auto end = std::make_unique<PipeEnd>();
    end->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Two tries at most: the second comes only after a busy pipe reported a free instance, and
    // another client may still take that one first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Identification level lets the server learn who the client is, but not act in the
        // client's name.
        end->pipe = ::CreateFileW(W(n), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (end->pipe != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_PIPE_BUSY) break;
        // Every instance is busy: wait for one once.
        if (!::WaitNamedPipeW(W(n), kPipeDefaultTimeoutMs)) break;
    }
    if (end->pipe == INVALID_HANDLE_VALUE || !end->event) {
        Fail("pipe " + ToUtf8(name) + " has no server");
        return nullptr;
    }
    // A client's end opens in byte mode. Without this switch, reads would ignore message borders
    // and never report ERROR_MORE_DATA.
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!::SetNamedPipeHandleState(end->pipe, &mode, nullptr, nullptr)) {
        Fail("cannot read the pipe by messages");
        return nullptr;
    }
    // Owned by the caller from here until ClosePipe; the earlier returns free it through the
    // unique_ptr.
    return end.release();
}

// One request, one reply. `timeoutMs` limits only the wait for the reply; the write has the fixed
// limit of WritePipeMessage, which also sets its own error text.
bool TransactPipe(PipeHandle pipe, std::span<const std::uint8_t> request, std::vector<std::uint8_t>& reply,
                  std::uint32_t maxReply, std::uint32_t timeoutMs) {
    if (!pipe) return Fail("no pipe");
    if (!WritePipeMessage(pipe, request)) return false;
    switch (ReadPipeMessage(pipe, reply, maxReply, timeoutMs)) {
    case PipeRead::Message: return true;
    case PipeRead::TimedOut: return Fail("the pipe's server did not answer in time");
    case PipeRead::Closed: break;
    }
    return Fail("the pipe's server closed the connection");
}

void ClosePipe(PipeHandle pipe) { delete static_cast<PipeEnd*>(pipe); }

PipeServerHandle CreatePipeServer(std::u16string_view name) {
    if (!IsPipeName(name)) {
        Fail("not a pipe name");
        return nullptr;
    }
    auto server = std::make_unique<PipeServer>();
    server->name = name;
    server->security = OwnUserOnly();
    if (!server->security) {
        Fail("cannot make the pipe's security");
        return nullptr;
    }
    // The first-instance flag refuses a name that another server holds; the
    // check before it covers systems that do not honour the flag.
    if (::WaitNamedPipeW(W(server->name), 1) || ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        // A wait that merely times out ends here too: the name exists, even if no instance is
        // free.
        Fail("pipe " + ToUtf8(name) + " has a server already");
        return nullptr;
    }
    server->waiting = NewInstance(*server, true);
    if (!server->waiting) {
        Fail("pipe " + ToUtf8(name) + " has a server already or cannot be created");
        return nullptr;
    }
    return server.release();
}

// Null means no client this time. After a timeout the same instance goes on waiting, so the call
// can simply be repeated.
PipeHandle AcceptPipeClient(PipeServerHandle handle, std::uint32_t timeoutMs) {
    auto* server = static_cast<PipeServer*>(handle);
    if (!server || !server->waiting) return nullptr;
    PipeEnd& end = *server->waiting;
    OVERLAPPED overlapped = Overlapped(end);
    bool connected = ::ConnectNamedPipe(end.pipe, &overlapped) != 0;
    if (!connected) {
        const DWORD error = ::GetLastError();
        // A client may connect between the making of the instance and this call. The system
        // reports that as an error, though the connection stands.
        if (error == ERROR_PIPE_CONNECTED) {
            connected = true;
        } else if (error == ERROR_IO_PENDING) {
            DWORD bytes = 0;
            if (::WaitForSingleObject(end.event, timeoutMs) == WAIT_OBJECT_0) {
                connected = ::GetOverlappedResult(end.pipe, &overlapped, &bytes, TRUE) != 0;
            } else {
                ::CancelIo(end.pipe);
                ::GetOverlappedResult(end.pipe, &overlapped, &bytes, TRUE);
                return nullptr;
            }
        }
    }
    // Disconnecting makes the instance ready for another client, for example after one that
    // connected and left again.
    if (!connected) {
        ::DisconnectNamedPipe(end.pipe);
        return nullptr;
    }
    // The connected instance is the client's; a new one waits for the next.
    PipeEnd* client = server->waiting.release();
    // A failure here does not touch the client just accepted, who is still returned; it shows at
    // the next call.
    server->waiting = NewInstance(*server, false);
    return client;
}

PipeRead ReadPipeMessage(PipeHandle pipe, std::vector<std::uint8_t>& message, std::uint32_t maxMessage,
                         std::uint32_t timeoutMs) {
    message.clear();
    auto* end = static_cast<PipeEnd*>(pipe);
    if (!end) return PipeRead::Closed;
    // The full limit is allocated before the read and cut to the real length afterwards, so
    // `maxMessage` sets the memory each call takes.
    message.resize(maxMessage);
    OVERLAPPED overlapped = Overlapped(*end);
    DWORD bytes = 0;
    bool moreData = false;
    const BOOL started = ::ReadFile(end->pipe, message.data(), maxMessage, nullptr, &overlapped);
    switch (Finish(*end, overlapped, started, timeoutMs, bytes, moreData)) {
    case Wait::TimedOut: message.clear(); return PipeRead::TimedOut;
    case Wait::Failed: message.clear(); return PipeRead::Closed;
    case Wait::Done: break;
    }
    message.resize(bytes);
    // A longer message is cut to the buffer and the rest dropped.
    while (moreData) {
        // The rest must be read away, or the next call would take it for a new message. With a
        // limit of 1000 and a message of 1800, rounds of 512 and 288 bytes are dropped. Every
        // round gets the whole timeout again.
        std::uint8_t rest[512];
        OVERLAPPED more = Overlapped(*end);
        DWORD skipped = 0;
        const BOOL again = ::ReadFile(end->pipe, rest, sizeof rest, nullptr, &more);
        if (Finish(*end, more, again, timeoutMs, skipped, moreData) != Wait::Done) break;
    }
    return PipeRead::Message;
}

// Waits for at most the default pipe timeout. A null handle, a timeout, an error and a partial
// write all return false with a text set.
bool WritePipeMessage(PipeHandle pipe, std::span<const std::uint8_t> message) {
    auto* end = static_cast<PipeEnd*>(pipe);
    if (!end) return Fail("no pipe");
    OVERLAPPED overlapped = Overlapped(*end);
    DWORD bytes = 0;
    bool moreData = false;
    const BOOL started =
        ::WriteFile(end->pipe, message.data(), static_cast<DWORD>(message.size()), nullptr, &overlapped);
    switch (Finish(*end, overlapped, started, kPipeDefaultTimeoutMs, bytes, moreData)) {
    case Wait::TimedOut: return Fail("the pipe takes no message");
    case Wait::Failed: return Fail("cannot write to the pipe");
    case Wait::Done: break;
    }
    return bytes == message.size() || Fail("the pipe took part of a message");
}

// Closes the waiting instance too. Clients already accepted are separate and stay open until
// ClosePipe.
void ClosePipeServer(PipeServerHandle server) { delete static_cast<PipeServer*>(server); }

} // namespace ktr::port
