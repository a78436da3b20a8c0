/*
 * Checks the decoders against replies built byte by byte and notices made by the driver-side
 * encoder. The tests feed one record through several calls, because much of what matters is what a
 * call leaves alone: a refused input must change nothing, and a noticed job must live on across
 * replies until its end condition is met. State codes and bad arguments go through GetCommandData,
 * so its own checks are covered too.
 */
#include "outside/an/status_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "outside/an/zrt45an.h"
#include "ui/core/monitor_message.h"

namespace ktr::an {
namespace {

// A status reply as the printer sends it: STA, DBS, ERR with `errors`
// (code, detail) bytes, DSC with the empty-tank bits.
std::vector<std::uint8_t> Reply(std::uint8_t summary, std::uint8_t flags, std::uint8_t detail,
                                std::vector<std::uint8_t> ink, std::uint32_t job, std::uint32_t pages,
                                std::vector<std::uint8_t> errors, std::uint8_t emptyTanks) {
    // The last two bytes hold the place of the total length, filled in once everything is
    // appended.
    std::vector<std::uint8_t> r = {'S', 'T', 'A', ':', summary, flags, 0, 0};
    r.insert(r.end(), {'D', 'B', 'S', ':', detail, 0, 0, 0});
    // `ink` must hold four values; with fewer or more, the job number and page count behind it
    // would shift.
    r.insert(r.end(), ink.begin(), ink.end());
    for (std::uint32_t v : {job, pages}) {
        r.insert(r.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    }
    r.insert(r.end(), {0, 0, 0, 0});
    r.insert(r.end(), {'E', 'R', 'R', ':'});
    r.insert(r.end(), errors.begin(), errors.end());
    r.insert(r.end(), {'D', 'S', 'C', ':', emptyTanks, 0, 0, 0});
    // The length counts the whole reply, high byte first. With two error pairs it is 48 bytes, so
    // r[6] is 0 and r[7] is 48.
    r[6] = static_cast<std::uint8_t>(r.size() >> 8);
    r[7] = static_cast<std::uint8_t>(r.size());
    return r;
}

TEST(StatusDecoder, AReplyGivesStateInkErrorsAndJob) {
    MonitorRecord record{};
    // The four error bytes make two pairs, (0x40, 0x00) and (0x05, 0x04).
    const auto reply = Reply(3, 1, 5, {100, 56, 4, 0}, 7, 2, {0x40, 0x00, 0x05, 0x04}, 0x08);
    ASSERT_TRUE(DecodeStatusBytes(reply, record));
    EXPECT_EQ(record.link, Link::Ok);
    EXPECT_EQ(record.summaryState, 3u);
    EXPECT_EQ(record.detailState, 5u);
    EXPECT_EQ(record.jobOpen, 1u);
    EXPECT_EQ(record.printerJob, 7u);
    EXPECT_EQ(record.pagesPrinted, 2u);
    EXPECT_EQ(record.inkPercent[1], 56);
    // Gauge codes: 100 % is 167, 56 % rounds to 60 % (163), 4 % to 0 (109).
    EXPECT_EQ(record.inkCode[0], 167u);
    EXPECT_EQ(record.inkCode[1], 163u);
    EXPECT_EQ(record.inkCode[2], 109u);
    EXPECT_EQ(record.inkCode[3], 109u);
    EXPECT_EQ(record.emptyTanks, 0x08u);
    // Asserted, not just expected, so the entries are read only when both are there.
    ASSERT_EQ(record.errorCount, 2u);
    EXPECT_EQ(record.errors[0].code, 0x40);
    EXPECT_EQ(record.errors[1].code, 0x05);
    EXPECT_EQ(record.errors[1].detail, 0x04);
}

TEST(StatusDecoder, BrokenRepliesLeaveTheRecordAsItWas) {
    MonitorRecord record{};
    // A good reply goes in first, so the record holds values that differ from those in the bad
    // replies and a stray write would show.
    ASSERT_TRUE(DecodeStatusBytes(Reply(1, 1, 1, {90, 90, 90, 90}, 3, 0, {}, 0), record));
    const MonitorRecord before = record;
    auto cut = Reply(0, 0, 0, {1, 1, 1, 1}, 0, 0, {}, 0);
    cut.resize(cut.size() - 3); // the length names bytes that are not there
    // One error byte is half a pair. The length field is right for this reply, so the odd count
    // alone must get it refused.
    auto oddErrors = Reply(0, 0, 0, {1, 1, 1, 1}, 0, 0, {0x40}, 0);
    for (const auto& bad :
         {cut, oddErrors, std::vector<std::uint8_t>{'S', 'T', 'A', ':'}, std::vector<std::uint8_t>{}}) {
        EXPECT_FALSE(DecodeStatusBytes(bad, record));
        // Compares all fields at once, which works because the record's members leave no padding
        // between them.
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    }
}

TEST(StatusDecoder, JobNoticesAndStateCodes) {
    MonitorRecord record{};
    MonitorMessage started;
    started.jobId = 42;
    started.documentName = "Label 1";
    started.dataType = "RAW";
    const auto bytes = EncodeMonitorMessage(started);
    ASSERT_TRUE(DecodeJobNotice(bytes, record));
    EXPECT_EQ(record.noticeJob, 42u);
    EXPECT_STREQ(record.document, "Label 1");
    // One byte short of a whole notice.
    EXPECT_FALSE(DecodeJobNotice(std::span(bytes).first(124), record));

    // Through the entry point, as the monitor calls it.
    const std::uint8_t slow = 2, unknown = 4;
    EXPECT_EQ(GetCommandData(nullptr, kKindStateCode, &slow, 1, &record), 1);
    EXPECT_EQ(record.link, Link::Slow);
    EXPECT_EQ(GetCommandData(nullptr, kKindStateCode, &unknown, 1, &record), 0);
    // The refused code 4 is the number of Link::Ok, yet the link keeps the value of the last
    // accepted code.
    EXPECT_EQ(record.link, Link::Slow);
    // 9 is not one of the CommandKind values, so no decoder runs.
    EXPECT_EQ(GetCommandData(nullptr, 9, &slow, 1, &record), 0);
    // Null data with a length of 5 is turned away before a span over it is used.
    EXPECT_EQ(GetCommandData(nullptr, kKindStatusBytes, nullptr, 5, &record), 0);
}

// The noticed job is over once the printer, having had it open, reports no
// job open; or, when the application has already finished it, at the first
// report without an open job.
TEST(StatusDecoder, TheNoticedJobEndsWhenThePrinterIsDoneWithIt) {
    MonitorMessage started;
    started.jobId = 42;
    started.documentName = "Label 1";
    const auto notice = EncodeMonitorMessage(started);
    MonitorMessage deleted;
    deleted.kind = MonitorNotice::DeviceContextDeleted;
    const auto done = EncodeMonitorMessage(deleted);
    // The two replies differ in the flags byte that matters here: bit 0 clear means no job open,
    // set means one is.
    const auto idle = Reply(0, 0, 0, {50, 50, 50, 50}, 0, 0, {}, 0);
    const auto printing = Reply(1, 1, 1, {50, 50, 50, 50}, 3, 0, {}, 0);

    MonitorRecord record{};
    ASSERT_TRUE(DecodeJobNotice(notice, record));
    EXPECT_EQ(record.noticeJobActive, 1u);
    ASSERT_TRUE(DecodeStatusBytes(idle, record));
    EXPECT_EQ(record.noticeJobActive, 1u) << "not yet at the printer";
    ASSERT_TRUE(DecodeStatusBytes(printing, record));
    EXPECT_EQ(record.noticeJobActive, 1u);
    // The same idle reply that changed nothing before now ends the job, because the printing reply
    // in between marked it as seen.
    ASSERT_TRUE(DecodeStatusBytes(idle, record));
    EXPECT_EQ(record.noticeJobActive, 0u);
    EXPECT_EQ(record.noticeJob, 42u) << "the last job stays shown";
    EXPECT_STREQ(record.document, "Label 1");

    // A new notice on the used record makes the job active again and starts its progress afresh.
    ASSERT_TRUE(DecodeJobNotice(notice, record));
    // This time the application finishes before the printer was ever seen with the job open, so
    // the ended flag alone must let the next idle reply close it.
    ASSERT_TRUE(DecodeJobNotice(done, record));
    EXPECT_EQ(record.noticeJobActive, 1u);
    ASSERT_TRUE(DecodeStatusBytes(idle, record));
    EXPECT_EQ(record.noticeJobActive, 0u) << "finished, and the printer has no job open";
}

} // namespace
} // namespace ktr::an
