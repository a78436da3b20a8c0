// Mailslots on Windows: the system's own.
#include "platform/win32/windows_api.h" // first: see there

#include "platform/mailslot.h"

#include "platform/win32/wide.h"

namespace ktr::port {

using namespace win32;

// Opens the slot, writes one message and closes it again, so no connection is held between
// messages. A write that takes fewer bytes than given counts as a failure.
bool SendMailslotMessage(std::u16string_view name, std::span<const std::uint8_t> message) {
    std::u16string n(name);
    HANDLE slot =
        ::CreateFileW(W(n), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (slot == INVALID_HANDLE_VALUE) return Fail("no such mailslot");
    DWORD written = 0;
    const bool ok = ::WriteFile(slot, message.data(), static_cast<DWORD>(message.size()), &written, nullptr) &&
                    written == message.size();
    ::CloseHandle(slot);
    return ok || Fail("cannot write to the mailslot");
}

MailslotHandle CreateMailslot(std::u16string_view name, std::uint32_t maxMessageSize) {
    std::u16string n(name);
    // The read timeout starts at 0 and is replaced by each ReadMailslotMessage call.
    HANDLE slot = ::CreateMailslotW(W(n), maxMessageSize, 0, nullptr);
    if (slot == INVALID_HANDLE_VALUE) {
        Fail("cannot create the mailslot");
        // The system's invalid handle becomes null here, which is the value CloseMailslot tests
        // for.
        return nullptr;
    }
    return slot;
}

MailslotRead ReadMailslotMessage(MailslotHandle mailslot, std::vector<std::uint8_t>& message, std::uint32_t timeoutMs) {
    HANDLE slot = static_cast<HANDLE>(mailslot);
    // The timeout belongs to the slot, not to a single read, so it must be set before the read
    // that waits.
    if (!::SetMailslotInfo(slot, timeoutMs)) return MailslotRead::Failed;
    DWORD next = 0, count = 0;
    if (!::GetMailslotInfo(slot, nullptr, &next, &count, nullptr)) return MailslotRead::Failed;
    if (next == MAILSLOT_NO_MESSAGE) {
        // Wait for one through a read of the slot's timeout.
        std::uint8_t probe = 0;
        DWORD read = 0;
        if (!::ReadFile(slot, &probe, 0, &read, nullptr)) {
            // The wait running out is an ordinary result, kept apart from real errors.
            return ::GetLastError() == ERROR_SEM_TIMEOUT ? MailslotRead::TimedOut : MailslotRead::Failed;
        }
        if (!::GetMailslotInfo(slot, nullptr, &next, &count, nullptr) || next == MAILSLOT_NO_MESSAGE) {
            return MailslotRead::TimedOut;
        }
    }
    // A mailslot read must take a whole message, so the buffer gets the exact size of the next one
    // first.
    message.resize(next);
    DWORD read = 0;
    if (!::ReadFile(slot, message.data(), next, &read, nullptr)) return MailslotRead::Failed;
    message.resize(read);
    return MailslotRead::Message;
}

bool CloseMailslot(MailslotHandle mailslot) { return mailslot && ::CloseHandle(static_cast<HANDLE>(mailslot)); }

} // namespace ktr::port
