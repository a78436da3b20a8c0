// The services the pages share: texts, messages, the permission and
// monitor checks, help, tooltips and the numeric edit fields.
#include <gtest/gtest.h>

#include "platform/edit_filter.h"
#include "platform/message_box.h"
#include "platform/port_list.h"
#include "platform/posix/headless/headless_dialog.h"
#include "ui/core/numeric_edit.h"
#include "ui/core/page_services.h"
#include "ui/tests/sheet_fixture.h"

namespace ktr::test {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own. Tests further down
// that need neither a sheet nor the settings store use plain TEST instead.
class PageServices : public SheetFixture {};

TEST_F(PageServices, MessagesTakeTextCaptionAndStyleFromTheModel) {
    ASSERT_EQ(StartDocumentSheet(), 1);
    // Cancel is scripted so that the result below shows the user's own choice being passed back.
    headless::ScriptMessageBoxAnswers({port::kChoseCancel});
    EXPECT_EQ(ShowDriverMessage(nullptr, 4109), port::kChoseCancel);
    auto shown = headless::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, u"Auto Cutter");
    EXPECT_EQ(shown[0].style, 0x40u);
    EXPECT_NE(shown[0].text.find(u"38.1 mm"), std::u16string::npos);

    // A printer that cannot be administered: message 4075 when asked.
    EXPECT_TRUE(CanAdministerPrinter(nullptr, kPrinter, true));
    EXPECT_FALSE(CanAdministerPrinter(nullptr, u"No such printer", false));
    EXPECT_TRUE(headless::TakeShownMessages().empty());
    // The answer is the same as without the message; the last argument decides only whether the
    // user is told.
    EXPECT_FALSE(CanAdministerPrinter(nullptr, u"No such printer", true));
    shown = headless::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(u"permission"), std::u16string::npos);
}

TEST_F(PageServices, MonitorRunningByProgramName) {
    headless::SetRunningPrograms(std::vector<std::u16string>{u"bash", u"ZRT45SM"});
    EXPECT_TRUE(IsMonitorRunning());
    // The name has to match as a whole and in case: a longer name and a lower-case one do not
    // count.
    headless::SetRunningPrograms(std::vector<std::u16string>{u"bash", u"ZRT45SMX", u"zrt45sm"});
    EXPECT_FALSE(IsMonitorRunning());
    // No list at all differs from a list without the monitor. When it cannot be read, the cautious
    // answer is that the monitor runs.
    headless::SetRunningPrograms(std::nullopt);
    EXPECT_TRUE(IsMonitorRunning()) << "an unreadable list counts as running";
}

TEST_F(PageServices, SpecialSettingsNeedTheValueWithBit4Clear) {
    // The value is removed first, so the refusal below is the answer for a missing value.
    settings().Delete(pd::APUI_SPECIALSET); // absent, whether or not it was there
    EXPECT_FALSE(SpecialSettingsAllowed(settings()));
    // A one-byte binary value, as the special-settings dialog writes it.
    const struct {
        std::uint8_t value;
        bool allowed;
    } cases[] = {{0x00, true}, {0x0F, true}, {0xEF, true}, {0x10, false}, {0xFF, false}};
    // Bit 4 is 0x10. 0xEF has the other seven bits set and is allowed, 0x10 has that bit alone and
    // is not, so no other bit plays a part.
    for (const auto& c : cases) {
        const std::uint8_t byte[] = {c.value};
        ASSERT_TRUE(settings().WriteBinary(pd::APUI_SPECIALSET, byte));
        EXPECT_EQ(SpecialSettingsAllowed(settings()), c.allowed) << "value " << int{c.value};
    }
    // An empty value exists but has no byte to test, and is refused like a missing one.
    ASSERT_TRUE(settings().WriteBinary(pd::APUI_SPECIALSET, std::span<const std::uint8_t>{}));
    EXPECT_FALSE(SpecialSettingsAllowed(settings())) << "an empty value holds no bit 4";
}

// The Windows spooler's file port is the name "FILE:" and nothing else.
TEST(FilePortName, OnlyTheFilePortPrintsToAFile) {
    const struct {
        std::u16string_view port;
        bool file;
    } cases[] = {
        {u"FILE:", true},
        {u"socket://192.168.0.20:9100", false},
        {u"\\\\server\\queue", false},
        {u"C:\\labels\\out.prn", false},
        {u"/tmp/out.prn", false},
        {u"LPT1:", false},
        {u"USB001", false},
        {u"", false},
    };
    // A colon at the end is not enough, as LPT1: shows, nor is a path that names a file: the whole
    // name has to be FILE:.
    for (const auto& c : cases) {
        EXPECT_EQ(port::IsFilePortName(c.port), c.file) << ToUtf8(c.port);
    }
}

TEST_F(PageServices, HelpOpensTheSheetsHelpFileAtTheTopic) {
    // The help file belongs to the open sheet, so the same call fails here and succeeds after the
    // sheet is started.
    EXPECT_FALSE(OpenHelpTopic(nullptr, u"::/HCS_INFO.html")) << "no sheet open";
    ASSERT_EQ(StartDocumentSheet(), 1);
    EXPECT_TRUE(OpenHelpTopic(nullptr, u"::/HCS_INFO.html"));
    const auto requests = headless::TakeHelpRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].topic, u"::/HCS_INFO.html");
    // The folder in front depends on where the sheet finds its help file, so only the end of the
    // path is compared.
    EXPECT_TRUE(requests[0].helpFile.ends_with(u"ZRT45SH.chm"));
}

TEST_F(PageServices, CaptionsAndTooltipsFromTables) {
    ASSERT_EQ(StartDocumentSheet(), 1);
    // Built by hand instead of from a template, to hold just the two controls the table names.
    headless::HeadlessDialog dialog(port::Size{100, 100});
    dialog.AddControl(10, port::ControlKind::CheckBox, {0, 0, 10, 10});
    dialog.AddControl(11, port::ControlKind::Button, {0, 0, 10, 10});
    // Pairs of control and text number. The same table serves for captions and tooltips, so
    // control 11 gets "Defaults" as both.
    const ControlText table[] = {{10, 4388}, {11, 4397}};
    SetControlTexts(dialog, table);
    EXPECT_EQ(dialog.Text(10), u"Cut before the first label");
    EXPECT_EQ(dialog.Text(11), u"Defaults");
    AddTooltips(dialog, table);
    EXPECT_EQ(dialog.State(11)->tooltip, u"Defaults");
    EXPECT_EQ(dialog.tooltipWidth(), 220);
    // A Windows colour value keeps red in its lowest byte: 0xF0E7E2 is blue F0, green E7 and red
    // E2, the reverse of the order written here.
    EXPECT_EQ(dialog.tooltipText(), (port::Colour{0xE2, 0xE7, 0xF0}));       // 0xF0E7E2
    EXPECT_EQ(dialog.tooltipBackground(), (port::Colour{0x0D, 0x13, 0x86})); // 0x86130D
}

TEST(PageTexts, TabsAreRemovedInPlace) {
    // Tabs at the start, in the middle and at the end, to show that removal is not mere trimming.
    std::u16string text = u"\tName:\tvalue\t";
    RemoveTabs(text);
    EXPECT_EQ(text, u"Name:value");
}

TEST(NumericEdit, IntegerFieldsReadWhatWasTyped) {
    const struct {
        std::u16string text;
        std::int32_t value;
    } cases[] = {{u"", 0}, {u"-", 0}, {u"007", 7}, {u"-12", -12}, {u"12000", 12000}, {u"1a", 0}};
    // A text that is not a whole number reads as 0, not as its leading digits: "1a" gives 0, not
    // 1. Leading zeros are accepted, so "007" is 7.
    for (const auto& c : cases) EXPECT_EQ(ReadInteger(c.text), c.value) << ToUtf8(c.text);
    EXPECT_EQ(IntegerOnLeave(u""), u"0");
    // A lone minus is a valid step while typing but no number, so it is replaced when the field is
    // left; "-4" is complete and stays.
    EXPECT_EQ(IntegerOnLeave(u"-"), u"0");
    EXPECT_EQ(IntegerOnLeave(u"-4"), u"-4");
}

TEST(NumericEdit, FiltersLetThroughTheirKeys) {
    using port::EditFilter;
    // The arguments are the filter, the text already in the field, the key and the locale's
    // decimal separator.
    EXPECT_TRUE(port::AcceptsKey(EditFilter::Integer, u"", u'-', u'.'));
    EXPECT_FALSE(port::AcceptsKey(EditFilter::Integer, u"1", u'-', u'.')) << "a minus only at the start";
    EXPECT_FALSE(port::AcceptsKey(EditFilter::Integer, u"1", u'.', u'.'));
    // Editing keys have to be let through explicitly, or a typed digit could not be removed again.
    EXPECT_TRUE(port::AcceptsKey(EditFilter::Integer, u"1", port::kKeyBackspace, u'.'));
    EXPECT_FALSE(port::AcceptsKey(EditFilter::Decimal, u"1", port::kKeyEnter, u'.'));
    EXPECT_FALSE(port::AcceptsKey(EditFilter::Decimal, u"1", port::kKeyEscape, u'.'));
    // The same comma, with a comma as the locale's separator, is refused here and accepted by the
    // locale filter on the next line.
    EXPECT_FALSE(port::AcceptsKey(EditFilter::Decimal, u"1", u',', u','));
    EXPECT_TRUE(port::AcceptsKey(EditFilter::LocaleDecimal, u"1", u',', u','));
    // The filter is chosen by the number of the field; the third number shows the plain decimal
    // case.
    EXPECT_EQ(DecimalFilterFor(1165), EditFilter::LocaleDecimal);
    EXPECT_EQ(DecimalFilterFor(2001), EditFilter::LocaleDecimal);
    EXPECT_EQ(DecimalFilterFor(1007), EditFilter::Decimal);
}

TEST(NumericEdit, DecimalsWithTheLocalesSeparator) {
    // The value is a whole number of the smallest step: 394 with two decimals is 394 / 100 = 3.94.
    EXPECT_EQ(FormatDecimal(394, 2, u'.'), u"3.94");
    // Zeros fill the places in front: 5 with two decimals becomes 0,05, not ,5.
    EXPECT_EQ(FormatDecimal(5, 2, u','), u"0,05");
    // The decimal place is kept even when it is zero, and no thousands separator is added.
    EXPECT_EQ(FormatDecimal(1000, 1, u','), u"100,0");
    EXPECT_EQ(FormatDecimal(7, 1, u'.'), u"0.7");
}

} // namespace
} // namespace ktr::test
