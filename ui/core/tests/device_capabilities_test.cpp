/*
 * Asks DeviceCapabilities for one index at a time and checks both the number it returns and what
 * it writes to the caller's buffer. Expected values are either fixed numbers, answers taken
 * straight from the model through a ModelHandle, or values a test has just written to the
 * printer's settings. The settings and the paper table are therefore changed before the question
 * is asked, and the answer has to follow them.
 */
#include "ui/core/device_capabilities.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/core/tests/core_fixture.h"

namespace ktr {
namespace {

using test::CoreFixture;
using test::kPrinter;

class Capabilities : public CoreFixture {
protected:
    // With output left null only the returned number matters. Tests that need another printer
    // name, or no handle, call DeviceCapabilities directly.
    std::uint32_t Ask(std::uint16_t index, void* output = nullptr) {
        return DeviceCapabilities(printer_, kPrinter, index, output, nullptr);
    }
};

TEST_F(Capabilities, ConstantsAndModelAnswers) {
    ModelHandle model;
    const std::uint64_t h = model.get();
    struct Case {
        std::uint16_t index;
        std::uint32_t expected;
    };
    // Rows that depend on the model call it with the same null output that Ask passes, so they
    // follow the model data. DC_SIZE and DC_EXTRA add up to 220 + 1164 = 1384, the whole record.
    // The last four indexes must fail, which differs from the valid answer 0 of DC_PERSONALITY.
    const Case cases[] = {
        {DC_FIELDS, 0x800D1F}, // the installed printer offers scaling
        {DC_BINS, 1},
        {DC_DUPLEX, static_cast<std::uint32_t>(DifmGetDuplexInf(h))},
        {DC_SIZE, 220},
        {DC_EXTRA, 1164},
        {DC_VERSION, 0x401},
        {DC_DRIVER, 0x500},
        {DC_BINNAMES, static_cast<std::uint32_t>(DifmGetBinNamesInf(h, nullptr))},
        {DC_ENUMRESOLUTIONS, static_cast<std::uint32_t>(DifmGetEnumResolutionsInf(h, nullptr))},
        {DC_MINEXTENT, static_cast<std::uint32_t>(DifmGetDeviceCapsMinExtentInf(h, nullptr))},
        {DC_MAXEXTENT, static_cast<std::uint32_t>(DifmGetDeviceCapsMaxExtentInf(h, nullptr))},
        {DC_FILEDEPENDENCIES, 0},
        {DC_TRUETYPE, static_cast<std::uint32_t>(DifmGetTrueTypeInf(h))},
        {DC_ORIENTATION, static_cast<std::uint32_t>(DifmGetOrientationInf(h))},
        {DC_COPIES, static_cast<std::uint32_t>(DifmGetCopiesInf(h))},
        {DC_COLLATE, static_cast<std::uint32_t>(DifmGetCollateInf(h))},
        {DC_PERSONALITY, 0},
        {DC_PRINTRATE, static_cast<std::uint32_t>(DifmGetPrintRateInf(h))},
        {DC_PRINTRATEUNIT, static_cast<std::uint32_t>(DifmGetPrintRateUnitInf(h))},
        {DC_PRINTERMEM, static_cast<std::uint32_t>(DifmGetPrinterMemInf(h))},
        {DC_STAPLE, static_cast<std::uint32_t>(DifmGetStapleInf(h))},
        {DC_PRINTRATEPPM, static_cast<std::uint32_t>(DifmGetPrintRatePPMInf(h))},
        {DC_COLORDEVICE, static_cast<std::uint32_t>(DifmGetColorDeviceInf(h))},
        {DC_NUP, static_cast<std::uint32_t>(DifmGetNupInf(h, nullptr))},
        {19, kCapabilityFailed},
        {20, kCapabilityFailed},
        {0, kCapabilityFailed},
        {34, kCapabilityFailed},
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(c.index), c.expected) << "index " << c.index;
}

TEST_F(Capabilities, SettingsSwitchScalingAndPagesPerSheet) {
    // Switching scaling off clears one bit of the field mask: 0x800D1F becomes 0x800D0F, a
    // difference of 0x10.
    ASSERT_TRUE(settings().WriteDword(pd::APUI_BSCALING, 0));
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWPRINTLAYOUT, 0));
    EXPECT_EQ(Ask(DC_FIELDS), 0x800D0Fu);
    EXPECT_EQ(Ask(DC_NUP), 0u);
}

TEST_F(Capabilities, BinsWriteTheOneBin) {
    // Starts at 0 so that the 7 below can only come from the call.
    std::uint16_t bin = 0;
    EXPECT_EQ(Ask(DC_BINS, &bin), 1u);
    EXPECT_EQ(bin, 7);
}

TEST_F(Capabilities, PaperListsComeFromThePrinterTable) {
    std::vector<PaperRecord> papers = {MakePaper(400, 2, 800, 1200), MakePaper(70000, 8, 1000, 500)};
    papers[1].leftLiner = 20;
    papers[1].rightLiner = 30;
    papers[1].labelGap = 30;
    WritePapers(papers);

    // The count must be confirmed as 2 before the fixed arrays below are passed, since the call is
    // not told how large they are.
    ASSERT_EQ(Ask(DC_PAPERS), 2u);
    std::uint16_t numbers[2] = {};
    ASSERT_EQ(Ask(DC_PAPERS, numbers), 2u);
    EXPECT_EQ(numbers[0], 400);
    // Paper numbers are reported in 16 bits, so 70000 arrives as 70000 - 65536 = 4464.
    EXPECT_EQ(numbers[1], static_cast<std::uint16_t>(70000));

    // The second entry comes out as 1000 + 20 + 30 = 1050 wide and 500 + 30 = 530 long.
    std::int32_t sizes[2][2] = {};
    ASSERT_EQ(Ask(DC_PAPERSIZE, sizes), 2u);
    EXPECT_EQ(sizes[0][0], 800);
    EXPECT_EQ(sizes[0][1], 1200);
    EXPECT_EQ(sizes[1][0], 1050); // liners and gap count for a label on a liner
    EXPECT_EQ(sizes[1][1], 530);

    // Names lie 64 characters apart; with any other spacing the second one would not start at
    // names[1].
    char16_t names[2][64] = {};
    ASSERT_EQ(Ask(DC_PAPERNAMES, names), 2u);
    EXPECT_EQ(std::u16string_view(names[1]), u"Paper 70000");
}

TEST_F(Capabilities, PaperListsAnswerZeroWithoutATable) {
    ASSERT_TRUE(settings().Delete(pd::APUI_PAPERNUM));
    for (std::uint16_t index : {DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES}) EXPECT_EQ(Ask(index), 0u) << index;
}

TEST_F(Capabilities, MediaReadyNamesThePrintersForm) {
    char16_t name[64];
    // The filler makes a missing terminator visible, and the check of the last character shows
    // that the rest of the 64 is cleared too.
    std::fill(std::begin(name), std::end(name), u'x');
    ASSERT_EQ(Ask(DC_MEDIAREADY, name), 1u);
    EXPECT_EQ(std::u16string_view(name), FieldText(Default().dmFormName));
    EXPECT_EQ(name[63], u'\0');

    // A valid handle does not rescue an unknown name: this index looks the printer up by name.
    EXPECT_EQ(DeviceCapabilities(printer_, u"No such printer", DC_MEDIAREADY, nullptr, nullptr), kCapabilityFailed);
    // A printer that was only added, not installed, exists but has no form to report, so the call
    // fails instead of returning 0.
    port::NewPrinter bare;
    bare.name = u"Bare";
    bare.portName = (store_.folder() / "bare.prn").u16string();
    ASSERT_TRUE(port::AddPrinter(bare));
    EXPECT_EQ(DeviceCapabilities(printer_, u"Bare", DC_MEDIAREADY, nullptr, nullptr), kCapabilityFailed);
}

TEST_F(Capabilities, PrinterOpenedByNameWithoutAHandle) {
    EXPECT_EQ(DeviceCapabilities(nullptr, kPrinter, DC_PAPERS, nullptr, nullptr), Papers().size());
}

} // namespace
} // namespace ktr
