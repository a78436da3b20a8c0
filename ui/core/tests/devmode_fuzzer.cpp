// Device modes and paper tables from outside, through validation and the
// entry points that take a record: no crash, no read past the record.
//
// The first byte picks the path; the rest is the record or the table. An
// empty input, and an empty rest, go in as a null pointer with no bytes,
// as a caller with nothing to give may pass them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/temp_store.h"
#include "ui/core/devmode_conversion.h"
#include "ui/core/devmode_validation.h"
#include "ui/core/job_attributes.h"
#include "ui/core/model_handle.h"
#include "ui/core/monitor_message.h"
#include "ui/core/printer_events.h"

namespace {

using namespace ktr;

constexpr char16_t kPrinter[] = u"Fuzz";

struct Setup {
    test::TempStore store;
    port::PrinterHandle printer = nullptr;
    ModelHandle model;
    Setup() {
        port::NewPrinter p;
        p.name = kPrinter;
        p.portName = (store.folder() / "out.prn").u16string();
        port::AddPrinter(p);
        InstallPrinter(kPrinter);
        printer = port::OpenPrinter(kPrinter, port::PrinterAccess::Administer);
    }
};

Setup& Once() {
    static Setup setup;
    return setup;
}

// A caller's record: exactly as many bytes as it declares (at least the
// public header), so any read past them is caught.
std::vector<std::uint8_t> CallerRecord(const std::uint8_t* data, std::size_t size) {
    std::uint8_t header[72] = {};
    if (size > 0) std::memcpy(header, data, std::min(size, sizeof header));
    const std::size_t declared = std::min<std::size_t>(
        static_cast<std::size_t>(header[68] | header[69] << 8) + static_cast<std::size_t>(header[70] | header[71] << 8),
        kDevModeSize);
    std::vector<std::uint8_t> record(std::max<std::size_t>(declared, sizeof header), 0);
    if (size > 0) std::memcpy(record.data(), data, std::min(size, record.size()));
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize) {
    Setup& s = Once();
    const std::uint8_t op = inputSize > 0 ? input[0] : 0;
    const std::size_t size = inputSize > 1 ? inputSize - 1 : 0;
    const std::uint8_t* data = size > 0 ? input + 1 : nullptr;
    const PrinterSettings settings(s.printer);
    switch (op % 4) {
    case 0: {
        DevMode dm{};
        CopyDevModeIn({data, size}, dm);
        ValidateDevMode(dm, settings, s.model.get());
        break;
    }
    case 1: {
        auto record = CallerRecord(data, size);
        auto* dm = reinterpret_cast<DevMode*>(record.data());
        DEVQUERYPRINT_INFO query{};
        query.hPrinter = s.printer;
        query.pDevMode = dm;
        QueryPrint(&query);
        ATTRIBUTE_INFO_3 attributes{};
        QueryJobAttributes(s.printer, dm, 3, &attributes);
        DevMode out{};
        DOCUMENTPROPERTYHEADER header{};
        header.hPrinter = s.printer;
        header.pdmIn = dm;
        header.pdmOut = &out;
        header.cbOut = sizeof out;
        header.fMode = DM_IN_BUFFER | DM_OUT_BUFFER;
        DocumentPropertiesWithoutSheets(&header);
        std::int32_t outSize = sizeof out;
        ConvertDevMode(nullptr, dm, &out, &outSize, CDM_CONVERT);
        break;
    }
    case 2: {
        // A paper table as printer data: the record count comes from the
        // op byte, so it may claim more or fewer records than are there.
        const std::uint32_t count = static_cast<std::uint32_t>(size / kPaperRecordSize) + (op >> 6) - 1;
        settings.WriteBinary(pd::APUI_PAPERINFO, {data, size});
        settings.WriteDword(pd::APUI_PAPERNUM, count);
        DevMode dm{};
        if (size >= kPaperRecordSize) std::memcpy(&dm.currentPaper, data, kPaperRecordSize);
        dm.dmSize = kPublicDevModeSize;
        dm.dmDriverExtra = kPrivateDevModeSize;
        std::memcpy(dm.signature, kDevModeSignature, sizeof dm.signature);
        dm.dmFields = kDriverFields;
        dm.dmPaperSize = static_cast<std::int16_t>(dm.currentPaper.paperNumber ? dm.currentPaper.paperNumber : 256);
        dm.orientationFlags = dm.currentPaper.reserved144;
        ValidateDevMode(dm, settings, s.model.get());
        break;
    }
    default: DecodeMonitorMessage({data, size}); break;
    }
    return 0;
}
