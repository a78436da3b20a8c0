/*
 * Checks what installing a printer writes: its default device mode and the values in its settings
 * store. Installation runs either through PrinterEvent with the model's own factory data, or
 * through InstallPrinter with a substitute factory that hides or renumbers values. The store is
 * then read back through a handle opened in set-up. Order matters in two places: the device mode
 * is stored before the settings exist, and a failing value ends the writing at that point. The
 * remaining tests cover unknown printers, events without work, the connection event and the help
 * file name.
 */
#include "ui/core/printer_events.h"

#include <gtest/gtest.h>

#include <map>

#include "ui/core/caller_devmode.h"
#include "ui/core/model_factory_data.h"
#include "ui/core/tests/core_fixture.h"

namespace ktr {
namespace {

using test::CoreFixture;
using test::kPrinter;

// The model's own factory data with the media records taken away, or an
// id that cannot be read.
class AlteredFactory : public FactoryData {
public:
    explicit AlteredFactory(std::uint64_t model) : model_(model) {}
    bool noMedia = false;
    std::uint32_t missingId = 0;
    std::optional<std::uint32_t> RegData(std::uint32_t id) const override {
        // With the default missingId of 0 only id 0 is withheld; a test sets the id it wants to
        // fail.
        if (id == missingId) return std::nullopt;
        return model_.RegData(id);
    }
    std::vector<PaperRecord> Papers() const override { return model_.Papers(); }
    std::vector<MediaRecord> Media() const override { return noMedia ? std::vector<MediaRecord>{} : model_.Media(); }

private:
    ModelFactoryData model_;
};

// The printer is only added to the spooler here. No installation has run yet, so each test starts
// from a store without the driver's values.
class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        port::NewPrinter p;
        p.name = kPrinter;
        p.portName = (store_.folder() / "out.prn").u16string();
        ASSERT_TRUE(port::AddPrinter(p)) << port::LastError();
        printer_ = port::OpenPrinter(kPrinter, port::PrinterAccess::Use);
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override { port::ClosePrinter(printer_); }

    std::vector<std::uint8_t> Value(const char16_t* name) {
        // The fallback of two 0xFF bytes equals none of the zero-filled blocks expected below, so
        // an absent value fails the comparison instead of passing as an empty one.
        return PrinterSettings(printer_).Bytes(name).value_or(std::vector<std::uint8_t>{0xFF, 0xFF});
    }

    test::TempStore store_;
    port::PrinterHandle printer_ = nullptr;
    ModelHandle model_;
};

TEST_F(Installation, WritesTheDefaultDeviceModeAndTheWholeStore) {
    ASSERT_EQ(PrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE, 0, 0), kTrue) << port::LastError();

    // The record is stored before the printer data exist, so without DM_SCALE.
    const auto stored = PrinterDefaultDevMode(printer_);
    ASSERT_TRUE(stored);
    test::ExpectFactoryDefaults(*stored, 0x800D0F);
    std::uint32_t paper = 0;
    ASSERT_TRUE(DifmLoadDefValues(model_.get(), 2030, &paper, sizeof paper));
    // The record's field is a signed 16-bit number while the factory value has 32 bits, so the
    // expected value is narrowed the same way. The full number is kept in currentPaper.
    EXPECT_EQ(stored->dmPaperSize, static_cast<std::int16_t>(paper));
    EXPECT_EQ(stored->currentPaper.paperNumber, paper);
    // This id answers with two numbers, and the print quality is taken from the first.
    std::uint32_t resolution[2] = {};
    ASSERT_TRUE(DifmLoadDefValues(model_.get(), 1006, resolution, sizeof resolution));
    EXPECT_EQ(stored->dmPrintQuality, static_cast<std::int16_t>(resolution[0]));

    const PrinterSettings s(printer_);
    const ModelFactoryData factory(model_.get());
    EXPECT_EQ(s.TryDword(pd::APUI_DWSTMONSTARTFLAG), 0u);
    // Bit 0x100 is added by the installation on top of the factory's button flags.
    EXPECT_TRUE(*s.TryDword(pd::APUI_DWBUTTONFLG) & 0x100);
    EXPECT_EQ(Value(pd::APUI_REGPOSITION), std::vector<std::uint8_t>(12));
    EXPECT_EQ(Value(pd::APGD_MCC4DUTYPARAM), std::vector<std::uint8_t>(4));
    EXPECT_EQ(Value(pd::APGD_RECEIPTCOLMSG), std::vector<std::uint8_t>(8));
    EXPECT_EQ(Value(pd::APGD_HSDATA), std::vector<std::uint8_t>(1));
    EXPECT_EQ(Value(pd::APUI_ENTRYSET), std::vector<std::uint8_t>(13880));
    // The tables are stored as packed records of fixed size, 224 bytes for a paper and 180 for a
    // media entry, so the length of a value gives its record count.
    EXPECT_EQ(Value(pd::APUI_PAPERINFO).size(), factory.Papers().size() * 224);
    EXPECT_EQ(Value(pd::APUI_MEDIADATA).size(), factory.Media().size() * 180);
    EXPECT_EQ(s.TryDword(pd::APUI_MEDIADATACOUNT), factory.Media().size());
    EXPECT_EQ(s.TryDword(pd::APUI_PAPERNUM), factory.Papers().size());

    // The help file's name alone, without a terminator.
    port::DriverInfo driver;
    ASSERT_TRUE(port::GetDriverInfo(printer_, driver));
    ASSERT_FALSE(driver.helpFile.empty());
    EXPECT_EQ(s.Text(pd::APUI_DRVHELPNAME), HelpFileName(driver.helpFile));
    // Two bytes for each UTF-16 character: an 11-character name takes 22 bytes.
    EXPECT_EQ(Value(pd::APUI_DRVHELPNAME).size(), HelpFileName(driver.helpFile).size() * 2);

    // Installed again, the record sees the scaling value.
    ASSERT_EQ(PrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE, 0, 0), kTrue);
    // A scaling value of 0 would not bring the DM_SCALE bit, so this has to hold for the next
    // check to mean anything.
    ASSERT_NE(s.Dword(pd::APUI_BSCALING, 0), 0u);
    // The first installation gave 0x800D0F; the difference is the bit 0x10, DM_SCALE.
    EXPECT_EQ(PrinterDefaultDevMode(printer_)->dmFields, 0x800D1Fu);
}

// Factory data where every id answers a value of its own (0x10000 + id),
// so that a value installed from the wrong id shows.
class NumberedFactory : public FactoryData {
public:
    explicit NumberedFactory(std::uint64_t model) : model_(model) {}
    // Id 2015, for example, answers 65536 + 2015 = 67551, which no other id does.
    std::optional<std::uint32_t> RegData(std::uint32_t id) const override { return 0x10000 + id; }
    std::vector<PaperRecord> Papers() const override { return model_.Papers(); }
    std::vector<MediaRecord> Media() const override { return model_.Media(); }

private:
    ModelFactoryData model_;
};

TEST_F(Installation, EveryValueComesFromItsOwnFactoryId) {
    NumberedFactory factory(model_.get());
    ASSERT_EQ(InstallPrinter(kPrinter, &factory), kTrue) << port::LastError();
    struct Installed {
        const char16_t* name;
        std::uint32_t value;
    };
    // The names are spelled out instead of taken from the pd constants, so a wrong name in a
    // constant shows as well. The block skip flag and the monitor start flag are fixed by the
    // installation and ignore the factory. APUI_PAPERNUM follows id 2026, not the length of
    // Papers().
    const Installed expected[] = {
        {u"APGD_BRASTERSKIPFLAG", 0x10000 + 2000},
        {u"APGD_BBLOCKSKIPFLAG", 1},
        {u"APGD_DWBANDHEIGHT", 0x10000 + 2015},
        {u"APGD_DWMASSDOTCNTBLOCKNUM", 0x10000 + 2016},
        {u"APGD_DWMASSDOTCNTBLOCKUNIT", 0x10000 + 2017},
        {u"APGD_DWPEAKDOTCNTBLOCKNUM", 0x10000 + 2018},
        {u"APGD_DWPEAKDOTCNTBLOCKUNIT", 0x10000 + 2019},
        {u"APGI_BDRIVERCMDFLAG", 0x10000 + 2001},
        {u"APGI_BSTRETCHMODEIGNOREFLAG", 0x10000 + 2011},
        {u"APGD_DWMCC4DEVFLAG", 0x10000 + 2010},
        {u"APUI_PAPERSUPCOUNT", 0x10000 + 2024},
        {u"APUI_PAPERUSERMAX", 0x10000 + 2025},
        {u"APUI_PAPERNUM", 0x10000 + 2026},
        {u"APUI_DWSLEEPTIMER", 0x10000 + 2004},
        {u"APUI_BSCALING", 0x10000 + 2005},
        {u"APUI_DWPRINTLAYOUT", 0x10000 + 2006},
        {u"APUI_AUTOCUTTER", 0x10000 + 2007},
        {u"APUI_BUTILITY", 0x10000 + 2008},
        {u"APUI_BREGPOSITION_BK", 0x10000 + 2009},
        {u"APUI_DWBUTTONFLG", (0x10000 + 2013) | 0x100},
        {u"APUI_BYINKWSRESETFLAG", 0x10000 + 2012},
        {u"APUI_DWCUTSTOPPOS", 0x10000 + 2020},
        {u"APUI_DWCUTPOS", 0x10000 + 2021},
        {u"APUI_DWSTMONSTARTFLAG", 0},
        {u"APUI_ENTRYSETDEFNUM", 0x10000 + 2027},
        {u"APUI_ENTRYSETNUM", 0x10000 + 2028},
        {u"APUI_ENTRYSETMAXNUM", 0x10000 + 2029},
    };
    const PrinterSettings s(printer_);
    // TryDword gives an optional, so a value that was not written differs from every number in the
    // table, 0 included.
    for (const auto& v : expected) EXPECT_EQ(s.TryDword(v.name), v.value) << ToUtf8(v.name);
}

TEST_F(Installation, AModelWithoutMediaRecordsGetsNoMediaValues) {
    AlteredFactory factory(model_.get());
    factory.noMedia = true;
    ASSERT_EQ(InstallPrinter(kPrinter, &factory), kTrue);
    const PrinterSettings s(printer_);
    // Both the table and its count stay absent; a count of 0 is not written in their place.
    EXPECT_FALSE(s.Bytes(pd::APUI_MEDIADATA));
    EXPECT_FALSE(s.TryDword(pd::APUI_MEDIADATACOUNT));
    EXPECT_TRUE(s.TryDword(pd::APUI_ENTRYSETMAXNUM)) << "the rest is written";
}

TEST_F(Installation, AFailingCheckedValueStopsButKeepsWhatWasWritten) {
    AlteredFactory factory(model_.get());
    // The sleep timer lies in the middle of the writing order, which leaves values on both sides
    // of it to look at.
    factory.missingId = difm::kIdSleepTimer;
    // Nothing is rolled back on failure: the values before the sleep timer remain, and those after
    // it, down to the help file name, are missing.
    EXPECT_EQ(InstallPrinter(kPrinter, &factory), kFalse);
    const PrinterSettings s(printer_);
    EXPECT_TRUE(s.TryDword(pd::APGI_BSTRETCHMODEIGNOREFLAG)); // written before it
    EXPECT_FALSE(s.TryDword(pd::APUI_BSCALING));              // after it
    EXPECT_FALSE(s.Bytes(pd::APUI_DRVHELPNAME));

    // The unchecked counts do not stop it.
    factory.missingId = difm::kIdPaperUserMax;
    // The same printer is installed again over the partial store of the first attempt. The result
    // is kTrue although APUI_PAPERUSERMAX stays absent, so success does not prove that every value
    // was written.
    EXPECT_EQ(InstallPrinter(kPrinter, &factory), kTrue);
    EXPECT_FALSE(s.TryDword(pd::APUI_PAPERUSERMAX));
    EXPECT_TRUE(s.TryDword(pd::APUI_ENTRYSETMAXNUM));
}

TEST_F(Installation, UnknownPrinterFails) {
    EXPECT_EQ(PrinterEvent(u"No such printer", PRINTER_EVENT_INITIALIZE, 0, 0), kFalse);
    EXPECT_EQ(PrinterEvent(nullptr, PRINTER_EVENT_INITIALIZE, 0, 0), kFalse);
}

TEST_F(Installation, OtherEventsSucceedWithoutWork) {
    // The list leaves out 1 and 3, the add-connection and initialize events, which do have work to
    // do.
    for (int event : {0, 2, 4, 5, 99}) EXPECT_EQ(PrinterEvent(kPrinter, event, 0, 0), kTrue) << event;
    EXPECT_FALSE(PrinterSettings(printer_).TryDword(pd::APUI_PAPERNUM));
}

// The only test of the connection event: its memory is the process's.
TEST_F(Installation, ConnectionReadsThePrinterOncePerProcess) {
    // The failed attempt comes first to show that it does not use up the one successful read;
    // after that read the same call returns kFalse.
    EXPECT_EQ(PrinterEvent(u"No such printer", PRINTER_EVENT_ADD_CONNECTION, 0, 0), kFalse);
    EXPECT_EQ(PrinterEvent(kPrinter, PRINTER_EVENT_ADD_CONNECTION, 0, 0), kTrue);
    EXPECT_EQ(PrinterEvent(kPrinter, PRINTER_EVENT_ADD_CONNECTION, 0, 0), kFalse);
}

TEST(HelpFile, NameAfterTheLastSeparator) {
    // Both the backslash and the slash count as separators, and a name without either is returned
    // whole.
    EXPECT_EQ(HelpFileName(u"C:\\drivers\\x64\\ZRT45SH.chm"), u"ZRT45SH.chm");
    EXPECT_EQ(HelpFileName(u"/opt/ktr/ZRT45SH.chm"), u"ZRT45SH.chm");
    EXPECT_EQ(HelpFileName(u"ZRT45SH.chm"), u"ZRT45SH.chm");
}

} // namespace
} // namespace ktr
