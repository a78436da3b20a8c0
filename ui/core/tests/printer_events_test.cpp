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
        if (id == missingId) return std::nullopt;
        return model_.RegData(id);
    }
    std::vector<PaperRecord> Papers() const override { return model_.Papers(); }
    std::vector<MediaRecord> Media() const override { return noMedia ? std::vector<MediaRecord>{} : model_.Media(); }

private:
    ModelFactoryData model_;
};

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
        return PrinterSettings(printer_).Bytes(name).value_or(std::vector<std::uint8_t>{0xFF, 0xFF});
    }

    test::TempStore store_;
    port::PrinterHandle printer_ = nullptr;
    ModelHandle model_;
};

TEST_F(Installation, WritesTheDefaultDeviceModeAndTheWholeStore) {
    ASSERT_EQ(PrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE, 0, 0), kTrue) << port::LastError();

    const auto stored = PrinterDefaultDevMode(printer_);
    ASSERT_TRUE(stored);
    DevMode expected{};
    ASSERT_TRUE(BuildDefaultDevMode(model_.get(), nullptr, expected));
    expected.paperCount = stored->paperCount; // counted before the table existed
    EXPECT_EQ(std::memcmp(&*stored, &expected, sizeof expected), 0);

    const PrinterSettings s(printer_);
    const ModelFactoryData factory(model_.get());
    for (const auto& v : InstalledValues()) {
        SCOPED_TRACE(ToUtf8(v.name));
        switch (v.source) {
        case InstalledSource::FactoryId: EXPECT_EQ(s.TryDword(v.name), *factory.RegData(v.id) | v.addBits); break;
        case InstalledSource::Dword: EXPECT_EQ(s.TryDword(v.name), v.fixed); break;
        case InstalledSource::ZeroBytes: EXPECT_EQ(Value(v.name), std::vector<std::uint8_t>(v.fixed)); break;
        case InstalledSource::PaperRecords: EXPECT_EQ(Value(v.name).size(), factory.Papers().size() * 224); break;
        case InstalledSource::MediaRecords: EXPECT_EQ(Value(v.name).size(), factory.Media().size() * 180); break;
        }
    }
    EXPECT_EQ(s.TryDword(pd::APUI_DWSTMONSTARTFLAG), 0u);
    EXPECT_TRUE(*s.TryDword(pd::APUI_DWBUTTONFLG) & 0x100);
    EXPECT_EQ(Value(pd::APUI_REGPOSITION), std::vector<std::uint8_t>(12));
    EXPECT_EQ(Value(pd::APGD_MCC4DUTYPARAM), std::vector<std::uint8_t>(4));
    EXPECT_EQ(Value(pd::APGD_RECEIPTCOLMSG), std::vector<std::uint8_t>(8));
    EXPECT_EQ(Value(pd::APGD_HSDATA), std::vector<std::uint8_t>(1));
    EXPECT_EQ(Value(pd::APUI_ENTRYSET), std::vector<std::uint8_t>(13880));
    EXPECT_EQ(s.TryDword(pd::APUI_MEDIADATACOUNT), factory.Media().size());
    EXPECT_EQ(s.TryDword(pd::APUI_PAPERNUM), factory.Papers().size());

    // The help file's name alone, without a terminator.
    port::DriverInfo driver;
    ASSERT_TRUE(port::GetDriverInfo(printer_, driver));
    ASSERT_FALSE(driver.helpFile.empty());
    EXPECT_EQ(s.Text(pd::APUI_DRVHELPNAME), HelpFileName(driver.helpFile));
    EXPECT_EQ(Value(pd::APUI_DRVHELPNAME).size(), HelpFileName(driver.helpFile).size() * 2);
}

TEST_F(Installation, AModelWithoutMediaRecordsGetsNoMediaValues) {
    AlteredFactory factory(model_.get());
    factory.noMedia = true;
    ASSERT_EQ(InstallPrinter(kPrinter, &factory), kTrue);
    const PrinterSettings s(printer_);
    EXPECT_FALSE(s.Bytes(pd::APUI_MEDIADATA));
    EXPECT_FALSE(s.TryDword(pd::APUI_MEDIADATACOUNT));
    EXPECT_TRUE(s.TryDword(pd::APUI_ENTRYSETMAXNUM)) << "the rest is written";
}

TEST_F(Installation, AFailingCheckedValueStopsButKeepsWhatWasWritten) {
    AlteredFactory factory(model_.get());
    factory.missingId = difm::kIdSleepTimer;
    EXPECT_EQ(InstallPrinter(kPrinter, &factory), kFalse);
    const PrinterSettings s(printer_);
    EXPECT_TRUE(s.TryDword(pd::APGI_BSTRETCHMODEIGNOREFLAG)); // written before it
    EXPECT_FALSE(s.TryDword(pd::APUI_BSCALING));              // after it
    EXPECT_FALSE(s.Bytes(pd::APUI_DRVHELPNAME));

    // The unchecked counts do not stop it.
    factory.missingId = difm::kIdPaperUserMax;
    EXPECT_EQ(InstallPrinter(kPrinter, &factory), kTrue);
    EXPECT_FALSE(s.TryDword(pd::APUI_PAPERUSERMAX));
    EXPECT_TRUE(s.TryDword(pd::APUI_ENTRYSETMAXNUM));
}

TEST_F(Installation, UnknownPrinterFails) {
    EXPECT_EQ(PrinterEvent(u"No such printer", PRINTER_EVENT_INITIALIZE, 0, 0), kFalse);
    EXPECT_EQ(PrinterEvent(nullptr, PRINTER_EVENT_INITIALIZE, 0, 0), kFalse);
}

TEST_F(Installation, OtherEventsSucceedWithoutWork) {
    for (int event : {0, 2, 4, 5, 99}) EXPECT_EQ(PrinterEvent(kPrinter, event, 0, 0), kTrue) << event;
    EXPECT_FALSE(PrinterSettings(printer_).TryDword(pd::APUI_PAPERNUM));
}

// The only test of the connection event: its memory is the process's.
TEST_F(Installation, ConnectionReadsThePrinterOncePerProcess) {
    EXPECT_EQ(PrinterEvent(u"No such printer", PRINTER_EVENT_ADD_CONNECTION, 0, 0), kFalse);
    EXPECT_EQ(PrinterEvent(kPrinter, PRINTER_EVENT_ADD_CONNECTION, 0, 0), kTrue);
    EXPECT_EQ(PrinterEvent(kPrinter, PRINTER_EVENT_ADD_CONNECTION, 0, 0), kFalse);
}

TEST(HelpFile, NameAfterTheLastSeparator) {
    EXPECT_EQ(HelpFileName(u"C:\\drivers\\x64\\ZRT45SH.chm"), u"ZRT45SH.chm");
    EXPECT_EQ(HelpFileName(u"/opt/ktr/ZRT45SH.chm"), u"ZRT45SH.chm");
    EXPECT_EQ(HelpFileName(u"ZRT45SH.chm"), u"ZRT45SH.chm");
}

} // namespace
} // namespace ktr
