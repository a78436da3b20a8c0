/*
 * Feeds DecideStart start lines of the form printer;port;word; and checks whether the answer is
 * Run, HandedOver or Exit. The fixture gives a test a private runtime folder and a printer "Label"
 * on FILE: with its start flag at 0, the state in which a good line may run. A decision to run
 * holds an instance lock, and it keeps the same printer and port from running again until Finish
 * releases it.
 */
#include "sm/monitor_start.h"

#include <gtest/gtest.h>

#include "platform/mailslot.h"
#include "sm/monitor_messages.h"
#include "tests/support/add_printer.h"
#include "tests/support/runtime_folder.h"
#include "tests/support/temp_store.h"
#include "ui/core/printer_settings.h"
#include "ui/core/records.h"

namespace ktr::sm {
namespace {

class MonitorStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ktr::test::UsePrivateRuntimeFolder(store_.folder());
        ASSERT_TRUE(ktr::test::AddPrinterOn(u"Label")) << port::LastError();
        printer_ = port::OpenPrinter(u"Label", port::PrinterAccess::Administer);
        ASSERT_NE(printer_, nullptr);
        // A missing flag ends a start just as a 1 does, so the 0 has to be written here.
        ASSERT_TRUE(PrinterSettings(printer_).WriteDword(pd::APUI_DWSTMONSTARTFLAG, 0));
    }
    void TearDown() override {
        if (printer_) port::ClosePrinter(printer_);
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    // A start that was handed over has a null printer, hence the test before closing.
    static void Finish(StartDecision& d) {
        if (d.printer) port::ClosePrinter(d.printer);
        port::ReleaseInstanceLock(d.lock);
    }
    ktr::test::TempStore store_;
    port::PrinterHandle printer_ = nullptr;
};

TEST_F(MonitorStartTest, ASecondStartHandsOverWithItsShowFlag) {
    StartDecision first = DecideStart("Label;FILE:;lmex;");
    ASSERT_EQ(first.kind, StartDecision::Kind::Run);
    EXPECT_FALSE(first.line.show);
    // Takes the place of the first monitor's window: the second start sends its message to this
    // name, so the slot must exist before that start.
    port::MailslotHandle window = port::CreateMailslot(WindowMailslotName(u"Label", u"FILE:"), 0);
    ASSERT_NE(window, nullptr);

    StartDecision second = DecideStart("Label;FILE:;drex;");
    EXPECT_EQ(second.kind, StartDecision::Kind::HandedOver);
    EXPECT_EQ(second.printer, nullptr);
    std::vector<std::uint8_t> got;
    ASSERT_EQ(port::ReadMailslotMessage(window, got, 1000), port::MailslotRead::Message);
    std::uint32_t message = 0, wParam = 0;
    ASSERT_TRUE(DecodeWindowMessage(got, message, wParam));
    EXPECT_EQ(message, kMsgSecondStart);
    EXPECT_EQ(wParam, 1u);

    // Another port of the same printer is a monitor of its own.
    StartDecision other = DecideStart("Label;socket://127.0.0.1:9100;lmex;");
    EXPECT_EQ(other.kind, StartDecision::Kind::Run);
    Finish(other);
    Finish(first);
    port::CloseMailslot(window);
    StartDecision again = DecideStart("Label;FILE:;lmex;");
    EXPECT_EQ(again.kind, StartDecision::Kind::Run) << "the name is free once the first monitor ends";
    Finish(again);
}

TEST_F(MonitorStartTest, ThePrintersStartFlagAndBadLinesEndAtOnce) {
    ASSERT_TRUE(PrinterSettings(printer_).WriteDword(pd::APUI_DWSTMONSTARTFLAG, 1));
    EXPECT_EQ(DecideStart("Label;FILE:;lmex;").kind, StartDecision::Kind::Exit);
    ASSERT_TRUE(PrinterSettings(printer_).Delete(pd::APUI_DWSTMONSTARTFLAG));
    EXPECT_EQ(DecideStart("Label;FILE:;lmex;").kind, StartDecision::Kind::Exit) << "an unreadable flag";
    // With the flag back at 0, the two exits below come from the lines themselves.
    ASSERT_TRUE(PrinterSettings(printer_).WriteDword(pd::APUI_DWSTMONSTARTFLAG, 0));
    EXPECT_EQ(DecideStart("").kind, StartDecision::Kind::Exit);
    EXPECT_EQ(DecideStart("Nobody;FILE:;lmex;").kind, StartDecision::Kind::Exit);
}

} // namespace
} // namespace ktr::sm
