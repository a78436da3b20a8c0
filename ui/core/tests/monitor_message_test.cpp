/*
 * Checks the 125-byte monitor datagram by encoding, decoding and altering single bytes.
 */
#include "ui/core/monitor_message.h"

#include <gtest/gtest.h>

namespace ktr {
namespace {

TEST(MonitorMessage, NamesAreCutWholeAndLeaveATerminator) {
    MonitorMessage m;
    m.documentName = std::string(62, 'a') + "\xC3\xA9"; // 64 bytes: the last character does not fit
    m.dataType = std::string(40, 'R');
    const auto bytes = EncodeMonitorMessage(m);
    const auto back = DecodeMonitorMessage(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->documentName, std::string(62, 'a'));
    // The data type field has 32 bytes, so 31 characters and a terminator remain of the 40.
    EXPECT_EQ(back->dataType, std::string(31, 'R'));
    // Byte 84 is the last of the document name field; the data type starts at 85.
    EXPECT_EQ(bytes[85 - 1], 0);
}

TEST(MonitorMessage, KindsCarryOnlyTheirFields) {
    MonitorMessage m;
    m.kind = MonitorNotice::StoredFormJobStarted;
    m.jobId = 9;
    m.documentName = "doc";
    m.storedFormFlag = 1;
    const auto bytes = EncodeMonitorMessage(m);
    // Everything after the kind byte must be zero for this kind, although job id, name and flag
    // were set.
    for (std::size_t i = 17; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << i;

    m.kind = MonitorNotice::DeviceContextDeleted;
    const auto back = DecodeMonitorMessage(EncodeMonitorMessage(m));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->jobId, 0u);
    EXPECT_EQ(back->documentName, "");
    EXPECT_EQ(back->storedFormFlag, 1u);
}

TEST(MonitorMessage, DecodeRefusesOtherDatagrams) {
    auto bytes = EncodeMonitorMessage({});
    EXPECT_FALSE(DecodeMonitorMessage(std::span(bytes).first(124)));
    auto bad = bytes;
    // Kinds 0 to 2 are in use, so 3 is the first value to be refused.
    bad[16] = 3;
    EXPECT_FALSE(DecodeMonitorMessage(bad));
    bad = bytes;
    bad[12] = 104;
    EXPECT_FALSE(DecodeMonitorMessage(bad));
    bad = bytes;
    bad[0] = 124;
    EXPECT_FALSE(DecodeMonitorMessage(bad));
}

} // namespace
} // namespace ktr
