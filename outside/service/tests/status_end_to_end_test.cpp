// The printer's settings, state and faults as the port library, the status
// library, the service and `ktr status` read them from a simulated printer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <thread>

#include "outside/gs/zrt45gs.h"
#include "outside/pc/zrt45pc.h"
#include "outside/printer/printer_replies.h"
#include "outside/service/status_service.h"
#include "outside/service/tests/printer_fixture.h"
#include "platform/named_pipe.h"
#include "platform/posted_message.h"
#include "platform/service_status.h"
#include "tests/support/run_ktr.h"

namespace ktr::service::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds ESC K and its bytes. SettingJob copies it to the front of each job, so what SendJob passes
// to the spooler begins with a job start of its own.
const Bytes kJobStart = {0x1B, 0x4B, 4, 0, 0, 1, 0, 0};

// A setting job: the job start, then one "m" command with these blocks.
Bytes SettingJob(std::initializer_list<Bytes> blocks) {
    Bytes job = kJobStart;
    // The command header is ESC m, the block count in one byte and a zero. Two blocks give 1B 6D
    // 02 00. The cast keeps the low eight bits, so a job may hold at most 255 blocks.
    job.insert(job.end(), {0x1B, 0x6D, static_cast<std::uint8_t>(blocks.size()), 0});
    // Blocks go in as they stand, and their lengths are neither computed nor checked here. The
    // caller writes 0x10, the block number, a two-byte length with the high byte first, then that
    // many bytes: {0x10, 0x04, 0, 4, ...} must be followed by four.
    for (const auto& b : blocks) job.insert(job.end(), b.begin(), b.end());
    return job;
}

// Reads data block n through the port library in the report's way: wait
// for a ready status, write the request, poll until the block arrives.
Bytes ReadThroughPortLibrary(const std::string& port, std::uint8_t n) {
    void* handle = nullptr;
    // EXPECT instead of ASSERT, because an ASSERT returns without a value and cannot stand in a
    // function returning Bytes. A failed open is therefore recorded here, and the next line leaves
    // with an empty block.
    EXPECT_GE(NVQOpenPort("Label", port.c_str(), pc::kModeReport, 1, &handle), 1);
    if (!handle) return {};
    Bytes buffer(5120);
    std::uint32_t count = 0;
    EXPECT_EQ(NVQReadPort(handle, buffer.data(), 5120, &count), 1);
    buffer.resize(count);
    // The first read must already be a full status, with its detail tag at offset 8; the data
    // request is written after that.
    EXPECT_EQ(printer::FindTag(buffer, printer::kTagDetail), std::size_t{8});
    Bytes request(std::begin(printer::kDataRequestPrefix), std::end(printer::kDataRequestPrefix));
    // The prefix is followed by 'r', the block number and two zeros; `n` is the one part that
    // differs between requests.
    request.insert(request.end(), {'r', n, 0, 0});
    std::uint32_t written = 0;
    EXPECT_EQ(NVQWritePort(handle, request.data(), static_cast<std::uint32_t>(request.size()), &written), 1);
    Bytes block;
    // The block need not be in the first reply, so up to 20 reads are made, ending at the first
    // that holds a non-empty block n. If none does, the result is empty and the caller's
    // comparison fails.
    for (int poll = 0; poll < 20 && block.empty(); ++poll) {
        // The resize after a read shrinks the buffer to what arrived. It has to be 5120 bytes
        // again before the next read, which is told it may fill that many.
        buffer.assign(5120, 0);
        if (NVQReadPort(handle, buffer.data(), 5120, &count) != 1) continue;
        buffer.resize(count);
        if (const auto data = printer::FindDataBlock(buffer, n)) block.assign(data->begin(), data->end());
    }
    // Closing takes the handle's address, as it also sets the handle to null; the next line checks
    // that.
    NVQClosePort(&handle);
    EXPECT_EQ(handle, nullptr);
    return block;
}

// Asks the service over one connection; the reply's result and text.
std::pair<std::int32_t, Bytes> AskService(std::int32_t code, const std::string& printer, const std::string& port) {
    // BuildRequest's whole array is sent, which is the driver's 1017-byte form of a first request.
    const auto request = BuildRequest(code, "HOST\\user", printer, port);
    Bytes reply;
    if (!port::CallPipe(port::kStatusServicePipe, request, reply, kReplyBytes, 10000) || reply.size() != kReplyBytes) {
        // 99 is not a ResultCode, so a failed pipe call cannot be mistaken for the service's own
        // answer of -1.
        return {99, {}};
    }
    std::int32_t result = 0;
    std::memcpy(&result, reply.data(), 4);
    // The text keeps its zero filling and is 4096 bytes long whatever the answer, so callers
    // search it for blocks or tags instead of going by its size.
    return {result, Bytes(reply.begin() + 4, reply.end())};
}

// Adds an optional service to the simulated printer. A test calls StartService at the point where
// it wants one, so what runs before that call is checked with no service of this fixture running.
class StatusEndToEnd : public PrinterFixture {
protected:
    void StartService() {
        service_ = std::make_unique<StatusService>(port::kStatusServicePipe);
        std::string error;
        ASSERT_TRUE(service_->Start(error)) << error;
    }
    void TearDown() override {
        // The service stops first, while the printer it talks to and the runtime folder setting
        // are still in place. The pointer is null in tests that never started one.
        if (service_) service_->Stop();
        PrinterFixture::TearDown();
    }
    std::unique_ptr<StatusService> service_;
};

// Sends raw setting bytes through the spooler, reads them back through the status library, then
// compares the service's report block by block with direct reads of the port. Last, it restarts
// the printer on the same state folder.
TEST_F(StatusEndToEnd, SettingJobsChangeThePrinterAndEveryReaderAgrees) {
    // The sleep timer of the language notes (4 minutes, 240 minutes), the
    // special settings, the cut positions, the tear-off value and the head
    // registration values.
    SendJob(SettingJob({{0x10, 0x04, 0, 4, 0xF0, 0, 0, 4}, {0x10, 0x38, 0, 2, 0, 0}}));
    SendJob(SettingJob({{0x10, 0x30, 0, 3, 0xA8, 0x01, 0x02}}));
    SendJob(SettingJob({{0x10, 0x60, 0, 2, 22, 20}, {0x10, 0x38, 0, 2, 0, 0}}));
    SendJob(SettingJob({{0x10, 0x70, 0, 8, 0, 0, 0, 43, 0, 0, 0, 7}}));
    // The first data byte, 2, is the registration class. The twelve values follow in fours, the
    // fourth of each group first: 13, 10, 11, 12 reads back as 10, 11, 12, 13, and 19, 16, 17, 18
    // as 16, 17, 18, 19. The middle four are zero.
    SendJob(SettingJob({{0x10, 0x0C, 0, 13, 2, 13, 10, 11, 12, 0, 0, 0, 0, 19, 16, 17, 18}}));

    std::uint32_t sleep[2] = {};
    ASSERT_NE(GetSettingStatus(printer_, gs::kItemSleepTimes, sleep), 0);
    // The job sent F0 00 00 04: its last byte comes back as the first value, 4, and its first
    // byte, 0xF0, as the second, 240.
    EXPECT_EQ(sleep[0], 4u);
    EXPECT_EQ(sleep[1], 240u);
    std::uint8_t special = 0;
    ASSERT_NE(GetSettingStatus(printer_, gs::kItemSpecial, &special), 0);
    EXPECT_EQ(special, 0xA8);
    ASSERT_NE(GetSettingStatus(printer_, gs::kItemSpecial2, &special), 0);
    EXPECT_EQ(special, 0x01);
    std::uint32_t value = 0;
    ASSERT_NE(GetSettingStatus(printer_, gs::kItemCutStop, &value), 0);
    EXPECT_EQ(value, 22u);
    ASSERT_NE(GetSettingStatus(printer_, gs::kItemCutPosition, &value), 0);
    EXPECT_EQ(value, 20u);
    ASSERT_NE(GetSettingStatus(printer_, gs::kItemTearOff, &value), 0);
    EXPECT_EQ(value, 7u);
    std::uint8_t registration[12] = {};
    ASSERT_NE(GetSettingStatus(printer_, gs::kItemRegistration, registration), 0);
    const std::uint8_t expected[12] = {10, 11, 12, 13, 0, 0, 16, 17, 18, 19, 0, 0};
    EXPECT_EQ(std::memcmp(registration, expected, 12), 0);
    std::uint8_t regClass = 0;
    ASSERT_NE(GetSettingStatus(printer_, gs::kItemRegistrationClass, &regClass), 0);
    EXPECT_EQ(regClass, 2);
    std::uint8_t analysed[12] = {};
    // The analysing call must give the same twelve bytes in the same order as the registration
    // item read above.
    EXPECT_EQ(AnalyzeBSCCRegData(printer_, analysed), 1);
    EXPECT_EQ(std::memcmp(analysed, expected, 12), 0);

    // The report's blocks through the port library and through the service.
    StartService();
    // One report request brings back the whole set of blocks in a single text; the loop below
    // picks them out and reads each again straight from the port.
    const auto [result, text] = AskService(kRequestReport, "Label", portName_);
    ASSERT_EQ(result, kResultText);
    for (const std::uint8_t n : std::initializer_list<std::uint8_t>{4, 18, 6, 71, 72, 27, 29, 1, 9}) {
        const Bytes direct = ReadThroughPortLibrary(portName_, n);
        const auto served = printer::FindDataBlock(text, n);
        // ASSERT, since the next line dereferences `served`.
        ASSERT_TRUE(served.has_value()) << "block " << int(n);
        EXPECT_EQ(Bytes(served->begin(), served->end()), direct) << "block " << int(n);
    }
    // The sleep times stand the other way round from the setting job: 4 is the first byte here and
    // 240 the last.
    EXPECT_EQ(ReadThroughPortLibrary(portName_, 1), (Bytes{4, 0, 0, 240}));
    EXPECT_EQ(ReadThroughPortLibrary(portName_, 9), (Bytes{22, 20, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadThroughPortLibrary(portName_, 18), (Bytes{'K', 'T', 'R', '-', '9', '1', '0', '0', 'E'}));
    const auto version = AskService(kRequestVersion, "Label", portName_);
    ASSERT_EQ(version.first, kResultText);
    EXPECT_TRUE(printer::FindDataBlock(version.second, 6).has_value());

    // Kept across a restart of the printer.
    simulator_->Stop();
    printer::SimulatorOptions again;
    // The same address keeps the store's port name valid, and the same state folder is the one
    // thing that can carry the settings over to the new server.
    again.listen = simulator_->address();
    again.stateFolder = store_.folder() / "state";
    simulator_ = std::make_unique<printer::SimulatorServer>(again);
    std::string error;
    ASSERT_TRUE(simulator_->Start(error)) << error;
    ASSERT_NE(GetSettingStatus(printer_, gs::kItemSleepTimes, sleep), 0);
    EXPECT_EQ(sleep[1], 240u);
}

// The command library's own setting and utility jobs, run by `ktr job` on a
// printer of the store, change the printer as the status library reads it.
TEST_F(StatusEndToEnd, CommandLibraryJobsChangeThePrinter) {
    const auto folder = store_.folder();
    // Runs one ktr command on the test's store and expects exit code 0. The failure message reads
    // args[0] and args[1], so a call needs at least two arguments.
    auto ktr = [&](const std::vector<std::string>& args) {
        const auto run = ktr::test::RunKtr(folder, args);
        EXPECT_EQ(run.code, 0) << args[0] << " " << args[1] << ": " << run.err;
        return run;
    };
    // "Jobs" is a second printer of the store on the same port as "Label". Jobs sent to the one
    // are therefore seen when the settings are read through `printer_`.
    ktr({"printer", "add", "Jobs", "--port", portName_});
    // Both sleep times are packed in one dword: the high byte 0xF0 is 240 and the low byte is 4,
    // read back below as the pair 4, 240.
    ktr({"data", "set", "Jobs", "APUI_DWSLEEPTIMER", "--type", "dword", "0xF0000004"});
    ktr({"data", "set", "Jobs", "APUI_SPECIALSET", "--type", "binary", "a8"});
    ktr({"data", "set", "Jobs", "APUI_SPECIALSET_02", "--type", "binary", "01"});
    ktr({"data", "set", "Jobs", "APUI_SPECIALSET_03", "--type", "binary", "02"});
    ktr({"data", "set", "Jobs", "APUI_DWCUTSTOPPOS", "--type", "dword", "22"});
    ktr({"data", "set", "Jobs", "APUI_DWCUTPOS", "--type", "dword", "20"});
    ktr({"data", "set", "Jobs", "APUI_SPECIALTEAROFF", "--type", "dword", "7"});
    // These are 10 to 21 in hexadecimal. The values at indexes 4, 5, 10 and 11 (14, 15, 20 and 21)
    // are set to something other than zero, so the zeros expected below show that they were left
    // out of the job.
    ktr({"data", "set", "Jobs", "APUI_REGPOSITION", "--type", "binary", "0a 0b 0c 0d 0e 0f 10 11 12 13 14 15"});
    ktr({"data", "set", "Jobs", "APUI_REGPAPERTYPE", "--type", "binary", "02"});
    // The jobs take their values from the printer's stored data, so they run after the data has
    // been set.
    for (const char* channel : {"16", "17", "24", "31", "19"}) ktr({"job", "Jobs", channel});

    std::uint32_t pair[2] = {};
    ASSERT_NE(GetSettingStatus(printer_, gs::kItemSleepTimes, pair), 0);
    EXPECT_EQ(pair[0], 4u);
    EXPECT_EQ(pair[1], 240u);
    std::uint8_t byte = 0;
    // The first element spells out std::pair to fix the list's type; the braces after it could not
    // be deduced alone.
    for (const auto& [item, expected] : {std::pair{gs::kItemSpecial, 0xA8},
                                         {gs::kItemSpecial2, 1},
                                         {gs::kItemSpecial3, 2},
                                         {gs::kItemRegistrationClass, 2}}) {
        ASSERT_NE(GetSettingStatus(printer_, item, &byte), 0) << item;
        EXPECT_EQ(byte, expected) << item;
    }
    for (const auto& [item, expected] :
         {std::pair{gs::kItemCutStop, 22u}, {gs::kItemCutPosition, 20u}, {gs::kItemTearOff, 7u}}) {
        // `pair` serves as the buffer for a single 32-bit value here, so its second element is
        // left over from the sleep times and is not checked.
        ASSERT_NE(GetSettingStatus(printer_, item, pair), 0) << item;
        EXPECT_EQ(pair[0], expected) << item;
    }
    std::uint8_t registration[12] = {};
    ASSERT_NE(GetSettingStatus(printer_, gs::kItemRegistration, registration), 0);
    const std::uint8_t sent[12] = {10, 11, 12, 13, 0, 0, 16, 17, 18, 19, 0, 0}; // r4, r5, r10, r11 are not sent
    EXPECT_EQ(std::memcmp(registration, sent, 12), 0);

    // A cleaning keeps the printer busy; the cutter check leaves its result.
    ktr({"job", "Jobs", "10"});
    auto record = std::make_unique<gs::StatusRecord>();
    ASSERT_EQ(GetStateBSCC(printer_, record.get()), 1);
    EXPECT_EQ(record->summaryState, static_cast<std::uint32_t>(printer::SummaryState::Maintenance));
    // Ends the cleaning by injection, so that the cutter check starts on a printer that is no
    // longer busy.
    simulator_->device().Inject({printer::Fault::Clear, 0});
    ktr({"job", "Jobs", "54"});
    bool checked = false;
    // The result pointer stays null until the check has finished. Forty tries 100 ms apart allow
    // about four seconds, plus the queries' own time.
    for (int i = 0; i < 40 && !checked; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(GetStateBSCC(printer_, record.get()), 1);
        checked = record->result != nullptr;
    }
    ASSERT_TRUE(checked);
    EXPECT_EQ(record->result[6], 0x81);

    // A utility print becomes a page.
    ktr({"job", "Jobs", "12"});
    const auto log = ktr::test::ReadFileText(folder / "pages" / "jobs.log");
    EXPECT_NE(log.find("(utility print mode 1): 1 page"), std::string::npos) << log;
}

// One fault as typed for `ktr printer fault`, with what the status record and the text of `ktr
// status` must then show. `detail` is compared only when an error code is expected.
struct FaultCase {
    const char* fault;
    printer::SummaryState state;
    std::uint8_t errorCode; // 0: none expected
    std::uint8_t detail;
    const char* statusText;
};

TEST_F(StatusEndToEnd, InjectedFaultsShowInTheStatusRecordAndInKtrStatus) {
    static const FaultCase kCases[] = {
        {"paper-out", printer::SummaryState::OperatorStop, 0x40, 0, "errors: paper out"},
        {"cover-open", printer::SummaryState::OperatorStop, 0x41, 0, "errors: cover open"},
        {"cutter-jam", printer::SummaryState::OperatorStop, 0x42, 0, "errors: cutter jammed"},
        {"empty-tank:m", printer::SummaryState::Error, 0x20, 0x02, "errors: empty ink tank: magenta"},
        {"busy:5", printer::SummaryState::Maintenance, 0, 0, "state: busy with maintenance (step "},
    };
    const auto folder = store_.folder();
    // The direct pass has to come first: once the service runs, `ktr status` goes through it, and
    // the fixture stops it only at the end of the test.
    for (const bool throughService : {false, true}) {
        if (throughService) StartService();
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(c.fault) + (throughService ? " through the service" : " through the port"));
            auto run = ktr::test::RunKtr(folder, {"printer", "fault", simulator_->address(), c.fault});
            ASSERT_EQ(run.code, 0) << run.err;
            auto record = std::make_unique<gs::StatusRecord>();
            ASSERT_EQ(GetStateBSCC(printer_, record.get()), 1);
            EXPECT_EQ(record->summaryState, static_cast<std::uint32_t>(c.state));
            ASSERT_NE(record->errors, nullptr);
            ASSERT_NE(record->inkSystem, nullptr);
            // Error entries begin four bytes into the error part, each starting with the code and
            // then the detail. An empty magenta tank gives 0x20, 0x02.
            const std::uint8_t* first = record->errors + 4;
            if (c.errorCode != 0) {
                EXPECT_EQ(first[0], c.errorCode);
                EXPECT_EQ(first[1], c.detail);
            } else {
                // With no errors the ink part starts right where the first entry would have been.
                EXPECT_EQ(first, record->inkSystem);
            }
            run = ktr::test::RunKtr(folder, {"status", "Label"});
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_NE(run.out.find(c.statusText), std::string::npos) << run.out;
            EXPECT_NE(run.out.find(throughService ? "through the status service" : "from the printer's port"),
                      std::string::npos)
                << run.out;
            // A fault stays until it is cleared, and would otherwise show in the next case and in
            // the idle check after the loops.
            ASSERT_EQ(ktr::test::RunKtr(folder, {"printer", "fault", simulator_->address(), "clear"}).code, 0);
        }
    }
    auto run = ktr::test::RunKtr(folder, {"status", "Label"});
    EXPECT_NE(run.out.find("state: idle\n  errors: none\n  ink: cyan 100%"), std::string::npos) << run.out;
}

// `--watch` shows the state again every second until interrupted: a fault
// injected while it runs shows without starting it again.
TEST_F(StatusEndToEnd, WatchShowsAChangeUntilInterrupted) {
    const auto folder = store_.folder();
    auto watch = ktr::test::StartKtr(folder, "watch", {"status", "Label", "--watch"});
    ASSERT_GT(watch.pid, 0);
    // Looks for the text in the watcher's output for up to ten seconds, every 100 ms, as the child
    // process writes at its own pace.
    const auto shows = [&](const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            if (watch.Out().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    EXPECT_TRUE(shows("state: idle"));
    // Injected only after the idle state has been seen, so that both states are in the output for
    // the order check below.
    simulator_->device().Inject(*printer::ParseFault("paper-out"));
    EXPECT_TRUE(shows("errors: paper out"));
    const auto run = ktr::test::InterruptKtr(watch);
    EXPECT_EQ(run.code, -1); // ended by the interrupt, not by itself
    EXPECT_LT(run.out.find("state: idle"), run.out.find("errors: paper out"));
    simulator_->device().Inject({printer::Fault::Clear, 0});
}

// Faults of the connection: a late, a lost and a mangled reply each fail
// one query within its time bound, and the next one reads again.
TEST_F(StatusEndToEnd, ConnectionFaultsFailOneQueryWithoutHanging) {
    auto record = std::make_unique<gs::StatusRecord>();
    for (const char* fault : {"slow:2500", "drop", "garble"}) {
        SCOPED_TRACE(fault);
        printer::FaultRequest request = *printer::ParseFault(fault);
        simulator_->device().Inject(request);
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(GetStateBSCC(printer_, record.get()), -1);
        // The record is reused, and from the second fault on it holds the pointers of a good
        // query. A failed one must reset them, or the caller would read the old state.
        EXPECT_EQ(record->state, nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
        simulator_->device().Inject({printer::Fault::Clear, 0});
        EXPECT_EQ(GetStateBSCC(printer_, record.get()), 1);
        EXPECT_NE(record->state, nullptr);
    }
    // The monitor's mode: a reply slower than the read's bound is "nothing yet".
    simulator_->device().Inject({printer::Fault::SlowReplies, 2500});
    void* handle = nullptr;
    ASSERT_GE(NVQOpenPort("Label", portName_.c_str(), pc::kModeMonitor, 1, &handle), 1);
    Bytes buffer(4096);
    std::uint32_t count = 0;
    // In this mode a late reply is still a success, told apart by a count of zero; the status
    // query above returns -1 for the same delay.
    EXPECT_EQ(NVQReadPort(handle, buffer.data(), 4096, &count), 1);
    EXPECT_EQ(count, 0u);
    NVQClosePort(&handle);
    // Failed opens return the reason as a negative number: first a port of a kind the library does
    // not open, then a socket address that cannot be reached.
    EXPECT_EQ(NVQOpenPort("Label", "FILE:", pc::kModeMonitor, 1, &handle), -pc::kOpenPortKind);
    EXPECT_EQ(NVQOpenPort("Label", "socket://127.0.0.1:1", pc::kModeMonitor, 1, &handle), -pc::kOpenUnreachable);
}

TEST_F(StatusEndToEnd, WaitFunctionsReportProgressThenDone) {
    port::PostedMessageQueue dialog;
    SetWaitDialog(printer_, dialog.handle());
    simulator_->device().Inject({printer::Fault::Busy, 2});
    // WaitEndDlg blocks until the printer is free, so it runs on its own thread while this one
    // takes the messages it posts.
    std::thread worker([&] { WaitEndDlg(printer_); });
    bool progress = false, done = false;
    // Up to 100 takes of 100 ms each, about ten seconds for a printer that is busy for two.
    for (int i = 0; i < 100 && !done; ++i) {
        const auto m = dialog.Take(std::chrono::milliseconds(100));
        if (!m) continue;
        if (m->message == gs::kWaitProgress) {
            EXPECT_EQ(m->wParam, 3u);
            ASSERT_EQ(m->data.size(), 2u);
            EXPECT_EQ(m->data[0], 2); // two steps (seconds)
            EXPECT_FALSE(done);
            progress = true;
        }
        done = m->message == gs::kWaitDone;
    }
    worker.join();
    EXPECT_TRUE(progress);
    EXPECT_TRUE(done);

    // StopOrWait on an idle printer reports at once; with no dialog it stops.
    std::thread idle([&] { StopOrWait(printer_); });
    const auto m = dialog.Take(std::chrono::seconds(5));
    idle.join();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->message, gs::kWaitDone);
    simulator_->device().Inject({printer::Fault::PaperOut, 0});
    std::thread stuck([&] { StopOrWait(printer_); });
    // Gives the thread time to enter its wait on the stopped printer before the dialog is taken
    // away.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // The fault is left in place, so removing the dialog is what ends the wait. The join shows
    // that it returned, and the empty queue that no message was posted.
    SetWaitDialog(printer_, nullptr);
    stuck.join();
    EXPECT_FALSE(dialog.Take(std::chrono::milliseconds(10)).has_value());
}

TEST_F(StatusEndToEnd, ServiceChecksEveryRequestAndKeepsItsConnection) {
    StartService();
    EXPECT_TRUE(port::IsServiceRunning(port::kStatusServiceName));
    struct stat info {};
    ASSERT_EQ(::stat((runtime_ / "ktr-pipes").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    EXPECT_EQ(AskService(kRequestStatus, "No such printer", "").first, kResultCommError);
    EXPECT_EQ(AskService(kRequestStatus, "Label", "socket://127.0.0.1:2").first, kResultCommError);
    // 77 is not among the request codes, so it must be refused though the printer and port are
    // good.
    EXPECT_EQ(AskService(77, "Label", portName_).first, kResultCommError);
    // A name without its terminator, and a request of a wrong size.
    auto bad = BuildRequest(kRequestStatus, "HOST\\user", "Label", portName_);
    // Overwrites the whole 441-byte field, so that no terminator is left inside it.
    std::memset(bad.data() + kPrinterOffset, 'x', kPrinterBytes);
    Bytes reply;
    ASSERT_TRUE(port::CallPipe(port::kStatusServicePipe, bad, reply, kReplyBytes, 5000));
    // A refused request still gets a reply. Its result is -1, which is FF in all four bytes, so
    // the first one is enough to look at.
    EXPECT_EQ(reply[0], 0xFF);
    // 100 bytes is none of the accepted sizes of 1017, 1016 and 4.
    const Bytes shortRequest(100, 0);
    ASSERT_TRUE(port::CallPipe(port::kStatusServicePipe, shortRequest, reply, kReplyBytes, 5000));
    EXPECT_EQ(reply[0], 0xFF);

    // The status monitor's way: a 1016-byte first request, then codes only.
    port::PipeHandle pipe = port::ConnectPipe(port::kStatusServicePipe);
    ASSERT_NE(pipe, nullptr);
    const auto first = BuildRequest(kRequestStatus, "HOST\\user", "Label", portName_);
    // A full reply is 4 + 4096 = 4100 bytes. The limit of 4101 leaves room for one more, and the
    // next check wants exactly 4100.
    ASSERT_TRUE(port::TransactPipe(pipe, std::span(first).first(kMonitorRequestBytes), reply, 4101, 5000));
    ASSERT_EQ(reply.size(), kReplyBytes);
    EXPECT_EQ(reply[0], kResultText);
    EXPECT_EQ(std::memcmp(reply.data() + 4, "STA:", 4), 0);
    // These requests carry no name, so a good answer shows that the connection kept its printer.
    // The command between the two status requests answers "done" instead of text and must not
    // disturb that.
    for (const std::int32_t code : {kRequestStatus, kRequestCommand10, kRequestStatus}) {
        const std::uint8_t codeOnly[4] = {static_cast<std::uint8_t>(code), 0, 0, 0};
        ASSERT_TRUE(port::TransactPipe(pipe, codeOnly, reply, 4101, 5000));
        EXPECT_EQ(reply[0], code == kRequestStatus ? kResultText : kResultDone);
    }
    port::ClosePipe(pipe);
    // A code-only request opening a connection names no printer.
    const std::uint8_t codeOnly[4] = {0, 0, 0, 0};
    // The four zero bytes are a valid status code, so the refusal can come only from the missing
    // printer.
    ASSERT_TRUE(port::CallPipe(port::kStatusServicePipe, codeOnly, reply, kReplyBytes, 5000));
    EXPECT_EQ(reply[0], 0xFF);
}

// ktr print asks the service, where one runs, why its job waits.
TEST_F(StatusEndToEnd, APrintWaitingForAStoppedPrinterAsksTheService) {
    StartService();
    const auto folder = store_.folder();
    const auto image = folder / "label.pnm";
    {
        // The inner block closes the stream, so the file is complete before ktr opens it.
        std::ofstream out(image, std::ios::binary);
        // An 8 by 8 binary greymap needs 64 bytes of pixels; zero is black.
        out << "P5 8 8 255\n" << std::string(64, '\0');
    }
    // Set up as a person sets up a printer (the fixture's has no driver data).
    ASSERT_EQ(ktr::test::RunKtr(folder, {"printer", "add", "Served", "--port", portName_, "-q"}).code, 0);
    // Opened before the print starts, so the job meets a stopped printer from the beginning.
    simulator_->device().Inject(*printer::ParseFault("cover-open"));
    auto running =
        ktr::test::StartKtr(folder, "print", {"print", image.string(), "--printer", "Served", "--black", "--bits"});
    bool told = false;
    // Waits up to 1200 times 50 ms, about a minute, and gives up early once the process has
    // written to its error file.
    for (int i = 0; i < 1200 && !told && ktr::test::ReadFileText(running.errFile).empty(); ++i) {
        told = running.Out().find("waiting: the printer is stopped: cover open (close the cover; Ctrl+C cancels)") !=
               std::string::npos;
        if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(told) << running.Out();
    // With the cover closed again the same process must go on and finish its job without being
    // restarted.
    simulator_->device().Inject({printer::Fault::Clear});
    const auto run = ktr::test::WaitKtrWithin(running, 120);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("printed 1 page as job "), std::string::npos) << run.out;
}

} // namespace
} // namespace ktr::service::test
