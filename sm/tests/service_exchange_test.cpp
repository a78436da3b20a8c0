/*
 * Checks the bytes the monitor exchanges with the status service, without opening a pipe. Requests
 * are compared at fixed offsets, and replies are sorted by their leading four-byte code into a
 * plain state or a status payload. The last checks cover the step from those states to the
 * decoder's own codes.
 */
#include "sm/service_exchange.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ktr::sm {
namespace {

TEST(MonitorServiceExchange, PipeAndRequests) {
    EXPECT_EQ(ServicePipeName(u""), u"\\\\.\\pipe\\ZRT45\\StatusMonitor");
    EXPECT_EQ(ServicePipeName(u"\\\\shop"), u"\\\\shop\\pipe\\ZRT45\\StatusMonitor");

    const auto first = FirstRequest(3, "HOST\\ann", u"\\\\shop\\Label", u"USB001");
    ASSERT_EQ(first.size(), 1016u);
    EXPECT_EQ(first[0], 3);
    // Each length counts the terminating zero: 8 characters and 1 here, so a name running on would
    // fail.
    EXPECT_EQ(std::memcmp(first.data() + 4, "HOST\\ann", 9), 0);
    EXPECT_EQ(std::memcmp(first.data() + 132, "Label", 6), 0) << "the printer without its server";
    EXPECT_EQ(std::memcmp(first.data() + 573, "USB001", 7), 0);
    EXPECT_EQ(NextRequest(12), (std::vector<std::uint8_t>{12, 0, 0, 0}));
}

TEST(MonitorServiceExchange, RepliesBecomeStateCodesOrStatusBytes) {
    struct Case {
        std::vector<std::uint8_t> reply;
        std::uint8_t state;
    };
    // The last reply starts with 1 but has only two bytes, too few for a code, and so is a
    // communication error.
    for (const Case& c : {Case{{0xFF, 0xFF, 0xFF, 0xFF}, kStateCommError}, Case{{0, 0, 0, 0}, kStateNoReply},
                          Case{{1, 0, 0, 0}, kStateOk}, Case{{1, 0}, kStateCommError}}) {
        const ServiceReply r = ReadServiceReply(c.reply);
        ASSERT_TRUE(std::holds_alternative<std::uint8_t>(r));
        EXPECT_EQ(std::get<std::uint8_t>(r), c.state);
    }
    const std::vector<std::uint8_t> status = {2, 0, 0, 0, 'S', 'T', 'A', ':'};
    const ServiceReply r = ReadServiceReply(status);
    ASSERT_TRUE(std::holds_alternative<std::span<const std::uint8_t>>(r));
    EXPECT_EQ(std::get<std::span<const std::uint8_t>>(r).size(), 4u);
    // The codes are not passed through unchanged: 2 becomes 3.
    EXPECT_EQ(DecoderCodeOf(0), 0);
    EXPECT_EQ(DecoderCodeOf(1), 1);
    EXPECT_EQ(DecoderCodeOf(2), 3);
}

} // namespace
} // namespace ktr::sm
