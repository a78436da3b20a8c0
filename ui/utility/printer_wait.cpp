/*
 * Runs a modal dialog around one waiting function of the status library. The chosen variant
 * selects a table row that fixes the message, the worker, the buttons and the progress display;
 * Initialise sets up the controls and then starts the worker on its own thread. Progress, ink
 * errors and completion come back as posted messages, while the person's answers come through
 * Command. Both paths, and a worker that cannot be started, meet in End, which withdraws the
 * window from the library, joins the thread and closes the dialog with the end code. The order
 * matters: the window is named before the thread starts and withdrawn before the join.
 */
#include "ui/utility/printer_wait.h"

#include <array>
#include <cstring>
#include <string>
#include <thread>

#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/screen_dpi.h"
#include "ui/paper/dialog_layout.h"
#include "ui/utility/status_library.h"
#include "ui/utility/text_fill.h"

namespace ktr {

namespace {

using namespace wait;

// What the stop button and the dialog's own commands do.
enum class Stopping {
    Plain,         // the button or Cancel ends with 2
    Hidden,        // no button; OK ends with 2
    CleaningStart, // no button; OK or Cancel ends with 2, command 6 with 6
    InkReplace,    // the button, OK or Cancel ends with 2
    AskInk,        // the button or Cancel asks 4117; OK ends with 2
    InkDrain,      // as AskInk, then message 4053; command 6 shows 4057
    AskInsert,     // the button or Cancel asks 4116; OK ends with 2
};

enum class Progress { None, Steps, InkSteps };

// One row per wait: the text id of the message, the name under which the worker is looked up, the
// meaning of the commands, the progress texts, and whether the window's close command is greyed.
struct Variant {
    std::uint16_t message;
    const char* worker;
    Stopping stopping;
    Progress progress;
    bool closeGreyed;
};

constexpr std::uint32_t kAskStopInk = 4117;
constexpr std::uint32_t kAskStopInsert = 4116;
constexpr std::uint32_t kMessageInkFailed = 4053;
constexpr std::uint32_t kMessagePrinterError = 4057;

// In the order of PrinterWait.
constexpr Variant kVariants[] = {
    {4679, "StopOrWait", Stopping::Plain, Progress::None, false},
    {4681, "StopOrWait", Stopping::Plain, Progress::None, false},
    {5254, "ReleaseInkTankWait", Stopping::Plain, Progress::None, false},
    {5255, "WaitEndDlg", Stopping::Hidden, Progress::Steps, true},
    {5256, "WaitEndDlg", Stopping::Hidden, Progress::Steps, true},
    {5270, "WaitClnStart", Stopping::CleaningStart, Progress::None, true},
    {4679, "StopOrWaitCRInkReplace", Stopping::InkReplace, Progress::None, false},
    {4682, "WaitEndDlg", Stopping::AskInk, Progress::InkSteps, false},
    {4683, "StopOrWaitCRInkRemove", Stopping::AskInk, Progress::None, false},
    {4684, "MInkDrainsWaitEndDlg", Stopping::InkDrain, Progress::InkSteps, false},
    {4685, "StopOrWaitCRInkInsert", Stopping::AskInsert, Progress::None, false},
    {4686, "StopOrWaitCRInkFill", Stopping::Hidden, Progress::InkSteps, true},
};
// The constructor indexes the table with the enumerator's value, so a new wait needs its row at
// the same position. This check catches a missing row but not two swapped ones.
static_assert(std::size(kVariants) == static_cast<std::size_t>(PrinterWait::InkFill) + 1);

// Error entries of the ink fill and the messages they give.
constexpr std::uint8_t kInkEmpty = 0x20;
constexpr std::uint32_t kMessageTankMissing = 4063;
constexpr std::uint32_t kMessageInkOut = 4064;
constexpr std::uint32_t kMessageCoverOpen = 4067;
constexpr std::uint32_t kMessageWasteFull = 4065;
constexpr std::uint32_t kMessageFillError = 4066;
constexpr std::uint32_t kTextEmptyCaption = 4711;
constexpr std::uint32_t kTextEmptyIntro = 5273;
constexpr std::array<std::uint32_t, 4> kTextTanks = {5249, 5250, 5251, 5252};
constexpr std::uint32_t kStyleOkWarning = 0x30;
// Ends the list of error entries. It is as long as two entries, so it is compared before the bytes
// are taken as a code and its detail.
constexpr char kEntriesEnd[] = "DSC:";
constexpr std::size_t kEntriesEndBytes = 4;

// Codes without a case, such as 6 or 8, give the general fill error. Code 0x20 does not get here,
// because ShowInkErrors builds its own text for it.
std::uint32_t MessageForEntry(std::uint8_t code) {
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4: return kMessageTankMissing;
    case 5:
    case 7:
    case 9: return kMessageInkOut;
    case 10: return kMessageCoverOpen;
    case 0x23:
    case 0x2B: return kMessageWasteFull;
    default: return kMessageFillError;
    }
}

constexpr port::ControlTemplate kControls[] = {
    {kMessage, port::ControlKind::Text, 12, 12, 296, 40, u""},
    {kMarquee, port::ControlKind::Progress, 12, 58, 296, 14, u""},
    {kProgress, port::ControlKind::Text, 12, 78, 296, 14, u""},
    {kStop, port::ControlKind::Button, 116, 100, 88, 24, u"Cancel"},
};
constexpr port::DialogTemplate kWaitTemplate{wait::kTemplate, 320, 134, kControls, std::size(kControls)};
// The layout below stores a pointer into this array, so the array must live as long as the layout
// does.
constexpr auto kPlacements = PlacementsOf(kControls);
constexpr DialogLayout kWaitLayout{320, 134, kPlacements.data(), kPlacements.size()};

// The members belong to the dialog's thread. The worker receives just the function and the printer
// pointer, so no lock is needed for ended_ or named_.
class PrinterWaitDialog : public port::DialogController {
public:
    PrinterWaitDialog(PrinterWait variant, PropertySheetContext& ctx)
        : variant_(kVariants[static_cast<std::size_t>(variant)]),
          first_(variant <= PrinterWait::IdleSetting),
          ctx_(ctx) {}
    // Joins the worker even if Destroy was not called; destroying a std::thread that is still
    // joinable would terminate the process.
    ~PrinterWaitDialog() override { StopWorker(); }
    PrinterWaitDialog(const PrinterWaitDialog&) = delete;
    PrinterWaitDialog& operator=(const PrinterWaitDialog&) = delete;

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        std::int32_t status = 0;
        ApplyDialogLayout(CurrentScreenDpi(), &dialog, &kWaitLayout, &status);
        const ControlText texts[] = {{kMessage, variant_.message}, {kStop, kTextStop}};
        SetControlTexts(dialog, texts);
        std::u16string title = LoadText(ctx_.model, kTextTitle);
        // Idle and IdleSetting use the title as loaded; the later variants get a trailing space.
        if (!first_) title += u' ';
        dialog.SetText(port::kWindow, title);
        // Hidden and CleaningStart have no stop button. It is disabled as well as hidden, and
        // Command still handles the other ids for these variants.
        const bool buttonShown = variant_.stopping != Stopping::Hidden && variant_.stopping != Stopping::CleaningStart;
        dialog.Show(kStop, buttonShown);
        dialog.Enable(kStop, buttonShown);
        const bool progress = variant_.progress != Progress::None;
        dialog.Show(kMarquee, progress);
        dialog.Show(kProgress, progress);
        dialog.SetText(kProgress, u"");
        if (progress) {
            dialog.SetRange(kMarquee, 0, 100);
            dialog.StartTimer(kMarqueeTimer, kMarqueeMilliseconds);
        }
        if (variant_.closeGreyed) port::EnableCloseCommand(dialog, false);
        // Comes last because it may call End at once, and because messages from the worker need
        // the controls to be set up already.
        StartWorker();
    }

    void Timer(std::uint32_t id) override {
        if (id != kMarqueeTimer || !dialog_) return;
        // The range 0 to 100 has 101 positions, so after 100 the bar starts again at 0.
        dialog_->SetPosition(kMarquee, (dialog_->Position(kMarquee) + 1) % 101);
    }

    void Posted(std::uint32_t message, std::uintptr_t parameter, std::span<const std::uint8_t> data) override {
        // Messages still queued when the wait ended are dropped here, so a late completion cannot
        // change the end code or write to the controls.
        if (ended_) return;
        if (message == gs::kWaitDone) {
            End(kWaitDone);
        } else if (message == gs::kWaitProgress) {
            ShowProgress(parameter, data);
        } else if (message == gs::kWaitInkErrors && variant_.stopping == Stopping::Hidden &&
                   variant_.progress == Progress::InkSteps) {
            ShowInkErrors(data);
        }
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (ended_ || what != port::Notification::Clicked) return;
        const bool button = id == kStop;
        const bool ok = id == port::kCommandOk;
        const bool cancel = id == port::kCommandCancel;
        switch (variant_.stopping) {
        case Stopping::Plain:
            if (button || cancel) End(kWaitStopped);
            break;
        case Stopping::Hidden:
            if (ok) End(kWaitStopped);
            break;
        case Stopping::CleaningStart:
            if (ok || cancel) End(kWaitStopped);
            if (id == port::kCommandYes) End(kWaitAnsweredYes);
            break;
        case Stopping::InkReplace:
            if (button || ok || cancel) End(kWaitStopped);
            break;
        case Stopping::AskInk:
        case Stopping::AskInsert:
            // The stop button and Cancel need a confirmed question, while OK goes straight to the
            // end. The wait goes on behind the question; if the printer finishes meanwhile, End
            // has already run and the later call does nothing.
            if ((button || cancel) && !Confirm()) break;
            if (button || cancel || ok) End(kWaitStopped);
            break;
        case Stopping::InkDrain:
            if ((button || cancel) && !Confirm()) break;
            if (button || cancel || ok) {
                ShowDriverMessage(dialog_, kMessageInkFailed);
                End(kWaitStopped);
            } else if (id == port::kCommandYes) {
                ShowDriverMessage(dialog_, kMessagePrinterError);
                End(kWaitStopped);
            }
            break;
        }
    }

    void Destroy() override {
        if (dialog_) dialog_->StopTimer(kMarqueeTimer);
        StopWorker();
    }

private:
    bool Confirm() {
        const std::uint32_t question = variant_.stopping == Stopping::AskInsert ? kAskStopInsert : kAskStopInk;
        // Anything but No counts as consent to stop, including an answer that is neither Yes nor
        // No.
        return ShowDriverMessage(dialog_, question) != port::kChoseNo;
    }

    void StartWorker() {
        // Without the library function or a message window the dialog ends with -1, which lets the
        // caller tell this from a stopped wait.
        WaitingFunction worker = FindWaitingFunction(ctx_, variant_.worker);
        port::WindowHandle window = dialog_->MessageWindow();
        if (!worker || !window) {
            End(kWaitNoDialog);
            return;
        }
        // The library must know the window before the worker asks for it.
        NameWaitWindow(ctx_, window);
        named_ = true;
        void* printer = ctx_.printer;
        // The lambda copies both pointers and does not capture `this`, so the thread holds no
        // reference to the dialog object.
        worker_ = std::thread([worker, printer] { worker(printer); });
    }

    // A worker whose window is no longer named stops at its next poll; the
    // dialog waits for it so that no thread outlives the wait.
    void StopWorker() {
        // Withdrawing the name comes before the join, since that is what makes the worker return;
        // the other way round the join could wait until the printer is ready. A second call finds
        // both conditions false and does nothing.
        if (named_) NameWaitWindow(ctx_, nullptr);
        named_ = false;
        if (worker_.joinable()) worker_.join();
    }

    void End(std::int32_t code) {
        if (ended_) return;
        // Set before the join and the closing, so a nested or repeated call returns early and the
        // first end code stands.
        ended_ = true;
        StopWorker();
        if (dialog_) port::EndModalDialog(*dialog_, code);
    }

    void ShowProgress(std::uintptr_t kind, std::span<const std::uint8_t> data) {
        if (data.size() < 2 || variant_.progress == Progress::None) return;
        const std::uint8_t b0 = data[0], b1 = data[1];
        std::u16string text;
        if (kind == kProgressSteps) {
            const std::u16string format =
                LoadText(ctx_.model, variant_.progress == Progress::InkSteps ? kTextInkSteps : kTextSteps);
            // The second byte fills the first number and the first byte the second: bytes 5 and 2
            // give the numbers 2, 5. With a first byte of 0 the numbers are left out and the text
            // is cut at its parenthesis.
            text = b0 != 0 ? FillNumbers(format, {b1, b0}) : std::u16string(CutAtParenthesis(format));
        } else if (kind == kProgressMinutes && variant_.progress == Progress::Steps) {
            const std::u16string format = LoadText(ctx_.model, kTextMinutes);
            text = b0 != 0 ? FillNumbers(format, {b0}) : std::u16string(CutAtParenthesis(format));
        } else {
            return;
        }
        dialog_->SetText(kProgress, text);
    }

    void ShowInkErrors(std::span<const std::uint8_t> entries) {
        // Entries are pairs of code and detail; a single byte left at the end is ignored.
        for (std::size_t at = 0; at + 1 < entries.size(); at += 2) {
            if (entries.size() - at >= kEntriesEndBytes &&
                std::memcmp(entries.data() + at, kEntriesEnd, kEntriesEndBytes) == 0) {
                return;
            }
            const std::uint8_t code = entries[at], detail = entries[at + 1];
            std::int32_t answer = 0;
            if (code == kInkEmpty) {
                std::u16string text = LoadText(ctx_.model, kTextEmptyIntro);
                for (std::size_t bit = 0; bit < kTextTanks.size(); ++bit) {
                    // Bits 0 to 3 of the detail name the empty tanks: 0x05 adds the texts 5249 and
                    // 5251, each on its own line.
                    if (detail & (1u << bit)) text += u"\r\n" + LoadText(ctx_.model, kTextTanks[bit]);
                }
                answer = port::ShowMessageBox(dialog_, text, LoadText(ctx_.model, kTextEmptyCaption), kStyleOkWarning);
            } else {
                answer = ShowDriverMessage(dialog_, MessageForEntry(code));
            }
            // OK ends the list, so the next entry is shown only after a different answer.
            if (answer == port::kChoseOk) return;
        }
    }

    const Variant& variant_;
    const bool first_;
    PropertySheetContext& ctx_;
    port::Dialog* dialog_ = nullptr;
    std::thread worker_;
    bool named_ = false;
    bool ended_ = false;
};

} // namespace

const port::DialogTemplate& PrinterWaitTemplate() { return kWaitTemplate; }

std::int32_t RunPrinterWait(PrinterWait variant, port::Dialog* owner, PropertySheetContext& ctx) {
    PrinterWaitDialog controller(variant, ctx);
    return port::RunModalDialog(owner, kWaitTemplate, controller);
}

} // namespace ktr
