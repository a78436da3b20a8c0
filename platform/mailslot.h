// Mailslots: one-way datagram channels named "\\.\mailslot\<path>". The
// driver core mails job notices to the status monitor through one; the
// monitor creates it and reads the messages.
//
// On this machine a mailslot is a local datagram socket in a per-user
// folder; see platform/posix/mailslot.cpp for how the name maps to it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

// Every mailslot name starts with this (compared without regard to case).
inline constexpr char16_t kMailslotPrefix[] = u"\\\\.\\mailslot\\";

// Sends one message to an existing mailslot. Fails (without waiting) when
// nobody has created the mailslot or it cannot take the message now.
KTR_PORT_API bool SendMailslotMessage(std::u16string_view name, std::span<const std::uint8_t> message);

using MailslotHandle = void*;

// Creates the mailslot and becomes its only reader; null when the name is
// not a mailslot name or another reader holds it.
KTR_PORT_API MailslotHandle CreateMailslot(std::u16string_view name, std::uint32_t maxMessageSize);

enum class MailslotRead { Message, TimedOut, Failed };

// Waits up to `timeoutMs` for the next message and takes it whole; a message
// longer than the mailslot's maximum is dropped and reported as Failed.
KTR_PORT_API MailslotRead ReadMailslotMessage(MailslotHandle mailslot, std::vector<std::uint8_t>& message,
                                              std::uint32_t timeoutMs);

KTR_PORT_API bool CloseMailslot(MailslotHandle mailslot);

} // namespace ktr::port
