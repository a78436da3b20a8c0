// GetStateBSCC, GetSettingStatus and AnalyzeBSCCRegData.
#include <algorithm>
#include <cstring>
#include <vector>

#include "outside/gs/printer_query.h"
#include "outside/gs/setting_items.h"
#include "outside/gs/zrt45gs.h"
#include "outside/printer/printer_replies.h"

namespace {

using namespace ktr::gs;
using ktr::printer::DataBlock;

// A block that is too short counts as a failed read, which is what lets DecodeSettingItem index
// the data without checks.
bool Read(void* printer, DataBlock block, std::size_t atLeast, std::vector<std::uint8_t>& data) {
    return QueryData(printer, static_cast<std::uint8_t>(block), data) && data.size() >= atLeast;
}

} // namespace

// The record is zeroed before the printer is opened, so an unreachable printer leaves no old
// pointers in it. Since a filled record points into its own reply copy, a byte copy of it would
// still point into the first one.
KTR_EXPORT std::int32_t GetStateBSCC(void* printer, void* record) try {
    if (!record) return -1;
    auto* out = static_cast<StatusRecord*>(record);
    std::memset(out, 0, sizeof *out);
    auto link = OpenPrinterLink(printer);
    if (!link || !QueryStatus(*link, *out)) return -1;
    return 1;
} catch (...) {
    return -1;
}

// The buffer is written only in the last step, so a failed call leaves it untouched. Its size is
// not passed in: the caller must provide the item's `bytes`.
KTR_EXPORT std::int32_t GetSettingStatus(void* printer, std::int32_t item, void* buffer) try {
    if (!buffer) return 0;
    const auto source = SourceOfSettingItem(item);
    if (!source) return 0;
    std::vector<std::uint8_t> d;
    if (!Read(printer, source->block, source->atLeast, d)) return 0;
    DecodeSettingItem(item, d, buffer);
    return 1;
} catch (...) {
    return 0;
}

KTR_EXPORT std::int32_t AnalyzeBSCCRegData(void* printer, void* record12) try {
    if (!record12) return -1;
    std::vector<std::uint8_t> d;
    if (!QueryData(printer, static_cast<std::uint8_t>(DataBlock::Registration), d)) return -1;
    // All zeros is a record too: a new printer's factory values. Only an
    // answer without the twelve values means that there is none.
    if (d.size() < ktr::printer::kRegistrationBytes) return 0;
    // Longer data is accepted, but only the leading record is copied.
    std::memcpy(record12, d.data(), ktr::printer::kRegistrationBytes);
    return 1;
} catch (...) {
    return -1;
}
