// The one-line failure text each thread keeps for LastError().
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/spooler.h"

namespace ktr::port::posix {

// Replaces this thread's failure text. Always returns false, so a failing
// path can end with `return Fail("...")`.
bool Fail(std::string message);

// A failure of a document's port: the failure text and the fault, kept
// for LastPortFailure() until the next document call clears it.
bool FailPort(PortFault fault, std::string reason);
void ClearPortFailure();
// Marks the kept port failure with the job it ended.
void SetPortFailureJob(std::uint32_t jobId);
// The kept port failure (fault None when there is none).
PortFailure CurrentPortFailure();

// The same, for the calls that return an error code.
std::uint32_t FailWith(std::uint32_t code, std::string message);

// Quotes a name for a failure text.
std::string Quoted(std::u16string_view name);
std::string Quoted(std::string_view name);

// The system's text for an error number, by default the last call's.
inline std::string ErrnoText(int error = errno) { return std::strerror(error); }

} // namespace ktr::port::posix
