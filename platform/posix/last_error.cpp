/*
 * Keeps two things for each thread: the text of its latest failure and a record of its latest port
 * failure. Fail replaces only the text, so the record outlasts later plain failures until
 * ClearPortFailure or another FailPort. Readers get copies of their own thread's state.
 */
#include "platform/posix/last_error.h"

#include <cstdint>
#include <utility>

#include "platform/spooler.h"
#include "platform/text.h"

namespace ktr::port::posix {

namespace {
thread_local std::string lastError;
thread_local PortFailure lastPortFailure;
} // namespace

bool FailPort(PortFault fault, std::string reason) {
    Fail(std::move(reason));
    lastPortFailure.fault = fault;
    // Taken from lastError because reason has been moved from; the copy has its line breaks
    // replaced already.
    lastPortFailure.reason = lastError;
    return false;
}

void ClearPortFailure() { lastPortFailure = {}; }

void SetPortFailureJob(std::uint32_t jobId) {
    // Without a kept fault the job number is ignored, so an empty record stays empty.
    if (lastPortFailure.fault != PortFault::None) lastPortFailure.jobId = jobId;
}

PortFailure CurrentPortFailure() { return lastPortFailure; }

bool Fail(std::string message) {
    // One line: tools print it as it stands.
    for (char& c : message) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    lastError = std::move(message);
    return false;
}

std::uint32_t FailWith(std::uint32_t code, std::string message) {
    Fail(std::move(message));
    return code;
}

std::string Quoted(std::string_view name) {
    std::string out = "'";
    out += name;
    out += "'";
    return out;
}

std::string Quoted(std::u16string_view name) { return Quoted(ToUtf8(name)); }

} // namespace ktr::port::posix

namespace ktr::port {

std::string LastError() { return posix::lastError; }

PortFailure LastPortFailure() { return posix::CurrentPortFailure(); }

} // namespace ktr::port
