// The wait dialogs against a simulated printer: what each variant shows,
// how it ends (the printer reaching the state, or the person stopping it),
// and what it makes of the worker's progress and error reports.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "outside/gs/zrt45gs.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "ui/core/page_services.h"
#include "ui/utility/printer_wait.h"
#include "ui/utility/tests/utility_fixture.h"

namespace ktr::test {
namespace {

using headless::HeadlessDialog;

class PrinterWaitTest : public UtilityFixture {
protected:
    // Runs a wait with `act` called as the driver: on the dialog's first
    // showing (turn 0) and at every turn after.
    std::int32_t Run(PrinterWait variant, std::function<void(HeadlessDialog&, int turn)> act = nullptr) {
        int turn = 0;
        headless::SetModalDriver([&](HeadlessDialog& dialog, std::uint32_t templateId) {
            EXPECT_EQ(templateId, 102u);
            if (act) act(dialog, turn);
            ++turn;
        });
        return RunPrinterWait(variant, nullptr, ctx());
    }

    void KeepBusy(std::uint32_t seconds) { device().Inject({printer::Fault::Busy, seconds}); }

    // Puts a report into the dialog's message queue, as its worker would. The dialog handles it
    // only after the driver has returned, so the text it causes can be checked on the next turn at
    // the earliest.
    static void Post(HeadlessDialog& dialog, std::uint32_t message, std::uintptr_t parameter,
                     std::vector<std::uint8_t> bytes) {
        ASSERT_TRUE(port::PostWindowMessage(dialog.MessageWindow(), message, parameter, bytes));
    }
};

TEST_F(PrinterWaitTest, AnIdlePrinterEndsTheWaitWithOne) {
    // Both stay empty if the driver is never called, and the text checks are then skipped.
    std::u16string message, title;
    EXPECT_EQ(Run(PrinterWait::Idle,
                  [&](HeadlessDialog& d, int) {
                      message = d.Text(wait::kMessage);
                      title = d.Text(port::kWindow);
                  }),
              kWaitDone);
    EXPECT_EQ(headless::TakeModalDialogs(), std::vector<std::uint32_t>{102});
    // The worker may report before the dialog is first shown.
    if (!message.empty()) {
        EXPECT_EQ(ToUtf8(message), "Waiting for the printer to become ready...");
        EXPECT_EQ(ToUtf8(title), "Prismalane KTR-9100E");
    }
}

TEST_F(PrinterWaitTest, VariantsShowTheirMessageButtonAndProgress) {
    struct Case {
        PrinterWait variant;
        std::uint32_t message;
        bool button;
        bool progress;
        bool closeGreyed;
    };
    // The columns are the variant, its message number, whether Stop can be used, whether progress
    // is shown, and whether the close command is greyed. The close command is greyed in just those
    // variants that offer no Stop button.
    const Case cases[] = {
        {PrinterWait::Idle, 4679, true, false, false},        {PrinterWait::IdleSetting, 4681, true, false, false},
        {PrinterWait::TankRelease, 5254, true, false, false}, {PrinterWait::End, 5255, false, true, true},
        {PrinterWait::EndCleaning, 5256, false, true, true},  {PrinterWait::CleaningStart, 5270, false, false, true},
        {PrinterWait::InkReplace, 4679, true, false, false},  {PrinterWait::InkEnd, 4682, true, true, false},
        {PrinterWait::InkRemove, 4683, true, false, false},   {PrinterWait::InkDrain, 4684, true, true, false},
        {PrinterWait::InkInsert, 4685, true, false, false},   {PrinterWait::InkFill, 4686, false, true, true},
    };
    // A printer that does not answer never reaches the awaited state, so the wait cannot end by
    // itself while the dialog is being checked.
    ASSERT_TRUE(OpenAwayPrinter());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::int32_t code = Run(c.variant, [&](HeadlessDialog& d, int) {
            EXPECT_EQ(d.Text(wait::kMessage), LoadText(ctx().model, c.message));
            EXPECT_EQ(d.IsShown(wait::kStop) && d.IsEnabled(wait::kStop), c.button);
            EXPECT_EQ(d.IsShown(wait::kMarquee), c.progress);
            EXPECT_EQ(d.IsShown(wait::kProgress), c.progress);
            EXPECT_EQ(d.closeCommandEnabled(), !c.closeGreyed);
            // The timer drives the marquee, so it must run exactly when the marquee is visible.
            EXPECT_EQ(d.timers().contains(wait::kMarqueeTimer), c.progress);
            // The first two variants' title has no trailing blank.
            const bool first = c.variant == PrinterWait::Idle || c.variant == PrinterWait::IdleSetting;
            EXPECT_EQ(ToUtf8(d.Text(port::kWindow)), first ? "Prismalane KTR-9100E" : "Prismalane KTR-9100E ");
            // Ends the dialog directly because not every variant has a button for it; ending it
            // with 2 is reported as kWaitStopped.
            port::EndModalDialog(d, 2);
        });
        EXPECT_EQ(code, kWaitStopped);
    }
}

TEST_F(PrinterWaitTest, ABusyPrinterShowsProgressUntilItIsDone) {
    device().RunUtilityCode(2); // a cleaning: busy for a few seconds, in steps
    std::vector<std::string> progress;
    EXPECT_EQ(Run(PrinterWait::End,
                  [&](HeadlessDialog& d, int) {
                      const std::string text = ToUtf8(d.Text(wait::kProgress));
                      // Many turns pass during one step of the printer, so a text is kept only
                      // when it differs from the last one.
                      if (!text.empty() && (progress.empty() || progress.back() != text)) progress.push_back(text);
                  }),
              kWaitDone);
    ASSERT_FALSE(progress.empty());
    // Only the first text is fixed. Which later steps are seen depends on how the turns fall
    // against the printer's own timing.
    EXPECT_EQ(progress.front(), "Progress (1 of 3)");
}

TEST_F(PrinterWaitTest, TheStopButtonEndsTheWaitAndItsWorker) {
    // Sixty seconds is far longer than both waits below, so neither can end because the printer
    // has become idle.
    KeepBusy(60);
    EXPECT_EQ(Run(PrinterWait::Idle,
                  [](HeadlessDialog& d, int turn) {
                      if (turn == 2) {
                          EXPECT_TRUE(d.Click(wait::kStop));
                      }
                  }),
              kWaitStopped);
    // Cancel (Escape) does the same; OK does nothing in this variant.
    EXPECT_EQ(Run(PrinterWait::Idle,
                  [](HeadlessDialog& d, int turn) {
                      // The OK on turn 0 must have no effect, so that the Cancel on turn 3 still
                      // finds an open dialog.
                      if (turn == 0) d.SendCommand(port::kCommandOk);
                      if (turn == 3) d.SendCommand(port::kCommandCancel);
                  }),
              kWaitStopped);
}

TEST_F(PrinterWaitTest, AnInjectedErrorKeepsTheIdleWaitUntilItIsCleared) {
    device().Inject({printer::Fault::PaperOut, 0});
    EXPECT_EQ(Run(PrinterWait::Idle,
                  [&](HeadlessDialog&, int turn) {
                      // Nothing else removes the fault: without this the printer would stay out of
                      // paper and the idle wait would go on.
                      if (turn == 10) device().Inject({printer::Fault::Clear, 0});
                  }),
              kWaitDone);
}

TEST_F(PrinterWaitTest, ProgressReportsAreFormattedOrCutAtTheParenthesis) {
    struct Case {
        std::uintptr_t kind;
        std::vector<std::uint8_t> bytes;
        const char* shown;
    };
    // For kind 3 the total comes first and the current step second, so {4, 2} reads "2 of 4". For
    // kind 8 the first byte is the number of minutes. When the first byte is 0 the text is cut
    // before the parenthesis, whatever the second byte holds, and the blank in front of it
    // remains.
    const Case cases[] = {
        {3, {4, 2}, "Progress (2 of 4)"},
        {3, {0, 5}, "Progress "},
        {8, {7, 0}, "Time remaining (7 min)"},
        {8, {0, 9}, "Time remaining "},
    };
    ASSERT_TRUE(OpenAwayPrinter());
    for (const auto& c : cases) {
        std::string shown;
        Run(PrinterWait::End, [&](HeadlessDialog& d, int turn) {
            if (turn == 0) Post(d, gs::kWaitProgress, c.kind, c.bytes);
            if (turn == 1) {
                shown = ToUtf8(d.Text(wait::kProgress));
                // In this variant the OK command ends the dialog, unlike in the idle wait, where
                // it is ignored.
                d.SendCommand(port::kCommandOk);
            }
        });
        EXPECT_EQ(shown, c.shown);
    }
    // The ink variants take their own text; minutes are not theirs.
    std::string shown;
    Run(PrinterWait::InkDrain, [&](HeadlessDialog& d, int turn) {
        if (turn == 0) Post(d, gs::kWaitProgress, 3, {2, 1});
        // The minutes arrive after the step report and must not replace its text, which is why the
        // check waits until turn 2.
        if (turn == 1) Post(d, gs::kWaitProgress, 8, {5, 0});
        if (turn == 2) {
            shown = ToUtf8(d.Text(wait::kProgress));
            // Ends the dialog directly because Stop would ask a question first in this variant.
            port::EndModalDialog(d, 2);
        }
    });
    EXPECT_EQ(shown, "Ink operation (1 of 2)");
}

TEST_F(PrinterWaitTest, InkDrainAsksBeforeStoppingAndNoKeepsWaiting) {
    ASSERT_TRUE(OpenAwayPrinter());
    // The answers are used up in order: No for the first press of Stop, Yes for the second.
    headless::ScriptMessageBoxAnswers({port::kChoseNo, port::kChoseYes});
    int stillRunning = -1;
    EXPECT_EQ(Run(PrinterWait::InkDrain,
                  [&](HeadlessDialog& d, int turn) {
                      if (turn == 0) d.Click(wait::kStop); // No: keeps waiting
                      // Reaching turn 3 is itself the proof that No kept the dialog open;
                      // otherwise the variable would still hold -1.
                      if (turn == 3) {
                          stillRunning = turn;
                          d.Click(wait::kStop); // Yes: stops, and says the operation failed
                      }
                  }),
              kWaitStopped);
    EXPECT_EQ(stillRunning, 3);
    // The question appears once for each press, and the failure message only after the Yes.
    EXPECT_EQ(Shown(), (std::vector<std::string>{Message(4117), Message(4117), Message(4053)}));
}

TEST_F(PrinterWaitTest, CleaningStartEndsWithSixOnTheYesCommand) {
    ASSERT_TRUE(OpenAwayPrinter());
    EXPECT_EQ(Run(PrinterWait::CleaningStart,
                  [](HeadlessDialog& d, int turn) {
                      // This variant has no usable button or close command, so the answer is sent
                      // as a plain command. It gets a result of its own, different from both a
                      // finished and a stopped wait.
                      if (turn == 1) d.SendCommand(port::kCommandYes);
                  }),
              kWaitAnsweredYes);
}

TEST_F(PrinterWaitTest, InkFillErrorReportsShowTheirMessages) {
    ASSERT_TRUE(OpenAwayPrinter());
    struct Case {
        std::vector<std::uint8_t> entries;
        std::string shown;
    };
    const std::vector<std::uint8_t> end = {'D', 'S', 'C', ':'};
    // Takes the entries by value and appends the "DSC:" mark that closes the list.
    auto with = [&](std::vector<std::uint8_t> e) {
        e.insert(e.end(), end.begin(), end.end());
        return e;
    };
    // Each entry is two bytes, and the first selects the message. For {0x20, 0x05} three texts are
    // joined with CR LF into one box. In the last case 0x0A would show 4067 on its own, but the
    // box for 0x09 is answered first and nothing follows it.
    const Case cases[] = {
        {with({0x23, 0x00}), Message(4065)},
        {with({0x03, 0x00}), Message(4063)},
        {with({0x0A, 0x00}), Message(4067)},
        {with({0x7F, 0x00}), Message(4066)},
        {with({0x20, 0x05}), ToUtf8(LoadText(ctx().model, 5273) + u"\r\n" + LoadText(ctx().model, 5249) + u"\r\n" +
                                    LoadText(ctx().model, 5251))},
        // The walk stops at the first box answered OK.
        {with({0x09, 0x00, 0x0A, 0x00}), Message(4064)},
    };
    for (const auto& c : cases) {
        Run(PrinterWait::InkFill, [&](HeadlessDialog& d, int turn) {
            // The report is posted on turn 0, and its message box has been shown and answered by
            // turn 1, when OK closes the wait.
            if (turn == 0) Post(d, gs::kWaitInkErrors, 0, c.entries);
            if (turn == 1) d.SendCommand(port::kCommandOk);
        });
        // Fetching the messages also clears them, so each case is compared with its own box alone.
        EXPECT_EQ(Shown(), std::vector<std::string>{c.shown});
    }
}

} // namespace
} // namespace ktr::test
