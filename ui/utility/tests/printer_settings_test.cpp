// The printer setting values (sleep timer, cut positions, special settings):
// their stored forms and texts, and the round trip through printer data,
// the setting job and the simulated printer.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/run_ktr.h"
#include "ui/core/printer_settings.h"
#include "ui/utility/printer_setting_jobs.h"
#include "ui/utility/status_library.h"
#include "ui/utility/tests/utility_fixture.h"

namespace ktr::test {
namespace {

// Checks that printer setting values survive the way from a choice to the printer and back. The
// first tests call the conversion functions alone, with no store or printer. The later ones send
// through the job functions and look at both ends: the printer data that was stored and the value
// ReadSettingItem fetches back. The last two drive the ktr command on the fixture's store folder
// and judge it by exit code and output. OpenSheet changes what ctx() and Admin() refer to, so it
// comes before them when another printer is needed.
std::array<std::uint8_t, 4> Bytes(std::uint32_t value) {
    std::array<std::uint8_t, 4> b{};
    std::memcpy(b.data(), &value, 4);
    return b;
}

TEST(PrinterSettingValues, SleepTimerWordPutsTheSecondTimeByteSwappedAbove) {
    using B = std::array<std::uint8_t, 4>;
    // The first time fills the low two bytes, low byte first, and the second the upper two, high
    // byte first: 240 is 0x00F0 and gives 00 F0, 720 is 0x02D0 and gives 02 D0. The arrays show
    // the word as it lies in little-endian memory.
    EXPECT_EQ(Bytes(SleepTimerValue(4, 240)), (B{0x04, 0x00, 0x00, 0xF0}));
    EXPECT_EQ(Bytes(SleepTimerValue(10, 720)), (B{0x0A, 0x00, 0x02, 0xD0}));
    EXPECT_EQ(Bytes(SleepTimerValue(10, 0)), (B{0x0A, 0x00, 0x00, 0x00}));
}

TEST(PrinterSettingValues, CutOffsetsShowInMillimetresOrInches) {
    struct Case {
        std::int32_t position;
        const char16_t* millimetres;
        const char16_t* inches;
    };
    // Position 20 is the zero point and each step is half a millimetre: 21 gives (21 - 20) * 0.5 =
    // 0.5 mm, and 0.5 / 25.4 = 0.0197 shows as 0.02 inches.
    for (const Case& c : {Case{21, u"0.5", u"0.02"}, Case{0, u"-10.0", u"-0.39"}, Case{40, u"10.0", u"0.39"},
                          Case{20, u"0.0", u"0.00"}, Case{22, u"1.0", u"0.04"}, Case{19, u"-0.5", u"-0.02"}}) {
        EXPECT_EQ(OffsetText(CutOffset(c.position), false), c.millimetres) << c.position;
        EXPECT_EQ(OffsetText(CutOffset(c.position), true), c.inches) << c.position;
    }
}

TEST(PrinterSettingValues, KosureLevelsAndDensityGoToTheirBitsAndTheRestIsKept) {
    std::uint8_t first = 0x41, second = 0xF0; // bits the dialog does not own
    SpecialChoice c;
    c.kosure = 2; // radio 9020
    c.density = true;
    c.mute = true;
    // Both bytes are changed in place, so bits already in them must come through: 0xF0 gains only
    // its low two bits and becomes 0xF3. Mute is stored inverted, as a cleared bit.
    EncodeSpecial(c, first, second);
    EXPECT_EQ(first, 0x41);  // bit 3 clear, bit 2 clear (mute on)
    EXPECT_EQ(second, 0xF3); // bits 0 and 1 set
    const SpecialChoice back = DecodeSpecial(first, second);
    EXPECT_EQ(back.kosure, 2);
    EXPECT_TRUE(back.density);
    EXPECT_TRUE(back.mute);
}

class PrinterSettingJobsTest : public UtilityFixture {};

TEST_F(PrinterSettingJobsTest, SleepTimerIsStoredSentAndReadBack) {
    ASSERT_EQ(SendSleepTimer(nullptr, ctx(), 10, 720), Outcome::Done);
    EXPECT_EQ(Admin().Bytes(pd::APUI_DWSLEEPTIMER), (std::vector<std::uint8_t>{0x0A, 0x00, 0x02, 0xD0}));
    // Item 16 fills two 32-bit values, so the buffer needs room for both.
    std::array<std::uint32_t, 2> times{};
    ASSERT_TRUE(ReadSettingItem(ctx(), 16, times.data()));
    EXPECT_EQ(times, (std::array<std::uint32_t, 2>{10, 720}));
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(4016)});
}

TEST_F(PrinterSettingJobsTest, CutPositionsAreStoredAsPositionsAndReachThePrinter) {
    ASSERT_EQ(SendCutPositions(nullptr, ctx(), 22, 18), Outcome::Done);
    const PrinterSettings settings = Admin();
    // The raw positions are stored, not the offsets: 22 stands for +1.0 mm and 18 for -1.0 mm.
    EXPECT_EQ(settings.TryDword(pd::APUI_DWCUTSTOPPOS), 22u);
    EXPECT_EQ(settings.TryDword(pd::APUI_DWCUTPOS), 18u);
    std::uint32_t stop = 0, cut = 0;
    ASSERT_TRUE(ReadSettingItem(ctx(), 25, &stop));
    ASSERT_TRUE(ReadSettingItem(ctx(), 26, &cut));
    EXPECT_EQ(stop, 22u);
    EXPECT_EQ(cut, 18u);
}

TEST_F(PrinterSettingJobsTest, SpecialSettingsStartStoreAndSet) {
    const auto start = StartSpecialSettings(nullptr, ctx());
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->startSent);
    const PrinterSettings settings = Admin();
    ASSERT_TRUE(settings.Bytes(pd::APUI_SPECIALSET_03));
    SpecialChoice choice = start->choice;
    choice.kosure = 2;
    choice.density = true;
    ASSERT_EQ(SendSpecialSettings(nullptr, ctx(), choice, start->tearOff), Outcome::Done);
    const auto first = settings.Bytes(pd::APUI_SPECIALSET), second = settings.Bytes(pd::APUI_SPECIALSET_02);
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)[0] & 0x08, 0);
    EXPECT_EQ((*second)[0] & 0x03, 0x03);
    std::uint8_t read = 0;
    // The byte read back from the printer must carry the same two bits as the one stored under
    // APUI_SPECIALSET_02.
    ASSERT_TRUE(ReadSettingItem(ctx(), 43, &read));
    EXPECT_EQ(read & 0x03, 0x03);
}

TEST_F(PrinterSettingJobsTest, SpecialSettingsUnreadableAtStartSendNothingLater) {
    // A file port: nothing can be read, and Set does not wait.
    ASSERT_TRUE(AddInstalled(u"File", (store_.folder() / "file.prn").u16string()));
    ASSERT_TRUE(OpenSheet(u"File"));
    const PrinterSettings settings = Admin();
    // A value is planted so that the failed start can be seen to delete it; without it, finding
    // none afterwards would prove nothing.
    ASSERT_TRUE(settings.WriteBinary(pd::APUI_SPECIALSET, std::vector<std::uint8_t>{1}));
    EXPECT_FALSE(StartSpecialSettings(nullptr, ctx()));
    EXPECT_FALSE(settings.Bytes(pd::APUI_SPECIALSET));
    EXPECT_EQ(SendSpecialSettings(nullptr, ctx(), {}, true), Outcome::Failed);
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(4017)});
    EXPECT_FALSE(settings.Bytes(pd::APUI_SPECIALSET));
    EXPECT_FALSE(settings.Bytes(pd::APUI_SPECIALTEAROFF));
    EXPECT_TRUE(port::EnumJobs(ctx().printer)->empty());
}

TEST_F(PrinterSettingJobsTest, KtrPrinterSetChecksEveryValueFirstThenSendsAndGetReadsBack) {
    const auto before = Admin().TryDword(pd::APUI_DWSLEEPTIMER);
    // The sleep timer is valid and comes first, while 41 is refused as a cut position. If values
    // were applied one by one, the timer would already be changed when the error is found.
    auto run =
        RunKtr(store_.folder(), {"printer", "set", "Label", "sleep-timer=10,720", "cut-position=22,41", "--yes"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(Admin().TryDword(pd::APUI_DWSLEEPTIMER), before);
    EXPECT_TRUE(port::EnumJobs(ctx().printer)->empty());
    run = RunKtr(store_.folder(), {"printer", "set", "Label", "sleep-timer=10,off", "cut-position=22,18",
                                   "special=kosure:2,fan-fold", "--yes"});
    ASSERT_EQ(run.code, 0) << run.err;
    run = RunKtr(store_.folder(), {"printer", "get", "Label"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("sleep-timer=10,off\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("cut-position=22,18 (offsets 1.0 and -1.0 mm"), std::string::npos) << run.out;
    // The words come back in a fixed order, not in the order they were set above.
    EXPECT_NE(run.out.find("special=fan-fold,kosure:2\n"), std::string::npos) << run.out;
}

// What the printer did not send is never shown as a setting: a printer
// whose memory answers with 0xFF filler shows nothing as read, and ktr
// printer get fails when nothing could be read at all (a file port).
TEST_F(PrinterSettingJobsTest, KtrPrinterGetShowsNoFillerAndFailsWhenNothingWasRead) {
    const auto state = store_.folder() / "blank-state";
    std::filesystem::create_directories(state);
    // The stream is a temporary, closed at the end of this statement, so the state file is
    // complete before the server is created. 4294967295 is 0xFFFFFFFF and 255 is 0xFF.
    std::ofstream(state / "printer-state.txt") << "sleep 4294967295\nspecial 255 255 255\ncut-stop 255\n"
                                                  "cut-position 255\ncut-flags 4294967295\ntear-off 4294967295\n";
    printer::SimulatorOptions options;
    // Port 0 lets the system pick a free port, so the address is asked for only after Start.
    options.listen = "127.0.0.1:0";
    options.stateFolder = state;
    options.outputFolder = store_.folder() / "blank-pages";
    printer::SimulatorServer blank(options);
    std::string error;
    ASSERT_TRUE(blank.Start(error)) << error;
    ASSERT_TRUE(AddInstalled(u"Blank", FromUtf8("socket://" + blank.address())));
    ASSERT_TRUE(AddInstalled(u"File", (store_.folder() / "file.prn").u16string()));
    for (const char* name : {"Blank", "File"}) {
        SCOPED_TRACE(name);
        const auto run = RunKtr(store_.folder(), {"printer", "get", name});
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_EQ(run.out, "sleep-timer=unreadable\ncut-position=unreadable\nspecial=unreadable\n");
        EXPECT_NE(run.err.find("nothing could be read from the printer"), std::string::npos) << run.err;
    }
    blank.Stop();
}

} // namespace
} // namespace ktr::test
