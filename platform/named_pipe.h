// Named pipes "\\.\pipe\NAME": two-way connections that carry whole
// messages. The status-monitor service serves one; the driver and the
// status monitor call it.
//
// On this machine a pipe is a local sequenced-packet socket, "np-" and the
// name's hash in the per-user private folder ktr-pipes (see
// platform/posix/runtime_socket.h). A server takes only clients of its own
// user.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

inline constexpr char16_t kPipePrefix[] = u"\\\\.\\pipe\\";
// How long a call waits when its caller names no time (the pipe's default).
inline constexpr std::uint32_t kPipeDefaultTimeoutMs = 5000;

using PipeHandle = void*;
using PipeServerHandle = void*;

enum class PipeRead { Message, TimedOut, Closed };

// Client side. Null when nobody serves the pipe. A client may name this
// computer as the server ("\\localhost\pipe\NAME", or its host name):
// that is the local pipe, as on Windows; other servers are not reached.
KTR_PORT_API PipeHandle ConnectPipe(std::u16string_view name);
// Writes one message and reads the reply (cut to `maxReply` bytes).
KTR_PORT_API bool TransactPipe(PipeHandle pipe, std::span<const std::uint8_t> request, std::vector<std::uint8_t>& reply,
                               std::uint32_t maxReply, std::uint32_t timeoutMs);
KTR_PORT_API void ClosePipe(PipeHandle pipe);
// Connect, one transaction, close.
KTR_PORT_API bool CallPipe(std::u16string_view name, std::span<const std::uint8_t> request,
                           std::vector<std::uint8_t>& reply, std::uint32_t maxReply, std::uint32_t timeoutMs);

// Server side. Null when the name is not a pipe name or another server
// holds it.
KTR_PORT_API PipeServerHandle CreatePipeServer(std::u16string_view name);
// The next client, or null when none came within the time.
KTR_PORT_API PipeHandle AcceptPipeClient(PipeServerHandle server, std::uint32_t timeoutMs);
KTR_PORT_API PipeRead ReadPipeMessage(PipeHandle pipe, std::vector<std::uint8_t>& message, std::uint32_t maxMessage,
                                      std::uint32_t timeoutMs);
KTR_PORT_API bool WritePipeMessage(PipeHandle pipe, std::span<const std::uint8_t> message);
KTR_PORT_API void ClosePipeServer(PipeServerHandle server);

} // namespace ktr::port
