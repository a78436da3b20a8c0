// The utility page's maintenance operations end to end: the question, the
// waits, the jobs the simulated printer receives and what they do to it,
// the refusals, and the same operations through `ktr maintain`.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/process.h"
#include "tests/support/run_ktr.h"
#include "ui/utility/maintenance.h"
#include "ui/utility/printer_wait.h"
#include "ui/utility/tests/utility_fixture.h"

namespace ktr::test {
namespace {

using namespace std::chrono_literals;

// Runs each operation with no owner window against the simulated printer and looks at three
// traces: the messages shown, the wait dialogs run and the jobs queued.
class MaintenanceTest : public UtilityFixture {
protected:
    Outcome Run(Maintenance operation) { return RunMaintenance(operation, nullptr, ctx()); }

    // A failed enumeration gives an empty list as well, so an empty result alone does not prove
    // that the queue could be read.
    std::vector<port::JobInfo> Jobs() { return port::EnumJobs(ctx().printer).value_or(std::vector<port::JobInfo>{}); }

    // Polls the simulator (its jobs arrive on a connection of their own)
    // until `holds`, for at most ten seconds.
    template <typename Condition>
    static bool Eventually(Condition holds) {
        for (int i = 0; i < 200; ++i) {
            if (holds()) return true;
            std::this_thread::sleep_for(50ms);
        }
        // One more look after the last sleep, so a condition that became true during it still
        // counts.
        return holds();
    }
};

// Five operations run in a row on one printer, so job counts and ink levels add up through the
// test, while messages and dialogs are taken after each check and start afresh.
TEST_F(MaintenanceTest, OneShotCommandsWaitForTheIdlePrinterAndReachIt) {
    const std::uint8_t before = device().InkPercent(0);
    ASSERT_EQ(Run(Maintenance::Cleaning), Outcome::Done);
    EXPECT_EQ(headless::TakeModalDialogs(), std::vector<std::uint32_t>{102});
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(4008)});
    EXPECT_TRUE(Eventually([&] { return device().InkPercent(0) == before - 1; })); // a cleaning uses 1 %

    // The next one waits while the cleaning keeps the printer busy.
    ASSERT_EQ(Run(Maintenance::Standby), Outcome::Done);
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(4015)});
    EXPECT_TRUE(Eventually([&] { return device().Settings().standbyValue == 255; }));

    ASSERT_EQ(Run(Maintenance::DeepCleaning), Outcome::Done);
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(4022)});
    // Both cleanings count against the starting level: 1 + 3 = 4.
    EXPECT_TRUE(Eventually([&] { return device().InkPercent(0) == before - 4; })); // and a deep one 3 %

    ASSERT_EQ(Run(Maintenance::Feed), Outcome::Done);
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(4009)});
    ASSERT_EQ(Run(Maintenance::PrintInformation), Outcome::Done);
    // The information print asks no question, unlike the four operations before it.
    EXPECT_TRUE(Shown().empty());
    // The first cleaning's wait was already taken above, which leaves one each for standby, deep
    // cleaning, feed and the information print.
    EXPECT_EQ(headless::TakeModalDialogs().size(), 4u);

    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 5u);
    // The first four operations send setting commands; the information print, last in the queue,
    // goes out under the other document name.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(jobs[i].documentName, u"// *** Setting Command *** //");
        EXPECT_EQ(jobs[i].state, port::JobState::Printed);
    }
    EXPECT_EQ(jobs[4].documentName, u"// *** Utility Command *** //");
    // The information print comes out as a page.
    EXPECT_TRUE(Eventually([&] {
        return std::filesystem::exists(store_.folder() / "pages") &&
               !std::filesystem::is_empty(store_.folder() / "pages");
    }));
}

TEST_F(MaintenanceTest, NoToTheQuestionSendsNothing) {
    // One answer for each operation, in order. The cutter check gets Cancel, which must count as
    // declined just like No.
    headless::ScriptMessageBoxAnswers({port::kChoseNo, port::kChoseCancel, port::kChoseNo, port::kChoseNo});
    EXPECT_EQ(Run(Maintenance::Cleaning), Outcome::Declined);
    EXPECT_EQ(Run(Maintenance::CutterCheck), Outcome::Declined);
    EXPECT_EQ(Run(Maintenance::HeadRefresh), Outcome::Declined);
    EXPECT_EQ(Run(Maintenance::InkReplacement), Outcome::Declined);
    // No wait dialog and no job: the question comes before both.
    EXPECT_TRUE(headless::TakeModalDialogs().empty());
    EXPECT_TRUE(Jobs().empty());
}

// Cleaning and feed can go into a file as plain jobs with nothing to wait for. The four operations
// below depend on answers from the printer and are refused.
TEST_F(MaintenanceTest, AFilePortSkipsTheWaitAndRefusesWhatNeedsThePrinter) {
    ASSERT_TRUE(AddInstalled(u"File", (store_.folder() / "file.prn").u16string()));
    ASSERT_TRUE(OpenSheet(u"File"));
    EXPECT_EQ(Run(Maintenance::Cleaning), Outcome::Done);
    EXPECT_EQ(Run(Maintenance::Feed), Outcome::Done);
    EXPECT_TRUE(headless::TakeModalDialogs().empty());
    EXPECT_EQ(Jobs().size(), 2u);
    // Drops the questions of the first two operations so the checks below see the refusals alone.
    Shown();
    struct Case {
        Maintenance operation;
        std::uint32_t message;
    };
    for (const Case& c : {Case{Maintenance::CutterCheck, 4074}, Case{Maintenance::HeadRefresh, 4074},
                          Case{Maintenance::Transport, 4074}, Case{Maintenance::InkReplacement, 4053}}) {
        EXPECT_EQ(Run(c.operation), Outcome::Failed);
        const auto shown = Shown();
        ASSERT_FALSE(shown.empty());
        // Only the last message is compared, which leaves room for others before it. The check for
        // an empty list above must stop the test, as back() needs an element.
        EXPECT_EQ(shown.back(), Message(c.message));
    }
    EXPECT_TRUE(headless::TakeModalDialogs().empty());
    // Still the two jobs from cleaning and feed, so none of the refused operations queued
    // anything.
    EXPECT_EQ(Jobs().size(), 2u);
}

TEST_F(MaintenanceTest, ARunningStatusMonitorRefusesTheLongOperations) {
    // The simulated process list holds file names, so the program name is first turned into the
    // platform's form.
    headless::SetRunningPrograms(std::vector<std::u16string>{port::ProgramFileName(u"ZRT45SM")});
    for (Maintenance operation : {Maintenance::HeadRefresh, Maintenance::Transport, Maintenance::InkReplacement}) {
        EXPECT_EQ(Run(operation), Outcome::Failed);
        EXPECT_EQ(Shown().back(), Message(4079));
    }
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(MaintenanceTest, AStoppedPrinterThatStaysStoppedEndsWithNotReady) {
    device().Inject({printer::Fault::PaperOut, 0});
    // The printer stays out of paper, so the driver presses Stop to end the wait. The operation
    // then reports message 4021 after its question and queues no job.
    headless::SetModalDriver([](headless::HeadlessDialog& dialog, std::uint32_t) { dialog.Click(wait::kStop); });
    EXPECT_EQ(Run(Maintenance::Feed), Outcome::Failed);
    EXPECT_EQ(Shown(), (std::vector<std::string>{Message(4009), Message(4021)}));
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(MaintenanceTest, TheCutterCheckReportsThePrintersResult) {
    EXPECT_EQ(Run(Maintenance::CutterCheck), Outcome::Done);
    EXPECT_EQ(Shown(), (std::vector<std::string>{Message(4047), Message(4048), Message(4049)}));
    // Read straight from the simulated printer, which shows that the request arrived there and
    // that the messages were not produced by the driver alone.
    EXPECT_EQ(device().Settings().singleRequests[4], 1);
}

TEST_F(MaintenanceTest, HeadRefreshWaitsForTheCleaningToStartAndEnd) {
    const std::uint8_t before = device().InkPercent(3);
    EXPECT_EQ(Run(Maintenance::HeadRefresh), Outcome::Done);
    EXPECT_EQ(Shown(), (std::vector<std::string>{Message(4031), Message(4102)}));
    EXPECT_EQ(headless::TakeModalDialogs().size(), 3u); // idle, cleaning start, cleaning end
    // No polling is needed here: the operation returns after it has waited for the end of the
    // cleaning, so the ink is already used.
    EXPECT_LT(device().InkPercent(3), before);
}

// Each stage waits for its own start and end, so the printer has finished both by the time Run
// returns. One idle wait and two for each stage make five dialogs.
TEST_F(MaintenanceTest, TransportPreparationRunsBothStages) {
    EXPECT_EQ(Run(Maintenance::Transport), Outcome::Done);
    EXPECT_EQ(Shown(), (std::vector<std::string>{Message(4030), Message(4093)}));
    // Idle; cleaning start and end of stage one; tank release and end of stage two.
    EXPECT_EQ(headless::TakeModalDialogs().size(), 5u);
    EXPECT_EQ(Jobs().size(), 2u);
}

TEST_F(MaintenanceTest, InkReplacementReplacesAnEmptyTank) {
    device().Inject({printer::Fault::EmptyTank, 2});
    EXPECT_EQ(Run(Maintenance::InkReplacement), Outcome::Done);
    EXPECT_EQ(Shown(), (std::vector<std::string>{Message(4051), Message(4052)}));
    // Tank 2 was injected as empty; Run returns once the replacement has ended, so the full level
    // can be read at once.
    EXPECT_EQ(device().InkPercent(2), 100);
    EXPECT_EQ(device().Settings().singleRequests[5], 2); // the replacement ended
}

// Without the injected fault there is no tank to replace. The person still gets the question, then
// message 4057, and nothing is sent.
TEST_F(MaintenanceTest, InkReplacementWithoutAnEmptyTankTellsOfTheError) {
    EXPECT_EQ(Run(Maintenance::InkReplacement), Outcome::Failed);
    EXPECT_EQ(Shown(), (std::vector<std::string>{Message(4051), Message(4057)}));
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(MaintenanceTest, TheStatusMonitorNeedsItsLibraries) {
    // A driver folder without ZRT45AN and ZRT45RS (the build's own folder
    // has them, and the monitor program).
    const auto folder = store_.folder() / "driver";
    std::filesystem::create_directories(folder);
    const char* before = std::getenv("KTR_DRIVER_DIR");
    // The text is copied before setenv, which may invalidate the pointer from getenv. Afterwards
    // the pointer serves as a flag alone, telling a variable that was unset from one that was set
    // but empty.
    const std::string previous = before ? before : "";
    ::setenv("KTR_DRIVER_DIR", folder.c_str(), 1);
    // The outcome is kept and checked after the environment has been put back, so later tests find
    // the driver folder they expect.
    const Outcome outcome = Run(Maintenance::StatusMonitor);
    if (before) {
        ::setenv("KTR_DRIVER_DIR", previous.c_str(), 1);
    } else {
        ::unsetenv("KTR_DRIVER_DIR");
    }
    EXPECT_EQ(outcome, Outcome::Failed);
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(4072)});
}

// Exit code 1 means the confirmation is missing, 2 an operation that is not known. The run with
// --yes prints the question and the wait as text.
TEST_F(MaintenanceTest, KtrMaintainAsksForYesAndShowsTheWait) {
    auto run = RunKtr(store_.folder(), {"maintain", "Label", "cleaning"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("--yes"), std::string::npos) << run.err;
    EXPECT_TRUE(Jobs().empty());
    run = RunKtr(store_.folder(), {"maintain", "Label", "cleaning", "--yes"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Clean the print head?"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Waiting for the printer to become ready..."), std::string::npos) << run.out;
    // One job in total: the earlier run without --yes added none.
    EXPECT_EQ(Jobs().size(), 1u);
    EXPECT_EQ(RunKtr(store_.folder(), {"maintain", "Label", "polish"}).code, 2);
    run = RunKtr(store_.folder(), {"maintain", "--list"});
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("ink-replacement"), std::string::npos);
}

} // namespace
} // namespace ktr::test
