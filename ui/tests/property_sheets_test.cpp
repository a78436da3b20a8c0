// The document and printer sheets: which pages they add, in which order,
// what a set-result hands back, and how a start fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "rd/resource_ids.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/screen_dpi.h"
#include "ui/tests/sheet_fixture.h"

namespace ktr::test {
namespace {

class PropertySheets : public SheetFixture {};

// The pages are chosen while the sheet starts, so both values have to be written before the start.
// With both at 0 the four fixed pages remain, in this order.
TEST_F(PropertySheets, FourPagesWhenLayoutAndUtilityAreOff) {
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWPRINTLAYOUT, 0));
    ASSERT_TRUE(settings().WriteDword(pd::APUI_BUTILITY, 0));
    ASSERT_EQ(StartDocumentSheet(), 1);
    EXPECT_EQ(PageTemplates(), (std::vector<std::uint32_t>{107, 109, 391, 392}));
    const char16_t* titles[] = {u"Paper", u"Color", u"Cut", u"Stored Form"};
    const std::uint32_t icons[] = {151, 152, 457, 455};
    for (std::size_t i = 0; i < added_.size(); ++i) {
        EXPECT_EQ(added_[i].page.title, titles[i]);
        EXPECT_EQ(added_[i].page.iconId, icons[i]);
        EXPECT_NE(added_[i].page.iconLibrary, nullptr);
        // The fourth page's flags differ from the others' by one bit, 0x400.
        EXPECT_EQ(added_[i].page.flags, i == 3 ? 0x442Au : 0x402Au) << "page " << i + 1;
    }
}

// The two values are read differently: 1 and 3 both show the layout page, while the utility page
// needs exactly 1 and stays away for 2. When both are shown, the utility page comes last.
TEST_F(PropertySheets, LayoutAndUtilityPagesFollowTheirValues) {
    struct Case {
        std::uint32_t layout, utility;
        std::vector<std::uint32_t> pages;
    } cases[] = {
        {1, 0, {107, 109, 391, 392, 332}},
        {0, 2, {107, 109, 391, 392}}, // only the value 1 shows the utility page
        {3, 1, {107, 109, 391, 392, 332, 5101}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(settings().WriteDword(pd::APUI_DWPRINTLAYOUT, c.layout));
        ASSERT_TRUE(settings().WriteDword(pd::APUI_BUTILITY, c.utility));
        // The host callback appends to this list and a start does not empty it, so the pages of
        // the previous case would be counted again.
        added_.clear();
        ASSERT_EQ(StartDocumentSheet(), 1);
        EXPECT_EQ(PageTemplates(), c.pages) << c.layout << " " << c.utility;
        if (c.utility == 1) {
            EXPECT_EQ(added_.back().page.title, u"Utility");
            EXPECT_EQ(added_.back().page.iconSize, (port::Size{16, 16}));
        }
        // The sheet is ended before the next case starts one, and the context must be gone by
        // then.
        EXPECT_EQ(DestroySheet(), 1);
        EXPECT_EQ(CurrentSheet(), nullptr);
    }
}

TEST_F(PropertySheets, SetResultOnlyForTheSheetsOwnPages) {
    ASSERT_EQ(StartDocumentSheet(), 1);
    // A mark in the working settings, which shows below whether they were copied out.
    CurrentSheet()->working.cutInterval = 7;
    info_.Result = 0;
    out_ = {};
    // The host hands out handles from 0x1000 in steps of 0x10, so 0x9999 can belong to no page.
    // The call is still answered with 1, but neither the result nor the output settings may
    // change.
    EXPECT_EQ(SetResult(reinterpret_cast<void*>(0x9999), 1), 1);
    EXPECT_EQ(info_.Result, 0u);
    EXPECT_EQ(out_.cutInterval, 0u) << "another sheet's page changes nothing";

    // With one of the sheet's own pages the result reaches the info block and the working settings
    // reach the caller's output buffer.
    EXPECT_EQ(SetResult(added_[2].handle, 1), 1);
    EXPECT_EQ(info_.Result, 1u);
    EXPECT_EQ(out_.cutInterval, 7u);
    EXPECT_TRUE(IsDriverDevMode(out_));
}

TEST_F(PropertySheets, WorkingDevModeFromTheCallerWhenItValidates) {
    DevMode caller = Default();
    caller.cutInterval = 5;
    ASSERT_EQ(StartDocumentSheet(&caller, DM_OUT_BUFFER | kModeReadOnly), 1);
    EXPECT_TRUE(CurrentSheet()->fromCaller);
    EXPECT_EQ(CurrentSheet()->working.cutInterval, 5u);
    EXPECT_TRUE(CurrentSheet()->readOnly);
    EXPECT_FALSE(CurrentSheet()->helpPath.empty());
    ASSERT_EQ(DestroySheet(), 1);

    // A zeroed block does not validate as the driver's own. The start succeeds all the same, with
    // valid driver settings in place of the caller's.
    DevMode foreign{};
    ASSERT_EQ(StartDocumentSheet(&foreign), 1);
    EXPECT_FALSE(CurrentSheet()->fromCaller);
    EXPECT_TRUE(IsDriverDevMode(CurrentSheet()->working));
    EXPECT_FALSE(CurrentSheet()->readOnly);
}

TEST_F(PropertySheets, StartFailures) {
    // No printer: -1, and the context stays until the destroy reason.
    header_ = {};
    header_.pszPrinterName = u"No such printer";
    info_ = {};
    info_.Reason = PROPSHEETUI_REASON_INIT;
    info_.lParamInit = reinterpret_cast<std::intptr_t>(&header_);
    // Called directly, because StartDocumentSheet fills in the fixture's printer and its handle. A
    // failed start still has to be followed by a destroy, which frees the context.
    EXPECT_EQ(DocumentPropertySheets(info_, 0, DocumentSheetPages()), -1);
    EXPECT_NE(CurrentSheet(), nullptr);
    EXPECT_EQ(DestroySheet(), 1);
    EXPECT_EQ(CurrentSheet(), nullptr);

    // The pages' libraries missing from the driver folder: 0.
    const auto empty = store_.folder() / "empty-driver";
    std::filesystem::create_directories(empty);
    setenv("KTR_DRIVER_DIR", empty.c_str(), 1);
    EXPECT_EQ(StartDocumentSheet(), 0);
    // The failure comes before any page has been handed to the host.
    EXPECT_TRUE(added_.empty());
    EXPECT_EQ(DestroySheet(), 1);

    // The printer sheet needs the status library, which that folder lacks
    // too; a null info or header is -1.
    DEVICEPROPERTYHEADER device{};
    device.cbSize = sizeof device;
    device.pszPrinterName = kPrinter;
    PROPSHEETUI_INFO deviceInfo{};
    deviceInfo.Reason = PROPSHEETUI_REASON_INIT;
    deviceInfo.lParamInit = reinterpret_cast<std::intptr_t>(&device);
    EXPECT_EQ(DevicePropertySheets(&deviceInfo, 0, PrinterSheetPages()), 0);
    deviceInfo.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(DevicePropertySheets(&deviceInfo, 0, PrinterSheetPages()), 1);
    // The environment belongs to the whole process, so the variable is removed before it can reach
    // other tests.
    unsetenv("KTR_DRIVER_DIR");
    EXPECT_EQ(DevicePropertySheets(nullptr, 0, PrinterSheetPages()), -1);
    // The reason is still destroy here, so a null header gives -1 for that reason as well, where
    // the call before with a header gave 1.
    deviceInfo.lParamInit = 0;
    EXPECT_EQ(DevicePropertySheets(&deviceInfo, 0, PrinterSheetPages()), -1);
}

TEST_F(PropertySheets, ScreenResolutionIsTakenAtEveryCall) {
    headless::SetScreenResolution(port::Resolution{120, 144});
    EXPECT_EQ(StartDocumentSheet(), 1);
    EXPECT_EQ(CurrentScreenDpi().x, 120);
    EXPECT_EQ(CurrentScreenDpi().y, 144);
    // With no resolution to be had, the value falls back to 96. The destroy call is what picks
    // this up, so the resolution is not kept from the start.
    headless::SetScreenResolution(std::nullopt);
    EXPECT_EQ(DestroySheet(), 1);
    EXPECT_EQ(CurrentScreenDpi().x, 96);
    EXPECT_EQ(CurrentScreenDpi().y, 96);
}

} // namespace
} // namespace ktr::test
