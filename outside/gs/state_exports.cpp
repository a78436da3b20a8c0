// GetStateBSCC, GetSettingStatus and AnalyzeBSCCRegData.
#include <algorithm>
#include <cstring>
#include <vector>

#include "outside/gs/printer_query.h"
#include "outside/gs/zrt45gs.h"
#include "outside/printer/printer_replies.h"

namespace {

using namespace ktr::gs;
using ktr::printer::DataBlock;

std::uint32_t Be32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return std::uint32_t{d[at]} << 24 | std::uint32_t{d[at + 1]} << 16 | std::uint32_t{d[at + 2]} << 8 | d[at + 3];
}

void PutValues(void* buffer, std::initializer_list<std::uint32_t> values) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint32_t v : values) {
        std::memcpy(out, &v, sizeof v);
        out += sizeof v;
    }
}

bool Read(void* printer, DataBlock block, std::size_t atLeast, std::vector<std::uint8_t>& data) {
    return QueryData(printer, static_cast<std::uint8_t>(block), data) && data.size() >= atLeast;
}

} // namespace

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

KTR_EXPORT std::int32_t GetSettingStatus(void* printer, std::int32_t item, void* buffer) try {
    if (!buffer) return 0;
    std::vector<std::uint8_t> d;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    switch (item) {
    case kItemSleepTimes:
        if (!Read(printer, DataBlock::SleepTimes, 4, d)) return 0;
        PutValues(buffer, {d[0], std::uint32_t{d[2]} << 8 | d[3]});
        return 1;
    case kItemSpecial:
    case kItemSpecial2:
    case kItemSpecial3:
        if (!Read(printer, DataBlock::SpecialSettings, 3, d)) return 0;
        bytes[0] = d[item == kItemSpecial ? 0 : item == kItemSpecial2 ? 1 : 2];
        return 1;
    case kItemRegistration:
        if (!Read(printer, DataBlock::Registration, ktr::printer::kRegistrationBytes, d)) return 0;
        std::memcpy(buffer, d.data(), ktr::printer::kRegistrationBytes);
        return 1;
    case kItemRegistrationClass:
        if (!Read(printer, DataBlock::Registration, ktr::printer::kRegistrationBytes + 1, d)) return 0;
        bytes[0] = d[ktr::printer::kRegistrationBytes];
        return 1;
    case kItemCapabilities:
        if (!Read(printer, DataBlock::Capabilities, 36, d)) return 0;
        for (std::size_t i = 0; i < 9; ++i) PutValues(bytes + 4 * i, {Be32(d, 4 * i)});
        return 1;
    case kItemCutStop:
    case kItemCutPosition:
    case kItemCutFlags:
        if (!Read(printer, DataBlock::CutPositions, 8, d)) return 0;
        PutValues(buffer, {item == kItemCutStop ? d[0] : item == kItemCutPosition ? d[1] : Be32(d, 4)});
        return 1;
    case kItemTearOff:
        if (!Read(printer, DataBlock::TearOff, 4, d)) return 0;
        PutValues(buffer, {Be32(d, 0)});
        return 1;
    case kItemDensity:
        if (!Read(printer, DataBlock::Density, 8, d)) return 0;
        PutValues(buffer, {Be32(d, 0), Be32(d, 4)});
        return 1;
    default: return 0;
    }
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
    std::memcpy(record12, d.data(), ktr::printer::kRegistrationBytes);
    return 1;
} catch (...) {
    return -1;
}
