// The about box's printer-version button against the simulated printer:
// the identity and version it shows, and the messages of a failed query.
#include <gtest/gtest.h>

#include "platform/modal_dialog.h"
#include "platform/process.h"
#include "ui/paper/about_box.h"
#include "ui/utility/tests/utility_fixture.h"

namespace ktr::test {
namespace {

class AboutBoxTest : public UtilityFixture {
protected:
    struct Seen {
        bool enabledBefore = false;
        std::string identity, version;
        bool enabledAfter = false;
    };
    // Opens the box, presses the printer-version button once, then OK.
    Seen AskPrinter() {
        Seen seen;
        headless::SetModalDriver([&seen](headless::HeadlessDialog& box, std::uint32_t templateId) {
            if (templateId != about::kTemplate) return;
            seen.enabledBefore = box.IsEnabled(about::kAskPrinter);
            box.Click(about::kAskPrinter);
            seen.identity = ToUtf8(box.Text(about::kPrinterVersion));
            seen.version = ToUtf8(box.Text(about::kPrinterDetail));
            seen.enabledAfter = box.IsEnabled(about::kAskPrinter);
            box.Click(about::kOk);
        });
        RunAboutBox(nullptr);
        headless::SetModalDriver(nullptr);
        return seen;
    }
};

TEST_F(AboutBoxTest, ThePrinterVersionButtonShowsWhatThePrinterAnswers) {
    const Seen seen = AskPrinter();
    EXPECT_TRUE(seen.enabledBefore);
    EXPECT_EQ(seen.identity, "KTR-9100E");
    EXPECT_EQ(seen.version, "Ver.1.02A");
    EXPECT_TRUE(seen.enabledAfter);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(AboutBoxTest, AFailedQueryIsToldAndTheButtonStaysUsable) {
    // The status monitor holds the printer: result 3.
    headless::SetRunningPrograms(std::vector<std::u16string>{port::ProgramFileName(u"ZRT45SM")});
    Seen seen = AskPrinter();
    EXPECT_EQ(seen.identity, "");
    EXPECT_TRUE(seen.enabledAfter);
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(4079)});
    headless::SetRunningPrograms(std::vector<std::u16string>{});

    // A printer nobody answers at: no reply, result 1.
    ASSERT_TRUE(OpenAwayPrinter());
    seen = AskPrinter();
    EXPECT_EQ(seen.identity, "");
    EXPECT_TRUE(seen.enabledAfter);
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(4074)});
}

} // namespace
} // namespace ktr::test
