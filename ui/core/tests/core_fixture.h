// A fresh store with one installed printer, and helpers to shape its
// paper table and device modes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "outside/di/zrt45di.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "tests/support/temp_store.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/model_handle.h"
#include "ui/core/printer_events.h"
#include "ui/core/printer_settings.h"

namespace ktr::test {

inline constexpr char16_t kPrinter[] = u"Label";

// Checks the factory defaults of a device mode byte by byte against the
// record's layout: offset, width in bytes and default value of every field
// whose default does not come from the model. `fields` is dmFields, which
// depends on the printer's scaling value.
inline void ExpectFactoryDefaults(const DevMode& dm, std::uint32_t fields) {
    // The width may be at most 4, because the bytes are gathered into a 32-bit value.
    struct Field {
        std::size_t offset;
        std::size_t width;
        std::uint32_t value;
    };
    // The four rows of width 1 from offset 560 are matchingParams, an array of single bytes.
    const Field expected[] = {
        {64, 2, 0x401},
        {66, 2, 0x500},
        {68, 2, 220},
        {70, 2, 1164},
        {72, 4, fields},
        {76, 2, 1},
        {84, 2, 100},
        {86, 2, 1},
        {88, 2, 7},
        {92, 2, 2},
        {94, 2, 1},
        {98, 2, 1},
        {172, 4, 649},
        {176, 4, 1074},
        {188, 4, 1},
        {192, 4, 2},
        {196, 4, 1},
        {200, 4, 2},
        {236, 4, 0},
        {240, 4, 20},
        {244, 4, 0},
        {248, 4, 0},
        {252, 4, 0},
        {484, 4, 1},
        // The colour block.
        {488, 4, 4},
        {492, 4, 0},
        {496, 4, 0},
        {500, 4, 0},
        {504, 4, 0},
        {508, 4, 0},
        {512, 4, 0},
        {516, 4, 0},
        {520, 4, 6},
        {524, 4, 0},
        {528, 4, 2},
        {532, 4, 3},
        {536, 4, 1},
        {540, 4, 0},
        {544, 4, 0},
        {548, 4, 255},
        {552, 4, 0},
        {556, 4, 0},
        {560, 1, 4},
        {561, 1, 1},
        {562, 1, 1},
        {563, 1, 0},
        {564, 4, 2},
        {568, 4, 1},
        // Entry set, layout, cutter, stored form, media, orientation.
        {712, 4, 1},
        {716, 4, 1},
        {720, 4, 0},
        {724, 4, 0},
        {728, 4, 0},
        {732, 4, 1},
        {736, 4, 1},
        {740, 4, 3},
        {744, 4, 2},
        {748, 4, 2},
        {1336, 4, 0},
        {1344, 4, 0},
        {1348, 4, 0},
        {1352, 4, 0},
        {1356, 4, 1},
        {1360, 4, 0},
    };
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&dm);
    for (const auto& f : expected) {
        std::uint32_t value = 0;
        // Gathers the bytes low end first: 1164 is stored as 8C 04 and read back as 0x8C | 0x04 <<
        // 8.
        for (std::size_t i = 0; i < f.width; ++i) value |= std::uint32_t{bytes[f.offset + i]} << (8 * i);
        // A mismatch does not stop the loop, so one run reports every wrong offset.
        EXPECT_EQ(value, f.value) << "offset " << f.offset;
    }
    EXPECT_EQ(FieldText(dm.dmDeviceName), u"Prismalane KTR-9100E");
    const char16_t signature[6] = {u'Z', u'R', u'T', u'4', u'5', 0};
    // Compares 12 bytes, terminator included.
    EXPECT_EQ(std::memcmp(bytes + 220, signature, sizeof signature), 0);
    // Only the equality is checked here; the resolution itself has no fixed value in the table.
    EXPECT_EQ(dm.dmYResolution, dm.dmPrintQuality);
}

// GoogleTest builds a new fixture object for each test, so each has its own store, printer and
// handle. TearDown closes the handle before the members are destroyed, while store_ still exists.
class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        port::NewPrinter p;
        p.name = kPrinter;
        p.portName = (store_.folder() / "out.prn").u16string();
        // Runs after the name and port are filled in, so an override can replace the port. It must
        // keep the name, because the install and open steps below look the printer up by kPrinter.
        ConfigurePrinter(p);
        ASSERT_TRUE(port::AddPrinter(p)) << port::LastError();
        ASSERT_EQ(InstallPrinter(kPrinter), 1) << port::LastError();
        printer_ = port::OpenPrinter(kPrinter, port::PrinterAccess::Administer);
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp has failed, and then the handle may still
        // be null.
        if (printer_) port::ClosePrinter(printer_);
    }
    // Hook for derived fixtures to adjust the printer before it is added.
    virtual void ConfigurePrinter(port::NewPrinter&) {}

    PrinterSettings settings() const { return PrinterSettings(printer_); }

    DevMode Default() const {
        DevMode dm{};
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(BuildDefaultDevMode(printer_, dm));
        return dm;
    }

    // A table that cannot be read comes back empty, without a test failure of its own.
    std::vector<PaperRecord> Papers() const { return settings().PaperTable().value_or(std::vector<PaperRecord>{}); }

    // Reads the table again on each call, so it sees what WritePapers stored. The first record
    // with the number wins.
    PaperRecord Paper(std::uint32_t number) const {
        for (const auto& p : Papers()) {
            if (p.paperNumber == number) return p;
        }
        // Marks the test as failed but lets it go on with a zeroed record.
        ADD_FAILURE() << "no paper " << number;
        return {};
    }

    // A failed ASSERT leaves only this helper; the calling test continues.
    void WritePapers(const std::vector<PaperRecord>& papers) const { ASSERT_TRUE(settings().WritePaperTable(papers)); }

    // Width and length are in 0.1 mm, so 1000 means 100 mm. Margins, gap, liners and printable
    // size stay 0, and a test that needs them sets them on the returned record.
    static PaperRecord MakePaper(std::uint32_t number, std::uint32_t kind, std::uint32_t width, std::uint32_t length) {
        PaperRecord p{};
        p.paperTag = number;
        p.paperNumber = number;
        SetFieldText(p.paperName, u"Paper " + FromUtf8(std::to_string(number)));
        p.paperKind = kind;
        p.paperWidth = width;
        p.paperLength = length;
        return p;
    }

    TempStore store_;
    port::PrinterHandle printer_ = nullptr;
};

} // namespace ktr::test
