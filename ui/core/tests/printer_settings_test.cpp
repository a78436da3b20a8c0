/*
 * Checks the typed access to a printer's stored values and the set of values written at
 * installation. The fixture adds a bare printer in a temporary store, and the tests write through
 * PrinterSettings and read back through the same object. A small in-memory factory stands in for
 * the model, so every expected number can be worked out from its id.
 */
#include "ui/core/printer_settings.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/text.h"
#include "tests/support/temp_store.h"

namespace ktr {
namespace {

class PrinterSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        port::NewPrinter p;
        p.name = u"Label";
        p.portName = (store_.folder() / "out.prn").u16string();
        ASSERT_TRUE(port::AddPrinter(p)) << port::LastError();
        // Administer access, because the tests write and delete printer data through this handle.
        printer_ = port::OpenPrinter(u"Label", port::PrinterAccess::Administer);
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override { port::ClosePrinter(printer_); }

    test::TempStore store_;
    port::PrinterHandle printer_ = nullptr;
};

TEST_F(PrinterSettingsTest, DwordFallsBackWhenAbsentOrNotFourBytes) {
    const PrinterSettings s(printer_);
    EXPECT_EQ(s.Dword(pd::APGD_BRASTERSKIPFLAG, 1), 1u);
    // The first byte is 5, so a reader that took only the first four bytes would return 5 and not
    // the fallback.
    const std::uint8_t eight[8] = {5};
    ASSERT_TRUE(s.WriteBinary(pd::APGD_BRASTERSKIPFLAG, eight));
    EXPECT_EQ(s.Dword(pd::APGD_BRASTERSKIPFLAG, 1), 1u);
    ASSERT_TRUE(s.WriteDword(pd::APGD_BRASTERSKIPFLAG, 0));
    // A stored 0 is a real value and wins over the fallback of 1.
    EXPECT_EQ(s.Dword(pd::APGD_BRASTERSKIPFLAG, 1), 0u);
}

TEST_F(PrinterSettingsTest, BytesAndTextRoundTrip) {
    const PrinterSettings s(printer_);
    EXPECT_FALSE(s.Bytes(pd::APGD_HSDATA));
    std::vector<std::uint8_t> big(5000);
    // Byte i holds 7 * i modulo 256, for example 3 at index 37, so bytes that were moved or lost
    // change the comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(s.WriteBinary(pd::APGD_HSDATA, big));
    EXPECT_EQ(s.Bytes(pd::APGD_HSDATA), big);
    ASSERT_TRUE(s.WriteBinary(pd::APGD_HSDATA, {}));
    // An empty value is present and reads as an empty vector, unlike the absent one at the start
    // of the test.
    EXPECT_EQ(s.Bytes(pd::APGD_HSDATA), std::vector<std::uint8_t>{});

    ASSERT_TRUE(s.WriteText(pd::APUI_DRVHELPNAME, u"ZRT45SH.chm"));
    EXPECT_EQ(s.Text(pd::APUI_DRVHELPNAME), u"ZRT45SH.chm");
    EXPECT_EQ(s.Bytes(pd::APUI_DRVHELPNAME)->size(), 22u); // no terminator
}

TEST_F(PrinterSettingsTest, PaperTableNeedsCountAndEnoughRecords) {
    const PrinterSettings s(printer_);
    std::vector<PaperRecord> papers(3);
    for (std::uint32_t i = 0; i < 3; ++i) papers[i].paperNumber = 500 + i;
    // Writes the records and their count together; reading needs both.
    ASSERT_TRUE(s.WritePaperTable(papers));
    auto read = s.PaperTable();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 3u);
    EXPECT_EQ((*read)[2].paperNumber, 502u);

    // A count the records do not cover is refused rather than read past.
    ASSERT_TRUE(s.WriteDword(pd::APUI_PAPERNUM, 4));
    EXPECT_FALSE(s.PaperTable());
    ASSERT_TRUE(s.Delete(pd::APUI_PAPERNUM));
    EXPECT_FALSE(s.PaperTable());
}

// Answers from a map that tests can edit: an erased id reads as missing. Papers always gives two
// blank records.
class TableFactory : public FactoryData {
public:
    std::map<std::uint32_t, std::uint32_t> ids;
    std::vector<MediaRecord> media;
    std::optional<std::uint32_t> RegData(std::uint32_t id) const override {
        auto it = ids.find(id);
        if (it == ids.end()) return std::nullopt;
        return it->second;
    }
    std::vector<PaperRecord> Papers() const override { return std::vector<PaperRecord>(2); }
    std::vector<MediaRecord> Media() const override { return media; }
};

TableFactory FullFactory() {
    TableFactory f;
    // Each id answers its distance from 2000, so 2018 gives 18 and 2029 gives 29 in the checks
    // below.
    for (std::uint32_t id = 2000; id <= 2030; ++id) f.ids[id] = id - 2000;
    // Together with the bit 0x100 added at installation this becomes 0x103.
    f.ids[2013] = 0x3;
    f.media.resize(2);
    return f;
}

TEST_F(PrinterSettingsTest, InstalledValuesAfterSetUp) {
    const PrinterSettings s(printer_);
    ASSERT_TRUE(WriteInstalledValues(s, FullFactory()));

    // The fallback of 99 tells a stored 0 from a value that was not written.
    EXPECT_EQ(s.Dword(pd::APUI_DWSTMONSTARTFLAG, 99), 0u);
    EXPECT_EQ(s.Dword(pd::APUI_DWBUTTONFLG, 0), 0x103u);
    // The 1 is fixed by the installation and is not a factory answer.
    EXPECT_EQ(s.Dword(pd::APGD_BBLOCKSKIPFLAG, 0), 1u);
    EXPECT_EQ(s.Dword(pd::APGD_DWPEAKDOTCNTBLOCKNUM, 0), 18u);
    EXPECT_EQ(s.Dword(pd::APUI_ENTRYSETMAXNUM, 0), 29u);
    EXPECT_EQ(s.Dword(pd::APUI_MEDIADATACOUNT, 0), 2u);
    struct Zeroes {
        const char16_t* name;
        std::size_t size;
    };
    for (const auto& z :
         {Zeroes{pd::APUI_REGPOSITION, 12}, Zeroes{pd::APGD_MCC4DUTYPARAM, 4}, Zeroes{pd::APGD_RECEIPTCOLMSG, 8},
          Zeroes{pd::APGD_HSDATA, 1}, Zeroes{pd::APUI_ENTRYSET, 13880}, Zeroes{pd::APUI_PAPERINFO, 2 * 224},
          Zeroes{pd::APUI_MEDIADATA, 2 * 180}}) {
        // The two tables are zero as well because the factory's records are blank; their lengths
        // are 2 * 224 = 448 and 2 * 180 = 360 bytes.
        EXPECT_EQ(s.Bytes(z.name), std::vector<std::uint8_t>(z.size)) << ToUtf8(z.name);
    }
    EXPECT_FALSE(s.Bytes(pd::APGD_RECEIPTCOL)); // not installed
}

TEST_F(PrinterSettingsTest, ModelWithoutMediaGetsNeitherTableNorCount) {
    const PrinterSettings s(printer_);
    auto factory = FullFactory();
    factory.media.clear();
    ASSERT_TRUE(WriteInstalledValues(s, factory));
    EXPECT_FALSE(s.Bytes(pd::APUI_MEDIADATA));
    EXPECT_FALSE(s.TryDword(pd::APUI_MEDIADATACOUNT));
}

TEST_F(PrinterSettingsTest, MissingFactoryValueFailsOnlyCheckedWrites) {
    const PrinterSettings s(printer_);
    auto unchecked = FullFactory();
    unchecked.ids.erase(2024); // APUI_PAPERSUPCOUNT is written unchecked
    EXPECT_TRUE(WriteInstalledValues(s, unchecked));
    // The call reports success although this value is absent.
    EXPECT_FALSE(s.TryDword(pd::APUI_PAPERSUPCOUNT));

    auto checked = FullFactory();
    // The value from id 2018 is checked, so its absence makes the whole call return false.
    checked.ids.erase(2018);
    EXPECT_FALSE(WriteInstalledValues(s, checked));
}

} // namespace
} // namespace ktr
