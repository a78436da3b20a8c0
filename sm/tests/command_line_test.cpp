/*
 * Checks the plain text rules of a monitor start, with no printer or store behind them: how a
 * command line splits into printer, port and mode, and how the instance name and window title are
 * built.
 */
#include "sm/command_line.h"

#include <gtest/gtest.h>

#include "sm/instance_name.h"

namespace ktr::sm {
namespace {

TEST(MonitorCommandLine, ModesAndNamesReadFromTheRight) {
    struct Case {
        const char* line;
        const char16_t* printer;
        const char16_t* port;
        bool show, online;
    };
    // The last fields are the mode and the port, and whatever stands before them is the printer,
    // so "Shop;front;Label" keeps its semicolons. An empty mode shows the window just as drex
    // does.
    for (const Case& c : {
             Case{"Label;socket://127.0.0.1:9100;lmex;", u"Label", u"socket://127.0.0.1:9100", false, false},
             Case{"Label;USB001;lmol;", u"Label", u"USB001", false, true},
             Case{"Label;USB001;drex;", u"Label", u"USB001", true, false},
             Case{"Label;USB001;;", u"Label", u"USB001", true, false},
             Case{"Shop;front;Label;USB001;lmex;", u"Shop;front;Label", u"USB001", false, false},
             Case{"\\\\server\\Label;USB001;lmex;", u"\\\\server\\Label", u"USB001", false, false},
         }) {
        const auto parsed = ParseCommandLine(c.line);
        ASSERT_TRUE(parsed) << c.line;
        EXPECT_EQ(parsed->printer, c.printer) << c.line;
        EXPECT_EQ(parsed->port, c.port) << c.line;
        EXPECT_EQ(parsed->show, c.show) << c.line;
        EXPECT_EQ(parsed->online, c.online) << c.line;
    }
    EXPECT_EQ(ParseCommandLine(MakeCommandLine(u"A;B", u"P", "lmex"))->printer, u"A;B");
}

TEST(MonitorCommandLine, LinesThatCannotBeReadAreRefused) {
    // Among these, "Label;lmex;" lacks a field, ";USB001;lmex;" has an empty printer and the last
    // line lacks its closing semicolon.
    for (const char* line : {"", ";", "Label;lmex;", "Label", ";USB001;lmex;", "Label;USB001;lmex"}) {
        EXPECT_FALSE(ParseCommandLine(line)) << line;
    }
}

TEST(MonitorInstanceName, BackslashesOfTheNamesAndLongNames) {
    EXPECT_EQ(InstanceName(u"\\\\server\\Label", u"USB001"), u"Global\\||server|LabelUSB001");
    // 7 + 200 + 60 characters take 534 bytes: cut to 255 and the sum added.
    const std::u16string printer(200, u'a'), port(60, u'b');
    const std::u16string name = InstanceName(printer, port);
    // The sum covers the names without the prefix: 19400 + 5880 = 25280, which the mask leaves
    // unchanged.
    const std::string sum = std::to_string((200u * 'a' + 60u * 'b') & 0xFFFF);
    EXPECT_EQ(name, (u"Global\\" + printer + port).substr(0, 255) + std::u16string(sum.begin(), sum.end()));
    // 7 + 253 characters are 520 bytes: not cut.
    EXPECT_EQ(InstanceName(std::u16string(253, u'a'), u"").size(), 260u);
    EXPECT_EQ(WindowTitle(u"Label", u"on ", u"USB001"), u"Label on USB001");
}

} // namespace
} // namespace ktr::sm
