/*
 * Asks the printer for its version data and cuts two texts out of the blocks it returns.
 * ReadPrinterVersion runs the query and fills the result on success; the QueryPrinterVersion
 * overloads put the texts into the two controls and pass the result code on, so after a failed
 * query the controls keep the text they had.
 */
#include "ui/utility/printer_version.h"

#include <algorithm>

#include "platform/text.h"
#include "ui/core/property_sheet_context.h"
#include "ui/utility/printer_query.h"

namespace ktr {

namespace {

constexpr std::size_t kIdentityChars = 10, kVersionChars = 5;
constexpr char16_t kVersionPrefix[] = u"Ver.";

// Up to `count` characters of block n; zero bytes are left out.
std::u16string BlockText(std::span<const std::uint8_t> blocks, std::uint8_t n, std::size_t count) {
    // A byte widens to one UTF-16 unit without decoding, so 0xE9 becomes U+00E9. Skipped zero
    // bytes still count towards `count`.
    std::u16string text;
    if (const auto data = FindDataBlock(blocks, n)) {
        for (std::size_t i = 0; i < count && i < data->size(); ++i) {
            if ((*data)[i] != 0) text += static_cast<char16_t>((*data)[i]);
        }
    }
    return text;
}

} // namespace

std::int32_t ReadPrinterVersion(PropertySheetContext& ctx, PrinterVersion& out) {
    const QueryOutcome outcome = ReadPrinterData({ctx.printer, ctx.driverDirectory, nullptr}, QueryKind::Version);
    if (outcome.result != kQuerySuccess) return outcome.result;
    // A missing identity block is not a failure: the identity becomes empty and the result stays
    // success. The length is clamped because first() must not exceed the block.
    const auto identity = FindDataBlock(outcome.blocks, data_request::kIdentity);
    out.identity =
        identity ? FromUtf8(TextBeforeNul(identity->first(std::min(identity->size(), kIdentityChars)))) : u"";
    out.version = kVersionPrefix + BlockText(outcome.blocks, data_request::kVersion, kVersionChars);
    return outcome.result;
}

std::int32_t QueryPrinterVersion(port::Dialog& window, PropertySheetContext& ctx) {
    PrinterVersion version;
    const std::int32_t result = ReadPrinterVersion(ctx, version);
    if (result == kQuerySuccess) {
        window.SetText(kPrinterIdentityControl, version.identity);
        window.SetText(kPrinterVersionControl, version.version);
    }
    return result;
}

std::int32_t QueryPrinterVersion(port::Dialog& window) {
    PropertySheetContext* ctx = CurrentSheet();
    return ctx ? QueryPrinterVersion(window, *ctx) : kQueryUnreadable;
}

} // namespace ktr
