// The information report built from the printer's data blocks as they came
// from the wire, with head registration values, print settings and media
// list from the input too: any blocks give a report, within its size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/text.h"
#include "ui/core/model_handle.h"
#include "ui/utility/printer_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ktr;
    static ModelHandle model;
    if (!model.ok()) std::abort();
    ReportInputs in;
    in.model = model.get();
    in.driverName = u"Prismalane KTR-9100E";
    in.printerName = u"Fuzz";
    const std::size_t head = std::min(size, in.registration.size());
    std::memcpy(in.registration.data(), data, head);
    data += head;
    size -= head;
    DevMode dm{};
    const std::size_t settings = std::min(size, sizeof dm);
    std::memcpy(&dm, data, settings);
    in.devMode = &dm;
    data += settings;
    size -= settings;
    // The rest: a media list (its first byte counts the records), then the
    // blocks.
    std::vector<MediaRecord> media;
    if (size > 0) {
        const std::size_t count = std::min<std::size_t>(data[0] % 4, (size - 1) / sizeof(MediaRecord));
        media.resize(count);
        if (count > 0) std::memcpy(media.data(), data + 1, count * sizeof(MediaRecord));
        data += 1 + count * sizeof(MediaRecord);
        size -= 1 + count * sizeof(MediaRecord);
    }
    in.media = media;
    std::vector<std::uint8_t> blocks(data, data + std::min<std::size_t>(size, kReportBytes));
    in.blocks = blocks;
    const std::string report = BuildPrinterReport(in);
    if (report.size() > kReportBytes) std::abort();
    return 0;
}
