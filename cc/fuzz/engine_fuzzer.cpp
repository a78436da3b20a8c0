// MCC4Init and MCC4Execution on any parameter record: the record's bytes
// come from the input (its pointers made to point at entries the input
// also gives, as a caller's do), and a few lines of input pixels are
// converted into planes of the size the record asks for. An engine that
// refuses the record gives no context; one that takes it converts the
// lines without touching memory outside them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cc/mcc4.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ktr;
    if (size < sizeof(Mcc4Params)) return 0;
    Mcc4Params params;
    std::memcpy(&params, data, sizeof params);
    data += sizeof params;
    size -= sizeof params;
    // The caller's side of the contract: a table of as many entries as it
    // counts, no shading data, no diagnostic files, and lines it can hold.
    const std::size_t entries = std::min<std::size_t>(params.substitutionCount, size / sizeof(Mcc4ReceiptColour));
    std::vector<Mcc4ReceiptColour> table(entries);
    if (entries > 0) std::memcpy(table.data(), data, entries * sizeof(Mcc4ReceiptColour));
    params.substitutionCount = static_cast<std::uint32_t>(entries);
    params.substitutionTable = entries > 0 ? table.data() : nullptr;
    params.headShadingData = nullptr;
    params.deviceFlags &= ~(kMcc4DeviceDumpRgb | kMcc4DeviceLogInput | kMcc4DeviceLogMatched | kMcc4DeviceLogResult);
    params.lineWidth %= 1024;
    data += entries * sizeof(Mcc4ReceiptColour);
    size -= entries * sizeof(Mcc4ReceiptColour);

    Mcc4Context* context = MCC4Init(&params);
    if (!context) return 0;
    const std::int32_t planes = params.colour.planeCount;
    if (planes <= 0 || planes > 16) {
        MCC4Close(context);
        return 0;
    }
    const std::size_t planeBytes = params.deviceFlags == kMcc4DeviceEightBitOutput
                                       ? std::size_t{params.lineWidth}
                                       : (std::size_t{params.lineWidth} + 7) / 8;
    const std::size_t inBytes = std::size_t{params.lineWidth} * 4;
    for (std::uint32_t line = 0; line < 3; ++line) {
        std::vector<std::uint8_t> in(std::max<std::size_t>(inBytes, 1));
        for (std::size_t i = 0; i < in.size() && size > 0; ++i) in[i] = data[(line * 131 + i) % size];
        std::vector<std::uint8_t> out(std::max<std::size_t>(std::size_t(planes) * planeBytes, 1), 0);
        params.lineIndex = line;
        (void)MCC4Execution(context, in.data(), out.data());
    }
    context = MCC4Reset(context, &params);
    if (context) MCC4Close(context);
    return 0;
}
