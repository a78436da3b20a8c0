/*
 * Runs print jobs through the driver's command entry points with a file as the printer port, then
 * cuts the bytes found there into records that tests can compare. The constructor prepares a
 * printer and one device record; a run fills the record's band fields, sends the commands from
 * document start to end and returns the port's bytes. The device record is shared by all runs of a
 * fixture, so what a test changes in its devmode holds until it is changed again.
 */
#include "gd/tests/print_job_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gd/zrt45gd.h"
#include "outside/di/zrt45di.h"
#include "platform/text.h"
#include "tests/support/add_printer.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/model_factory_data.h"

namespace ktr::gd::test {

namespace {
std::uint16_t Le16(const std::vector<std::uint8_t>& s, std::size_t at) {
    return static_cast<std::uint16_t>(s[at] | s[at + 1] << 8);
}
std::uint32_t Le32(const std::vector<std::uint8_t>& s, std::size_t at) {
    return Le16(s, at) | static_cast<std::uint32_t>(Le16(s, at + 2)) << 16;
}
} // namespace

// Input that cannot be split fails the test but still returns the records found so far. Every
// branch puts the end at least four bytes past the start, so the loop always advances.
std::vector<Record> SplitStream(const std::vector<std::uint8_t>& s) {
    std::vector<Record> records;
    std::size_t at = 0;
    while (at < s.size()) {
        if (s[at] != 27 || at + 4 > s.size()) {
            ADD_FAILURE() << "no command at offset " << at;
            return records;
        }
        Record r{static_cast<char>(s[at + 1]), at, {}};
        std::size_t begin = 0, end = 0;
        // Its length takes 32 bits, so the data starts after eight bytes instead of four.
        if (r.letter == 'F') {
            begin = at + 8;
            end = begin + Le32(s, at + 2);
        } else if (r.letter == 'm') {
            // No total length is given, only a count of blocks, so the end is found by walking
            // them. The count is low byte first but each block's length is high byte first: length
            // bytes 01 02 move on by 4 + 258 = 262.
            std::size_t p = at + 4;
            for (std::uint16_t n = Le16(s, at + 2); n > 0 && p + 4 <= s.size(); --n) {
                p += 4 + (s[p + 2] << 8 | s[p + 3]);
            }
            begin = at + 4;
            end = p;
        } else if (r.letter == 'K' || r.letter == 's') {
            // These carry no length: four data bytes always follow the four-byte head.
            begin = at + 4;
            end = at + 8;
        } else {
            begin = at + 4;
            end = begin + Le16(s, at + 2);
        }
        if (end > s.size()) {
            ADD_FAILURE() << "command at offset " << at << " runs past the stream";
            return records;
        }
        r.data.assign(s.begin() + static_cast<std::ptrdiff_t>(begin), s.begin() + static_cast<std::ptrdiff_t>(end));
        records.push_back(std::move(r));
        at = end;
    }
    return records;
}

// One letter per record, so a position in the string is also the index into the records.
std::string Letters(const std::vector<Record>& records) {
    std::string out;
    for (const auto& r : records) out += r.letter;
    return out;
}

PrintJobFixture::PrintJobFixture() {
    setenv("KTR_DRIVER_DIR", KTR_STUB_DRIVER_DIR, 1);
    portPath_ = (store_.folder() / "job.prn").string();
    EXPECT_TRUE(ktr::test::AddPrinterOn(u"Label", FromUtf8(portPath_))) << port::LastError();
    printer_ = port::OpenPrinter(u"Label", port::PrinterAccess::Administer);
    EXPECT_NE(printer_, nullptr);

    const std::uint64_t model = DifmMapper(difm::kMapperKind, kModelName);
    EXPECT_NE(model, 0u);
    EXPECT_TRUE(WriteInstalledValues(PrinterSettings(printer_), ModelFactoryData(model)));
    record_ = std::make_unique<DeviceRecord>();
    std::memcpy(record_->tag, kDeviceRecordTag, sizeof kDeviceRecordTag);
    record_->printer = printer_;
    EXPECT_TRUE(BuildDefaultDevMode(model, printer_, record_->devMode));
    // A copy taken once: later changes to the devmode's paper do not reach it.
    record_->paper = record_->devMode.currentPaper;
    DifmUnMapper(difm::kMapperKind, model);
}

PrintJobFixture::~PrintJobFixture() {
    port::ClosePrinter(printer_);
    unsetenv("KTR_DRIVER_DIR");
}

// A 1-bit row is padded to 32 bits: 200 pixels take 7 * 4 = 28 bytes, so 40 lines in one plane
// need 1120. Plane counts other than 1 and 6 are sized as 4. Otherwise each pixel takes four
// bytes.
std::size_t PrintJobFixture::SourceBytes(const BandSpec& spec) const {
    const DevMode& dm = record_->devMode;
    const std::uint32_t e88 = spec.rotated ? spec.bandLines : spec.pixels;
    const std::uint32_t e92 = spec.rotated ? spec.pixels : spec.bandLines;
    if (dm.monoBands == 1) {
        const std::uint32_t planes = dm.colourBlock.planeCount == 1 ? 1 : (dm.colourBlock.planeCount == 6 ? 6 : 4);
        return std::size_t{(e88 + 31) / 32 * 4} * e92 * planes;
    }
    return std::size_t{4} * e88 * e92;
}

// An empty result means that some step failed; after a failure no further page or band is sent.
std::vector<std::uint8_t> PrintJobFixture::Run(const BandSpec& spec, int pages) {
    DeviceRecord& dr = *record_;
    dr.bandLayout = spec.rotated ? 2 : kLayoutLines;
    dr.extent88 = spec.rotated ? spec.bandLines : spec.pixels;
    dr.extent92 = spec.rotated ? spec.pixels : spec.bandLines;
    dr.rotatedExtent = spec.bandLines;
    dr.sourceStride = spec.pixels * 4;
    dr.pageLines = spec.pageLines;
    // Rounds up, so 40 lines in bands of 16 make 3 bands; bandLines must not be zero.
    dr.bandCount = (spec.pageLines + spec.bandLines - 1) / spec.bandLines;
    dr.pagesInJob = 0;
    dr.pagesSinceCut = 0;
    std::vector<std::uint8_t> bits(SourceBytes(spec));
    dr.bandBits = bits.data();

    if (port::StartDocument(printer_, u"test job", u"RAW") == 0) return {};
    void* context = OpenCommandTransform(&dr, printer_);
    bool ok = context != nullptr && ExecCommandTransform(context, kChannelStartDocument, 0, 0) == 1;
    if (ok && spec.afterStart) spec.afterStart(context);
    for (int page = 0; ok && page < pages; ++page) {
        ok = ExecCommandTransform(context, kChannelStartPage, 0, 0) == 1;
        for (std::uint32_t n = 1; ok && n <= dr.bandCount; ++n) {
            dr.bandNumber = n;
            // The last band holds only what is left: 40 - 2 * 16 = 8 lines.
            const std::uint32_t lines =
                n < dr.bandCount ? spec.bandLines : spec.pageLines - (dr.bandCount - 1) * spec.bandLines;
            // Blank again before each band, or the ink of the previous one would be printed twice.
            std::fill(bits.begin(), bits.end(), 0xFF);
            if (spec.fill) spec.fill(n, lines, bits.data());
            ok = ExecCommandTransform(context, kChannelBand, 0, 0) == 1;
            if (ok && spec.afterBand) spec.afterBand(context, n);
        }
    }
    ok = ok && ExecCommandTransform(context, kChannelEndDocument, 0, 0) == 1;
    // An opened context is closed even after a failed command, and the document is ended either
    // way, so that the next run can start.
    if (context != nullptr && CloseCommandTransform(context) != 1) ok = false;
    if (!port::EndDocument(printer_)) ok = false;
    if (!ok) return {};
    return PortOutput();
}

std::vector<std::uint8_t> PrintJobFixture::PortOutput() const {
    std::ifstream in(portPath_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace ktr::gd::test
