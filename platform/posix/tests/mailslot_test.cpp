/*
 * Exercises mailslots from both ends within one process: a reader creates a slot under a name,
 * senders address it by that name, and messages are read back one at a time. Each test takes a
 * fresh random name and closes the slot it made, because a name has one reader at a time. The
 * cases cover order, letter case, missing readers, the size limit and names that are refused.
 */
#include "platform/mailslot.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ktr::port {
namespace {

// A name of its own per test, so that tests running at once do not meet.
std::u16string FreshName() {
    std::random_device rd;
    // The tail contains a backslash, so these names have more than one part after the prefix.
    const std::string tail = "test\\" + std::to_string(rd()) + "-" + std::to_string(rd());
    return std::u16string(kMailslotPrefix) + std::u16string(tail.begin(), tail.end());
}

TEST(Mailslot, MessagesArriveWholeAndInOrder) {
    const auto name = FreshName();
    MailslotHandle slot = CreateMailslot(name, 0);
    ASSERT_NE(slot, nullptr) << LastError();
    const std::vector<std::uint8_t> first(125, 7), second = {1, 2, 3};
    ASSERT_TRUE(SendMailslotMessage(name, first)) << LastError();
    ASSERT_TRUE(SendMailslotMessage(name, second));
    std::vector<std::uint8_t> got;
    ASSERT_EQ(ReadMailslotMessage(slot, got, 1000), MailslotRead::Message);
    EXPECT_EQ(got, first);
    ASSERT_EQ(ReadMailslotMessage(slot, got, 1000), MailslotRead::Message);
    EXPECT_EQ(got, second);
    // With both messages taken, a read on the empty slot gives up after its short wait instead of
    // blocking.
    EXPECT_EQ(ReadMailslotMessage(slot, got, 20), MailslotRead::TimedOut);
    EXPECT_TRUE(CloseMailslot(slot));
}

TEST(Mailslot, NamesIgnoreCase) {
    const auto name = FreshName();
    MailslotHandle slot = CreateMailslot(name, 0);
    ASSERT_NE(slot, nullptr);
    std::u16string upper = name;
    // Only the letters a to z are changed; the digits, dash and backslashes of the name stay as
    // they are.
    for (auto& c : upper) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    const std::uint8_t byte[1] = {9};
    EXPECT_TRUE(SendMailslotMessage(upper, byte));
    std::vector<std::uint8_t> got;
    EXPECT_EQ(ReadMailslotMessage(slot, got, 1000), MailslotRead::Message);
    CloseMailslot(slot);
}

// A message is not kept for a reader that may come later: sending fails both before the slot
// exists and after it is closed.
TEST(Mailslot, SendingFailsWithoutAReader) {
    const auto name = FreshName();
    const std::uint8_t byte[1] = {1};
    EXPECT_FALSE(SendMailslotMessage(name, byte));
    MailslotHandle slot = CreateMailslot(name, 0);
    ASSERT_NE(slot, nullptr);
    CloseMailslot(slot);
    EXPECT_FALSE(SendMailslotMessage(name, byte)) << "a closed mailslot takes nothing";
}

TEST(Mailslot, OneReaderPerName) {
    const auto name = FreshName();
    MailslotHandle slot = CreateMailslot(name, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(CreateMailslot(name, 0), nullptr);
    CloseMailslot(slot);
    slot = CreateMailslot(name, 0);
    EXPECT_NE(slot, nullptr) << "the name is free again";
    CloseMailslot(slot);
}

// The limit of 125 bytes is applied on the reading side. Sending 126 bytes succeeds, the read for
// that message returns Failed, and the next read delivers the 125-byte message whole.
TEST(Mailslot, OversizedMessageIsDropped) {
    const auto name = FreshName();
    MailslotHandle slot = CreateMailslot(name, 125);
    ASSERT_NE(slot, nullptr);
    ASSERT_TRUE(SendMailslotMessage(name, std::vector<std::uint8_t>(126, 1)));
    ASSERT_TRUE(SendMailslotMessage(name, std::vector<std::uint8_t>(125, 2)));
    std::vector<std::uint8_t> got;
    EXPECT_EQ(ReadMailslotMessage(slot, got, 1000), MailslotRead::Failed);
    EXPECT_EQ(ReadMailslotMessage(slot, got, 1000), MailslotRead::Message);
    EXPECT_EQ(got, std::vector<std::uint8_t>(125, 2));
    CloseMailslot(slot);
}

TEST(Mailslot, OtherNamesAreRefused) {
    const std::uint8_t byte[1] = {1};
    EXPECT_FALSE(SendMailslotMessage(u"\\\\.\\pipe\\x", byte));
    // The prefix alone is refused too, since no name follows it.
    EXPECT_FALSE(SendMailslotMessage(kMailslotPrefix, byte));
    EXPECT_EQ(CreateMailslot(u"/tmp/x", 0), nullptr);
}

} // namespace
} // namespace ktr::port
