/*
 * Builds data blocks and finds the boundaries of replies in received bytes. AppendDataBlock writes
 * the header that FindDataBlock later looks for through FindTag, and CompleteReplyBytes tells a
 * reader how much of a growing buffer it can already use. Lengths are big-endian and are compared
 * with the bytes left before any data is taken. Found data is a view into the caller's buffer, so
 * that buffer must outlive it.
 */
#include "outside/printer/printer_replies.h"

#include <algorithm>

namespace ktr::printer {

void AppendDataBlock(std::vector<std::uint8_t>& out, std::uint8_t request, std::span<const std::uint8_t> data) {
    // Data past 65535 bytes is cut, so that the 16-bit length and the bytes that follow agree.
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(data.size(), 0xFFFF));
    out.insert(out.end(), kTagData.begin(), kTagData.end());
    out.push_back(kDataRequestLetter);
    out.push_back(request);
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), data.begin(), data.begin() + length);
}

std::optional<std::size_t> FindTag(std::span<const std::uint8_t> reply, std::string_view tag, std::size_t from) {
    if (tag.empty() || reply.size() < tag.size()) return std::nullopt;
    for (std::size_t i = from; i + tag.size() <= reply.size(); ++i) {
        if (std::equal(tag.begin(), tag.end(), reply.begin() + static_cast<std::ptrdiff_t>(i),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> FindDataBlock(std::span<const std::uint8_t> reply, std::uint8_t request) {
    std::size_t from = 0;
    while (const auto at = FindTag(reply, kTagData, from)) {
        const std::size_t i = *at;
        // Goes on one byte further, not past a whole block, since the tag may have matched by
        // chance inside other bytes.
        from = i + 1;
        if (reply.size() - i < kDataHeaderBytes) break;
        if (reply[i + 4] != kDataRequestLetter || reply[i + 5] != request) continue;
        const std::size_t length = std::size_t{reply[i + 6]} << 8 | reply[i + 7];
        if (reply.size() - i - kDataHeaderBytes < length) break;
        return reply.subspan(i + kDataHeaderBytes, length);
    }
    return std::nullopt;
}

std::optional<std::size_t> CompleteReplyBytes(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto rest = bytes.subspan(at);
        // Up to three bytes may be the start of the next tag, so only the replies before them
        // count.
        if (rest.size() < kTagBytes) return at;
        const std::string_view tag(reinterpret_cast<const char*>(rest.data()), kTagBytes);
        std::size_t length = 0;
        if (tag == kTagSummary) {
            if (rest.size() < kSummaryBytes) return at;
            length = std::size_t{rest[kSummaryLength]} << 8 | rest[kSummaryLength + 1];
            // A length of 0 would keep the loop at the same place for ever.
            if (length < kSummaryBytes) return std::nullopt;
        } else if (tag == kTagData) {
            if (rest.size() < kDataHeaderBytes) return at;
            length = kDataHeaderBytes + (std::size_t{rest[6]} << 8 | rest[7]);
        } else {
            // Complete replies ahead of unknown bytes are still reported; a call that starts at
            // those bytes then gets nullopt.
            return at == 0 ? std::nullopt : std::optional<std::size_t>(at);
        }
        if (rest.size() < length) return at;
        at += length;
    }
    return at;
}

} // namespace ktr::printer
