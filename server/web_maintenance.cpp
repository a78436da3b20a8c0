/*
 * Runs one printer operation at a time on a worker thread and lets web requests watch and steer it
 * through a single State behind a mutex. StartMaintenance resets the view and starts Work, which
 * opens a utility session whose callbacks, OnMessage and OnWait, write into that view. A question
 * blocks the worker until AnswerMaintenance, a timeout or StopMaintenance wakes it. Requests get
 * copies of the view, so a page is written without the lock held. The folder has to be set before
 * the first start, because Work reads it from State.
 */
#include "server/web_maintenance.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/message_box.h"
#include "platform/text.h"
#include "tools/ktr/utility_session.h"
#include "ui/core/property_sheet_context.h"
#include "ui/utility/head_alignment.h"
#include "ui/utility/maintenance.h"
#include "ui/utility/printer_query.h"
#include "ui/utility/printer_report.h"

namespace ktr::server {

namespace {

// Both the buttons' order on the page and the keys StartMaintenance accepts. Work handles "report"
// and "alignment" itself and looks up other keys with FindMaintenance, so a new key needs a branch
// there or a match in that lookup; otherwise the operation ends as Failed.
constexpr WebOperation kOperations[] = {
    {"cleaning", "Cleaning", "Cleans the print head. It uses a little ink."},
    {"deep-cleaning", "Deep cleaning",
     "Cleans the print head thoroughly when cleaning did not help. It uses more ink."},
    {"feed", "Paper feed", "Feeds the paper to the next label."},
    {"head-refresh", "Head refresh", "Refreshes the print head's nozzles."},
    {"cutter-check", "Cutter check", "Checks that the cutter works."},
    {"report", "Information report", "Reads the printer's information and settings as a text file to download."},
    {"alignment", "Head-alignment pattern",
     "Prints the head-alignment pattern; its readings are set with the utility page or 'ktr align'."},
};

// MB_ button kinds.
constexpr std::uint32_t kButtonMask = 0x0F;
constexpr std::uint32_t kOk = 0x00;
constexpr std::uint32_t kOkCancel = 0x01;
constexpr std::uint32_t kYesNoCancel = 0x03;
constexpr std::uint32_t kYesNo = 0x04;
constexpr std::uint32_t kRetryCancel = 0x05;

// A question nobody answers is answered No or Cancel after this.
constexpr auto kAnswerTime = std::chrono::minutes(10);
// How long a stopping server waits for an operation to end.
constexpr auto kStopTime = std::chrono::seconds(10);
// A wait dialog ticks every 50 ms; one not heard of for longer has ended.
constexpr auto kWaitGone = std::chrono::milliseconds(500);

struct State {
    std::mutex mutex;
    // Two kinds of waiter share this: the worker waiting for an answer, and StopMaintenance
    // waiting for the run to end. Each tests its own condition, so signals use notify_all.
    std::condition_variable answered;
    std::string folder;
    MaintenanceView view;
    std::optional<std::int32_t> answer;
    // One request to stop, used up by the next OnWait tick on the worker, whereas closing stays
    // set for good.
    bool stopWait = false;
    bool closing = false;
    std::chrono::steady_clock::time_point lastWait;
    std::string report;
    std::thread::id workerId;
    std::thread worker;
};

State& Shared() {
    static State state;
    return state;
}

// The answer that stands in for a person who gives none. The low four bits choose it: 0x24 (a
// question icon with Yes and No) masks to 0x04 and gives No, while OK with Cancel gives Cancel.
std::int32_t RefusalOf(std::uint32_t style) {
    switch (style & kButtonMask) {
    case kYesNo:
    case kYesNoCancel: return port::kChoseNo;
    case kOk: return port::kChoseOk;
    default: return port::kChoseCancel;
    }
}

std::string_view LabelOf(std::int32_t answer) {
    switch (answer) {
    case port::kChoseOk: return "OK";
    case port::kChoseCancel: return "Cancel";
    case port::kChoseRetry: return "Retry";
    case port::kChoseYes: return "Yes";
    case port::kChoseNo: return "No";
    default: return "?";
    }
}

// A message box on the worker: one that only tells is kept for the page;
// a question waits for the person's answer.
std::int32_t OnMessage(const std::string& text, std::uint32_t style) {
    State& s = Shared();
    std::unique_lock lock(s.mutex);
    // A message box of another thread (a print job's) is not the page's: it
    // gets its first button, as without a handler, but never a retry.
    if (std::this_thread::get_id() != s.workerId) {
        return (style & kButtonMask) == kRetryCancel ? port::kChoseCancel : ButtonsOf(style).front().first;
    }
    s.view.waitMessage.clear();
    s.view.waitProgress.clear();
    if ((style & kButtonMask) == kOk) {
        s.view.messages.push_back(text);
        return port::kChoseOk;
    }
    s.view.question = text;
    s.view.questionStyle = style;
    ++s.view.questionId;
    s.answer.reset();
    // The lock is released during this wait, which is what lets ViewMaintenance show the question
    // and AnswerMaintenance store a reply. The condition also covers a reply that comes before a
    // wakeup is noticed.
    s.answered.wait_for(lock, kAnswerTime, [&s] { return s.answer.has_value() || s.closing; });
    const std::int32_t answer = s.answer.value_or(RefusalOf(style));
    s.answer.reset();
    // An empty question marks that none is open, so a reply arriving after the timeout is refused
    // by AnswerMaintenance.
    s.view.question.clear();
    s.view.messages.push_back(text + " \xE2\x80\x94 " + std::string(LabelOf(answer)));
    return answer;
}

bool OnWait(const std::string& message, const std::string& progress) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    // True means go on waiting. Waits of other threads are left alone and do not show on the page.
    if (std::this_thread::get_id() != s.workerId) return true;
    s.view.waitMessage = message;
    s.view.waitProgress = progress;
    s.lastWait = std::chrono::steady_clock::now();
    if (s.stopWait || s.closing) {
        // Cleared so that one press of Stop ends one wait; left set, it would also end the next
        // wait of the same operation.
        s.stopWait = false;
        return false;
    }
    return true;
}

void Say(const std::string& text) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    s.view.messages.push_back(text);
}

// The report is drawn up in the private folder and kept in memory.
Outcome Report(PropertySheetContext& ctx, const std::string& folder, std::string& report) {
    const std::filesystem::path file = std::filesystem::path(folder) / "information-report.txt";
    std::error_code ec;
    // A file left by an earlier run must not be taken for this run's report. The error code keeps
    // a missing file from throwing.
    std::filesystem::remove(file, ec);
    const auto result = WritePrinterReport(ctx, file, nullptr, [] { return true; });
    if (!result) return Outcome::Failed;
    if (*result != kQuerySuccess) {
        ShowQueryResult(nullptr, *result);
        return Outcome::Failed;
    }
    std::ifstream in(file, std::ios::binary);
    report.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(file, ec);
    // An empty file counts as a failure even when the query succeeded, so the page offers no empty
    // download.
    return report.empty() ? Outcome::Failed : Outcome::Done;
}

Outcome Alignment(PropertySheetContext& ctx) {
    if (TooSmallForAlignment(ctx.working.currentPaper)) {
        Say("The printer's paper is too small for head alignment.");
        return Outcome::Failed;
    }
    StoreAlignmentPaperClass(ctx);
    return PrintAlignmentPattern(nullptr, ctx);
}

void Work(const std::string& printer, const std::string& key) {
    State& s = Shared();
    tool::UtilityPrompts prompts;
    prompts.message = OnMessage;
    prompts.wait = OnWait;
    Outcome outcome = Outcome::Failed;
    std::string report;
    {
        // The inner block closes the session before running turns false below. The next operation
        // can therefore not start while this one's session is still open.
        tool::UtilitySession session(prompts);
        std::string error;
        if (!session.Open(FromUtf8(printer), error)) {
            Say("The printer cannot be reached: " + error + ".");
        } else if (key == "report") {
            outcome = Report(session.context(), s.folder, report);
        } else if (key == "alignment") {
            outcome = Alignment(session.context());
        } else if (const auto operation = FindMaintenance(key)) {
            outcome = RunMaintenance(*operation, nullptr, session.context());
        }
    }
    // The lock is taken only now, after the long work, since the callbacks take the same mutex and
    // would deadlock if it were held throughout.
    std::lock_guard lock(s.mutex);
    s.view.running = false;
    s.view.waitMessage.clear();
    s.view.waitProgress.clear();
    s.view.succeeded = outcome == Outcome::Done;
    switch (outcome) {
    case Outcome::Done: s.view.result = key == "report" ? "The report is ready." : "Done."; break;
    case Outcome::Declined: s.view.result = "Not carried out."; break;
    case Outcome::Failed: s.view.result = "Did not complete."; break;
    }
    s.report = std::move(report);
    s.view.hasReport = s.view.succeeded && key == "report";
    s.answered.notify_all(); // StopMaintenance may be waiting for the end
}

} // namespace

std::span<const WebOperation> WebOperations() { return kOperations; }

const WebOperation* FindWebOperation(std::string_view key) {
    for (const auto& op : kOperations) {
        if (op.key == key) return &op;
    }
    return nullptr;
}

// The order matters: the first entry is also what OnMessage returns to threads other than the
// worker. A kind not listed here gets a single OK button.
std::vector<std::pair<std::int32_t, std::string_view>> ButtonsOf(std::uint32_t style) {
    std::vector<std::int32_t> answers;
    switch (style & kButtonMask) {
    case kOkCancel: answers = {port::kChoseOk, port::kChoseCancel}; break;
    case kYesNoCancel: answers = {port::kChoseYes, port::kChoseNo, port::kChoseCancel}; break;
    case kYesNo: answers = {port::kChoseYes, port::kChoseNo}; break;
    case kRetryCancel: answers = {port::kChoseRetry, port::kChoseCancel}; break;
    default: answers = {port::kChoseOk}; break;
    }
    std::vector<std::pair<std::int32_t, std::string_view>> buttons;
    buttons.reserve(answers.size());
    for (const std::int32_t a : answers) buttons.emplace_back(a, LabelOf(a));
    return buttons;
}

void SetMaintenanceFolder(const std::string& folder) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    s.folder = folder;
}

bool StartMaintenance(const std::string& printer, std::string_view key, std::string& error) {
    State& s = Shared();
    std::unique_lock lock(s.mutex);
    if (s.closing) {
        error = "The printer application is stopping.";
        return false;
    }
    if (s.view.running) {
        error = "Another maintenance operation is running.";
        return false;
    }
    if (FindWebOperation(key) == nullptr) {
        error = "There is no such maintenance operation.";
        return false;
    }
    // running is false here, and the worker clears it in its last locked section, so it no longer
    // needs the mutex held during this join. Assigning to a thread that is still joinable would
    // end the program.
    if (s.worker.joinable()) s.worker.join(); // it has finished
    const unsigned questionId = s.view.questionId;
    s.view = {};
    s.view.present = true;
    s.view.running = true;
    s.view.printer = printer;
    s.view.operation = std::string(key);
    s.view.questionId = questionId; // ids stay unique across operations
    s.report.clear();
    s.stopWait = false;
    s.answer.reset();
    s.worker = std::thread(Work, printer, std::string(key));
    // Set while the lock is still held. The callbacks take the same lock before they compare ids,
    // so even a very quick worker finds its own id here.
    s.workerId = s.worker.get_id();
    return true;
}

MaintenanceView ViewMaintenance() {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    MaintenanceView view = s.view;
    // No callback reports the end of a wait, so its text is dropped after ten missed ticks of 50
    // ms. Only the copy is cleared, and a later tick shows the wait again.
    if (std::chrono::steady_clock::now() - s.lastWait > kWaitGone) {
        view.waitMessage.clear();
        view.waitProgress.clear();
    }
    return view;
}

bool AnswerMaintenance(unsigned questionId, std::int32_t answer) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    // Refuses a reply when no question is open, when it comes from an outdated page (a form for
    // question 3 while 4 is open), or when a first reply is stored but the worker has not yet
    // woken to take it.
    if (s.view.question.empty() || questionId != s.view.questionId || s.answer) return false;
    bool offered = false;
    for (const auto& [value, label] : ButtonsOf(s.view.questionStyle)) offered = offered || value == answer;
    if (!offered) return false;
    s.answer = answer;
    s.answered.notify_all();
    return true;
}

void StopMaintenanceWait() {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    if (s.view.running) s.stopWait = true;
}

void DismissMaintenance() {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    // A running operation still needs its view, so only a finished one is forgotten. The question
    // number is carried over for the same reason as in StartMaintenance.
    if (s.view.running) return;
    const unsigned questionId = s.view.questionId;
    s.view = {};
    s.view.questionId = questionId;
    s.report.clear();
}

std::optional<std::string> MaintenanceReport(const std::string& printer) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    // Only the latest operation's report is kept, so starting another one or dismissing the result
    // makes it unavailable.
    if (!s.view.hasReport || s.view.printer != printer) return std::nullopt;
    return s.report;
}

void StopMaintenance() {
    State& s = Shared();
    std::unique_lock lock(s.mutex);
    s.closing = true;
    s.answered.notify_all();
    if (!s.worker.joinable()) return;
    // Questions are answered No and waits stopped at once; a wait the person
    // cannot stop either (the end of a head refresh) is not waited out: the
    // operation goes on in the printer, and the server stops.
    if (s.answered.wait_for(lock, kStopTime, [&s] { return !s.view.running; })) {
        // With closing set, StartMaintenance starts no new worker. The thread is moved out so that
        // the join runs without the lock.
        std::thread worker = std::move(s.worker);
        lock.unlock();
        worker.join();
    } else {
        s.worker.detach();
    }
}

} // namespace ktr::server
