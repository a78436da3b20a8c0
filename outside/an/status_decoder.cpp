/*
 * Turns three kinds of input into changes of one MonitorRecord, which the caller passes in again
 * each time so that link, printer state and noticed job build up. Input that is refused returns
 * false before the record is written. A job notice starts the tracking of a job, and later status
 * replies decide when it is over, so the order in which notices and replies arrive matters.
 */
#include "outside/an/status_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "outside/gs/status_record.h"
#include "outside/printer/printer_replies.h"
#include "ui/core/monitor_message.h"

namespace ktr::an {

namespace {

using namespace ktr::printer;

constexpr std::uint8_t kFullPercent = 100;
constexpr std::uint8_t kGaugeStep = 10;

std::uint32_t BigEndian32(const std::uint8_t* p) {
    // Each byte is widened before its shift, so a high first byte cannot run into the sign bit of
    // an int.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void EndNoticedJob(MonitorRecord& record) { record.noticeJobActive = record.noticeJobSeen = record.noticeJobEnded = 0; }

} // namespace

std::uint32_t InkGaugeCode(std::uint8_t percent) {
    const std::uint8_t left = std::min(percent, kFullPercent);
    // Adding half a step rounds to the nearest ten, ties downwards: 95 gives (5 + 5) / 10 = 1,
    // code 166. Capping at 100 first keeps the difference from going negative.
    const std::size_t step = (kFullPercent - left + kGaugeStep / 2) / kGaugeStep;
    return kInkGaugeCodes[std::min(step, std::size(kInkGaugeCodes) - 1)];
}

bool DecodeStatusBytes(std::span<const std::uint8_t> bytes, MonitorRecord& record) {
    auto parsed = std::make_unique<gs::StatusRecord>();
    if (!gs::ParseStatusReply(bytes, *parsed)) return false;
    const gs::StatusRecord& s = *parsed;
    record.link = Link::Ok;
    record.hasStatus = 1;
    record.summaryState = s.summaryState;
    record.jobOpen = s.summary[kSummaryFlags] & 1;
    record.detailState = s.state[kDetailState];
    record.printerJob = BigEndian32(s.state + kDetailJobId);
    record.pagesPrinted = BigEndian32(s.state + kDetailPages);
    for (std::size_t i = 0; i < kInkCount; ++i) {
        record.inkPercent[i] = s.state[kDetailInk + i];
        record.inkCode[i] = InkGaugeCode(record.inkPercent[i]);
    }
    if (record.noticeJobActive) {
        // Needs the jobOpen of this very reply, set above. An idle reply before the job was seen
        // or ended changes nothing, as the job may not have reached the printer yet.
        if (record.jobOpen) {
            record.noticeJobSeen = 1;
        } else if (record.noticeJobSeen || record.noticeJobEnded) {
            EndNoticedJob(record);
        }
    }
    record.emptyTanks = s.inkSystem[kTagBytes] & 0x0F;
    // The pairs fill the space between the ERR tag and the next section, so 4 bytes there give 2
    // entries.
    const std::size_t pairs = static_cast<std::size_t>(s.inkSystem - s.errors - kTagBytes) / 2;
    // Pairs past the sixteenth are dropped. Slots from errorCount on may hold older entries, so
    // readers must stop at the count.
    record.errorCount = static_cast<std::uint32_t>(std::min(pairs, kMaxErrors));
    for (std::size_t i = 0; i < record.errorCount; ++i) {
        record.errors[i] = {s.errors[kTagBytes + 2 * i], s.errors[kTagBytes + 2 * i + 1]};
    }
    return true;
}

bool DecodeJobNotice(std::span<const std::uint8_t> bytes, MonitorRecord& record) {
    const std::optional<MonitorMessage> notice = DecodeMonitorMessage(bytes);
    if (!notice) return false;
    if (notice->kind == MonitorNotice::DeviceContextDeleted) {
        record.storedForm = notice->storedFormFlag;
        if (record.noticeJobActive) record.noticeJobEnded = 1;
        return true;
    }
    record.noticeJob = notice->jobId;
    record.noticeJobActive = notice->jobId != 0 ? 1 : 0;
    // Cleared for the new job; a flag left from the one before would let the next idle reply end
    // it at once.
    record.noticeJobSeen = record.noticeJobEnded = 0;
    record.storedForm = notice->storedFormFlag;
    std::memset(record.document, 0, sizeof record.document);
    // At most 63 bytes are copied over the zeroed field, so a longer name is cut and still ends in
    // NUL.
    std::memcpy(record.document, notice->documentName.data(),
                std::min(notice->documentName.size(), sizeof record.document - 1));
    return true;
}

bool DecodeStateCode(std::uint8_t code, MonitorRecord& record) {
    // Link::Ok is refused as well: only decoded status bytes may set it.
    if (code > static_cast<std::uint8_t>(Link::CommError)) return false;
    record.link = static_cast<Link>(code);
    return true;
}

} // namespace ktr::an
