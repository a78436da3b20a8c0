/*
 * Checks that a named instance lock has one holder at a time, that a different name stays free
 * meanwhile, and that releasing the lock frees its name.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ktr::port {
namespace {

TEST(InstanceLock, OneHolderPerNameUntilReleased) {
    // The random tail keeps test runs going on at the same time from holding each other's lock.
    std::random_device rd;
    const std::string tail = "ZRT45SM test " + std::to_string(rd());
    const std::u16string name = kInstanceLockPrefix + std::u16string(tail.begin(), tail.end());
    InstanceLock first = AcquireInstanceLock(name);
    ASSERT_NE(first, nullptr) << LastError();
    EXPECT_EQ(AcquireInstanceLock(name), nullptr);
    InstanceLock other = AcquireInstanceLock(name + u"2");
    EXPECT_NE(other, nullptr) << "another name is free";
    ReleaseInstanceLock(first);
    InstanceLock again = AcquireInstanceLock(name);
    EXPECT_NE(again, nullptr);
    ReleaseInstanceLock(again);
    ReleaseInstanceLock(other);
    EXPECT_EQ(AcquireInstanceLock(u"no prefix"), nullptr);
}

} // namespace
} // namespace ktr::port
