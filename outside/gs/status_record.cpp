/*
 * Checks a status reply section by section and fills a StatusRecord with pointers into the
 * record's own copy of the bytes. Parse walks the summary, detail, error and ink system sections
 * in that fixed order, then the optional ones. Since the pointers lead into the record itself, a
 * plain copy of a record would still point into the first one.
 */
#include "outside/gs/status_record.h"

#include <cstring>

#include "outside/printer/printer_replies.h"

namespace ktr::gs {

namespace {

using namespace ktr::printer;

bool TagAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
    return bytes.size() >= at + kTagBytes && std::memcmp(bytes.data() + at, tag.data(), kTagBytes) == 0;
}

bool Parse(std::span<const std::uint8_t> reply, StatusRecord& record) {
    if (reply.size() < kSummaryBytes || !TagAt(reply, 0, kTagSummary)) return false;
    // The length is stored high byte first, so 0x01 0x20 means 288. Bytes of the reply beyond that
    // length are ignored.
    const std::size_t length = std::size_t{reply[kSummaryLength]} << 8 | reply[kSummaryLength + 1];
    if (length > reply.size() || length > kStatusReplyCopyBytes) return false;
    std::memcpy(record.reply, reply.data(), length);
    const std::span<const std::uint8_t> copy(record.reply, length);
    record.replyLength = static_cast<std::uint32_t>(length);
    record.summaryState = copy[kSummaryState];
    record.summary = record.reply;

    std::size_t at = kSummaryBytes;
    if (!TagAt(copy, at, kTagDetail) || length < at + kDetailBytes) return false;
    record.state = record.reply + at;
    at += kDetailBytes;
    if (!TagAt(copy, at, kTagErrors)) return false;
    const std::size_t errors = at;
    const auto inkSystem = FindTag(copy, kTagInkSystem, errors + kTagBytes);
    // Entries are whole pairs, so a reader walking pairs meets "DSC:".
    if (!inkSystem || (*inkSystem - errors - kTagBytes) % 2 != 0) return false;
    if (length < *inkSystem + kInkSystemBytes) return false;
    record.errors = record.reply + errors;
    record.inkSystem = record.reply + *inkSystem;
    at = *inkSystem + kInkSystemBytes;
    // These two sections may come in either order or be absent; a repeated one, a cut-off one or a
    // stray byte fails the whole reply.
    while (at < length) {
        if (TagAt(copy, at, kTagResult) && !record.result && length >= at + kResultBytes) {
            record.result = record.reply + at;
            at += kResultBytes;
        } else if (TagAt(copy, at, kTagInkTank) && !record.extra && length >= at + kInkTankBytes) {
            record.extra = record.reply + at;
            at += kInkTankBytes;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

bool ParseStatusReply(std::span<const std::uint8_t> reply, StatusRecord& record) {
    std::memset(&record, 0, sizeof record);
    if (Parse(reply, record)) return true;
    // Parse may have copied bytes and set pointers before it failed.
    std::memset(&record, 0, sizeof record);
    return false;
}

} // namespace ktr::gs
