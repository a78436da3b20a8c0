/*
 * Runs the monitor's main window: posted messages and user commands change the decoder's record
 * and a few members, and one refresh then rebuilds the controls from them. Status bytes also
 * decide whether the cancel button is usable and whether the window comes up by itself. Cancelling
 * and the printer commands go straight to the printer's port, or wait with the status thread as a
 * pending request when the printer is behind a server whose service is not running. Initialisation
 * has to come first, because it supplies the dialog the other steps use and starts the status
 * thread last. Closing saves the choices and the position once, and messages posted after it are
 * dropped.
 */
#include "sm/monitor_window.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "outside/an/zrt45an.h"
#include "platform/autostart.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/notify_icon.h"
#include "platform/text.h"
#include "platform/window_menu.h"
#include "sm/about_box.h"
#include "sm/command_line.h"
#include "sm/instance_name.h"
#include "sm/monitor_messages.h"
#include "sm/service_exchange.h"

namespace ktr::sm {

namespace {

using port::ControlKind;

constexpr std::uint32_t kStyleYesNoWarning = 0x04 | 0x30; // MB_YESNO | MB_ICONWARNING
// These values are compared with byte 4 of the status bytes, and kStateOperatorStop also with the
// record's summaryState.
constexpr std::uint32_t kStateOperatorStop = 3;
constexpr std::uint32_t kStateMaintenance = 4;
constexpr std::uint32_t kStateError = 5;
// One place further down an::kInkGaugeCodes is one step of ten percent less ink.
constexpr std::int32_t kGaugeStep = 10;
constexpr std::int32_t kGaugeFull = 100;
constexpr std::int32_t kControlCancelJob = 0;
constexpr std::uint8_t kSlowCode = 2; // the decoder's own code: a read takes longer than 2 s
constexpr std::int32_t kEndFailed = -1;
constexpr std::int32_t kSavePosition = 3;
constexpr char16_t kEllipsis[] = u"...";

constexpr port::ControlTemplate kControls[] = {
    {kStateText, ControlKind::Text, 10, 10, 300, 16, u""},
    {kJobText, ControlKind::Text, 10, 30, 300, 16, u""},
    {kErrorList, ControlKind::ListView, 10, 50, 300, 80, u""},
    {kInkChoice, ControlKind::Combo, 10, 140, 120, 100, u""},
    {kInkGauge, ControlKind::Progress, 140, 140, 120, 16, u""},
    {kInkPercent, ControlKind::Text, 270, 140, 40, 16, u""},
    {kCancelButton, ControlKind::Button, 210, 170, 100, 24, u"Cancel Printing"},
    {kMenuText, ControlKind::Text, 10, 200, 300, 16, u""},
    {kTrayIcon, ControlKind::Icon, 0, 0, 1, 1, u""},
    {1013, ControlKind::Button, 0, 0, 1, 1, u""},
    {1014, ControlKind::Button, 0, 0, 1, 1, u""},
    {1020, ControlKind::Button, 0, 0, 1, 1, u""},
    {1021, ControlKind::Button, 0, 0, 1, 1, u""},
};
constexpr port::DialogTemplate kTemplate{kMonitorDialogId, 320, 224, kControls, std::size(kControls)};

// The order matters: a name's place becomes its index in the ink list, and Refresh uses that index
// to read record_.inkCode.
const char16_t* const kInkNames[an::kInkCount] = {u"Cyan", u"Magenta", u"Yellow", u"Black"};

struct ErrorName {
    std::uint8_t code;
    const char* name;
};
constexpr ErrorName kErrorNames[] = {
    {0x01, "ink tank missing"}, {0x05, "ink low"},   {0x0A, "ink-tank cover open"}, {0x20, "ink tank empty"},
    {0x23, "cleaning failed"},  {0x40, "paper out"}, {0x41, "cover open"},          {0x42, "cutter jammed"},
};

// The code comes first in hex, then its name if the table has one, then a detail other than 0 in
// brackets. Code 0x41 with detail 3 gives "0x41 cover open (3)"; a code without a name gives the
// hex number alone.
std::string ErrorText(const an::ErrorEntry& e) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", e.code);
    std::string text = code;
    for (const ErrorName& n : kErrorNames) {
        if (n.code == e.code) text += std::string(" ") + n.name;
    }
    if (e.detail != 0) text += " (" + std::to_string(e.detail) + ")";
    return text;
}

const char* DisplayName(std::uint32_t mode) {
    switch (mode) {
    case an::kDisplayMinimised: return "minimised";
    case an::kDisplayTrayOnly: return "notification area";
    default: return "always shown";
    }
}

// Controller of dialog 101. It owns the decoded record, while the dialog and the status thread are
// held as plain pointers and are not deleted here. Optional functions in the setup are tested
// before use, so the window also works without texts or without a decoder.
class MonitorWindow : public port::DialogController {
public:
    // The view points at the member record_ itself, so the caller sees what later decoding writes
    // there; it is valid only as long as this controller lives.
    MonitorWindow(MonitorWindowSetup setup, const an::MonitorRecord** view) : s_(std::move(setup)) {
        if (view) *view = &record_;
    }

    // The order counts: the choices are loaded before ApplyDisplay acts on them, and the thread
    // starts last, when the controls it posts to are ready.
    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        if (s_.icon) dialog.SetIcon(port::kWindow, s_.icon);
        if (s_.text) dialog.SetText(port::kWindow, WindowTitle(s_.printer, s_.text(kTextWindowTitle), s_.port));
        for (port::ControlId id : kHiddenButtons) dialog.Show(id, false);
        for (const char16_t* name : kInkNames) dialog.AddItem(kInkChoice, name);
        dialog.SelectItem(kInkChoice, 0);
        dialog.SetRange(kInkGauge, 0, kGaugeFull);
        dialog.Enable(kCancelButton, false);
        dialog.Show(kTrayIcon, false);
        // MenuLines calls s_.text without a test of its own, so the menus are built only inside
        // this check.
        if (s_.text) {
            dialog.SetText(kCancelButton, s_.text(kTextCancelButton));
            port::SetWindowMenu(dialog, MenuLines(kMonitorMenu), false);
            port::SetWindowMenu(dialog, MenuLines(kMonitorSystemMenu), true);
        }
        LoadChoices();
        RestorePosition();
        ApplyDisplay();
        // This follows ApplyDisplay because that may restore the window, which would undo an
        // earlier hide.
        if (!s_.show) dialog.Show(port::kWindow, false);
        Refresh();
        // Without startThread the thread from the setup is kept, even if it is null. A start
        // function that returns null ends the dialog with kEndFailed, after a message if there are
        // texts.
        if (s_.startThread) {
            s_.thread = s_.startThread(dialog);
            if (!s_.thread) {
                if (s_.text) port::ShowMessageBox(dialog_, s_.text(kTextCannotStart), s_.printer, port::kStyleError);
                port::EndModalDialog(dialog, kEndFailed);
            }
        }
    }

    void Command(port::ControlId id, port::Notification) override {
        switch (id) {
        case kCancelButton: CancelPrinting(); break;
        // Nothing to store: the Refresh below reads the selected ink and moves the gauge to it.
        case kInkChoice: break;
        case kMenuAbout: RunAboutBox(dialog_, s_.text); break;
        case kMenuOnTop:
            onTop_ = !onTop_;
            port::KeepWindowOnTop(*dialog_, onTop_);
            break;
        case kMenuAutoStartOn: SetAutoStart(true); break;
        case kMenuAutoStartOff: SetAutoStart(false); break;
        case kMenuDisplayAlways:
        case kMenuDisplayMinimised:
        case kMenuDisplayTray:
            // The three menu ids are defined as the display mode values themselves, so the id is
            // stored without a conversion.
            choices_.displayMode = id;
            ApplyDisplay();
            break;
        case kMenuHelp: port::ShowHelpTopic(dialog_, s_.helpFile, kHelpTopic); break;
        case port::kCommandCancel: Close(); return;
        default:
            // The printer commands have consecutive ids from kMenuResume, so the offset picks both
            // question and code: 40019 gives i = 1, question 4761 and code 11.
            for (std::size_t i = 0; i < std::size(kCommandCodes); ++i) {
                if (id == kMenuResume + i) PrinterCommand(i);
            }
            break;
        }
        Refresh();
    }

    // Ends the delay begun by ApplyDisplay in notification-area mode. The timer is stopped first
    // so that it hides the window only once.
    void Timer(std::uint32_t id) override {
        if (id != kHideTimer) return;
        dialog_->StopTimer(kHideTimer);
        dialog_->Show(port::kWindow, false);
    }

    // Messages still queued when the window closes are dropped here, since the thread has been
    // stopped and the dialog ended by then. Apart from the close message, what is handled here
    // ends in a Refresh.
    void Posted(std::uint32_t message, std::uintptr_t wParam, std::span<const std::uint8_t> data) override {
        if (closed_) return;
        switch (message) {
        case kMsgJobNotice:
            // The decoder gets a job notice in two steps: the message with its wParam, then the
            // notice's bytes, which go into the record.
            if (s_.decoder.tellJobNotice) {
                s_.decoder.tellJobNotice(dialog_->MessageWindow(), message, wParam, 0);
            }
            Decode(an::kKindJobNotice, data);
            break;
        case kMsgStatusBytes: StatusArrived(data); break;
        case kMsgCancelButton: dialog_->Enable(kCancelButton, wParam != 0); break;
        case kMsgClose: Close(); return;
        case kMsgSecondStart:
            if (wParam == 1) BringUp();
            break;
        case kMsgTrayIcon:
            if (wParam == kTrayDoubleClick || wParam == kTrayRightClick) BringUp();
            break;
        case kMsgStateCode: DecodeState(DecoderCodeOf(static_cast<std::uint8_t>(wParam))); break;
        // A message without data leaves the online flag as it was. Job 0 clears the current job
        // but does not disable the cancel button; the status bytes or kMsgCancelButton do that.
        case kMsgCurrentJob:
            currentJob_ = static_cast<std::uint32_t>(wParam);
            if (!data.empty()) s_.online = data[0] != 0;
            if (currentJob_ != 0) dialog_->Enable(kCancelButton, true);
            break;
        case kMsgDisplay:
            if (wParam == 1) ApplyDisplay();
            // Values 2 and 3 act on the window alone and leave the chosen display mode unchanged.
            if (wParam == 2) port::MinimiseWindow(*dialog_);
            if (wParam == 3) dialog_->Show(port::kWindow, false);
            break;
        case kMsgRelayout: dialog_->SetColumns(kErrorList, {port::ListColumn{u"", 0}}); break;
        // kSlowCode is already a decoder code, so unlike the wParam of kMsgStateCode it does not
        // pass through DecoderCodeOf.
        case kMsgSlowRead: DecodeState(kSlowCode); break;
        case kMsgBringUp:
            // With online off, StatusArrived takes a state of 0 as it is, even with a job active,
            // until a kMsgCurrentJob with data sets the flag again.
            s_.online = false;
            BringUp();
            break;
        default: break;
        }
        Refresh();
    }

    // Covers a window that goes away without a close command; after an earlier Close this does
    // nothing.
    void Destroy() override { Close(); }

    void System(port::SystemEvent event) override {
        switch (event) {
        case port::SystemEvent::Suspend:
            if (s_.thread) s_.thread->Suspend();
            return;
        case port::SystemEvent::Resume:
            if (s_.thread) s_.thread->Resume();
            return;
        case port::SystemEvent::SessionEnd: Close(); return;
        }
    }

private:
    // Needs s_.text to be set, as calling an empty std::function throws. Separators and popup ends
    // get an empty text instead of a lookup.
    template <std::size_t N>
    std::vector<port::MenuLine> MenuLines(const MonitorMenuLine (&table)[N]) const {
        std::vector<port::MenuLine> lines;
        for (const MonitorMenuLine& l : table) {
            const bool texted = l.command != port::kMenuPopupEnd && l.command != port::kMenuSeparator;
            lines.push_back({l.command, texted ? s_.text(l.text) : std::u16string()});
        }
        return lines;
    }

    // The menus' check marks and greying follow the choices and the state.
    void RefreshMenu() {
        for (const port::ControlId mode : {kMenuDisplayAlways, kMenuDisplayMinimised, kMenuDisplayTray})
            port::CheckMenuCommand(*dialog_, mode, choices_.displayMode == mode);
        const bool autoStart = choices_.autoStart == an::kAutoStartOn;
        port::CheckMenuCommand(*dialog_, kMenuAutoStartOn, autoStart);
        port::CheckMenuCommand(*dialog_, kMenuAutoStartOff, !autoStart);
        port::CheckMenuCommand(*dialog_, kMenuOnTop, onTop_);
        for (std::size_t i = 0; i < std::size(kCommandCodes); ++i)
            port::EnableMenuCommand(*dialog_, kMenuResume + static_cast<port::ControlId>(i), PrinterCommandsEnabled());
    }

    std::u16string Text(std::uint32_t id) const { return s_.text ? s_.text(id) : std::u16string(); }

    // Merges one piece of input into record_, with `kind` telling the decoder what the bytes are.
    // Without a decoder the record keeps its initial values and the window shows dashes.
    void Decode(std::int32_t kind, std::span<const std::uint8_t> data) {
        if (s_.decoder.decode) {
            s_.decoder.decode(nullptr, kind, data.data(), static_cast<std::uint32_t>(data.size()), &record_);
        }
    }
    void DecodeState(std::uint8_t code) { Decode(an::kKindStateCode, std::span(&code, 1)); }

    // Handles one set of status bytes; five bytes are the least that hold the state. When state 1
    // is followed by 0 with no job active, printing has ended and the window comes up. When 0
    // follows 0 it comes up only if the record lists errors.
    void StatusArrived(std::span<const std::uint8_t> data) {
        constexpr std::size_t kStateByte = 4;
        if (data.size() <= kStateByte) return;
        std::uint32_t state = data[kStateByte];
        // Read before Decode rewrites the record, so it tells whether a job was active up to this
        // status.
        const bool jobActive = currentJob_ != 0 || record_.noticeJobActive != 0;
        // An online printer that reports 0 during a job is counted as state 1, which keeps the
        // cancel button enabled and the window from coming up in the middle of the job.
        if (s_.online && state == 0 && jobActive) state = 1;
        switch (state) {
        case 1:
        case 2:
        case kStateOperatorStop: dialog_->Enable(kCancelButton, true); break;
        case kStateMaintenance: dialog_->Enable(kCancelButton, false); break;
        default: break;
        }
        Decode(an::kKindStatusBytes, data);
        // While a question box is open the window is not brought up. previousState_ is still
        // updated below, and a pending cancelled_ stays set for a later status.
        if ((state == 0 || state == kStateError) && !askingCancel_) {
            const bool wasIdle = previousState_ == 0 || previousState_ == kStateError;
            if ((!wasIdle || record_.errorCount > 0) && !jobActive) BringUp();
            // After a cancel the window comes up even if a job still counts as active, and the
            // flag is used up by the first state 0 or 5 that gets here.
            if (cancelled_) {
                BringUp();
                cancelled_ = false;
            }
        }
        previousState_ = state;
    }

    // The window comes up: restored, and out of the notification area.
    void BringUp() {
        // A hide timer still running from notification-area mode would hide the restored window
        // again within half a second.
        dialog_->StopTimer(kHideTimer);
        HideTrayIcon();
        port::RestoreWindow(*dialog_);
    }

    // Puts the icon into the notification area; false when there is none.
    bool ShowTrayIcon() {
        const std::u16string tip = TrayTip(s_.printer, s_.text ? s_.text(kTextTray) : u"", s_.port);
        if (!port::AddNotifyIcon(*dialog_, {kTrayIconId, kMsgTrayIcon, s_.icon, tip})) return false;
        // Set only after the icon was really added, so HideTrayIcon removes no icon that is not
        // there.
        inTray_ = true;
        dialog_->SetText(kTrayIcon, tip);
        dialog_->Show(kTrayIcon, true);
        return true;
    }

    void HideTrayIcon() {
        dialog_->Show(kTrayIcon, false);
        if (!inTray_) return;
        port::RemoveNotifyIcon(*dialog_, kTrayIconId);
        inTray_ = false;
    }

    void ApplyDisplay() {
        switch (choices_.displayMode) {
        case an::kDisplayTrayOnly:
            // The window hides only behind an icon that brings it back;
            // without a notification area it stays on the task bar.
            if (ShowTrayIcon()) {
                dialog_->StartTimer(kHideTimer, kHideDelayMs);
            } else {
                port::MinimiseWindow(*dialog_);
            }
            break;
        case an::kDisplayMinimised:
            HideTrayIcon();
            port::MinimiseWindow(*dialog_);
            break;
        // A mode that is none of the known values becomes kDisplayAlways, so the menu's check mark
        // and the choice saved on closing are valid again.
        default:
            choices_.displayMode = an::kDisplayAlways;
            BringUp();
            break;
        }
    }

    // A result of 0 from getChoices leaves the defaults, because the values are read into a local
    // first. An existing auto-start entry then sets the choice to on whatever was saved; a missing
    // entry leaves the loaded value.
    void LoadChoices() {
        an::WakeUpChoices loaded{};
        if (s_.decoder.getChoices && s_.decoder.getChoices(s_.printer.c_str(), &loaded) != 0) choices_ = loaded;
        if (port::AutoStartExists(s_.printer)) choices_.autoStart = an::kAutoStartOn;
    }

    void RestorePosition() {
        an::WindowPoint point{};
        if (!s_.decoder.getWindowPoint || s_.decoder.getWindowPoint(s_.printer.c_str(), &point, sizeof point) == 0) {
            return;
        }
        // A rectangle without width or height, such as four zeros, is ignored and the dialog keeps
        // the place it was given.
        if (point.right > point.left && point.bottom > point.top) {
            dialog_->PlaceWindow({point.left, point.top, point.right, point.bottom});
        }
    }

    // The choice changes only after the entry was created or deleted, so after a failure the check
    // mark still shows the old setting.
    void SetAutoStart(bool on) {
        if (on) {
            if (!port::CreateAutoStart(s_.printer, s_.program, MakeCommandLine(s_.printer, s_.port, kModeStartup))) {
                return;
            }
        } else if (!port::DeleteAutoStart(s_.printer)) {
            return;
        }
        choices_.autoStart = on ? an::kAutoStartOn : an::kAutoStartOff;
    }

    // Saves the choices and the position, stops the status thread, takes
    // the icon out of the notification area and ends the window; once.
    void Close() {
        if (closed_ || !dialog_) return;
        // Set before the steps below, so that a Destroy arriving during or after them returns at
        // once.
        closed_ = true;
        if (s_.decoder.setChoices) s_.decoder.setChoices(s_.printer.c_str(), &choices_);
        if (s_.decoder.setWindowPoint) {
            const port::Rect r = dialog_->WindowRect();
            const an::WindowPoint point{r.left, r.top, r.right, r.bottom};
            s_.decoder.setWindowPoint(s_.printer.c_str(), kSavePosition, &point, sizeof point);
        }
        // The thread posts to this window, so it is stopped before the dialog ends.
        if (s_.thread) s_.thread->Stop();
        dialog_->StopTimer(kHideTimer);
        HideTrayIcon();
        port::EndModalDialog(*dialog_, 0);
    }

    // Without texts there is no question to show and the answer is no, so nothing is cancelled or
    // sent. The flag covers the printer commands' questions as well as the cancel question.
    bool Ask(std::uint32_t text, std::uint32_t caption) {
        if (!s_.text) return false;
        askingCancel_ = true;
        const bool yes =
            port::ShowMessageBox(dialog_, s_.text(text), s_.text(caption), kStyleYesNoWarning) == port::kChoseYes;
        askingCancel_ = false;
        return yes;
    }

    // Sends a control code through a freshly opened port.
    void SendPortCode(std::int32_t code) {
        const PortLibrary& pc = s_.portLibrary;
        if (!pc.complete()) return;
        void* handle = nullptr;
        const std::string printer = ToUtf8(s_.printer), portName = ToUtf8(s_.port);
        // Only a result above 0 counts as an open port. On failure nothing is sent and the caller
        // is not told.
        if (pc.open(printer.c_str(), portName.c_str(), 2, 1, &handle) <= 0) return;
        pc.reset(handle, code);
        pc.close(&handle);
    }

    bool ServiceRunning() const { return s_.serviceRunning && s_.serviceRunning(); }

    // After a yes the button stays disabled until a status or message enables it again, and
    // cancelled_ makes the window come up at the next idle or error state. Through a server
    // without its service, the status thread takes the request; otherwise the print job is
    // cancelled and the port gets the cancel code.
    void CancelPrinting() {
        if (!Ask(kTextCancelQuestion, kTextCancelCaption)) return;
        dialog_->Enable(kCancelButton, false);
        cancelled_ = true;
        if (s_.throughServer && !ServiceRunning()) {
            if (s_.thread) s_.thread->SetPendingRequest(kRequestCancel);
            return;
        }
        // The job from kMsgCurrentJob comes before the one from the job notice. With neither known
        // no print job is cancelled, but the code is still sent to the port.
        const std::uint32_t job = currentJob_ != 0 ? currentJob_ : record_.noticeJob;
        if (job != 0) port::CancelJob(s_.printerHandle, job);
        SendPortCode(kControlCancelJob);
    }

    // `which` indexes both the questions and the codes, so it must be 0, 1 or 2. The state is
    // tested again here, whatever the menu showed when the command was chosen.
    void PrinterCommand(std::size_t which) {
        if (!PrinterCommandsEnabled()) return;
        if (!Ask(kTextCommandQuestions[which], kTextCommandCaption)) return;
        if (!s_.throughServer || ServiceRunning()) {
            SendPortCode(kCommandCodes[which]);
        } else if (s_.thread) {
            s_.thread->SetPendingRequest(kCommandCodes[which]);
        }
    }

    // Rebuilds the shown state from the members alone, so it can be called after any change and as
    // often as needed.
    void Refresh() {
        if (!dialog_) return;
        std::u16string state = Text(kTextStateLabel) + u" ";
        switch (record_.link) {
        case an::Link::Ok:
        case an::Link::Waiting:
            if (!record_.hasStatus) {
                state += u"-";
                break;
            }
            // Summary states 0 to 5 have texts, so 3 shows text 4746; a higher one, such as 7, is
            // shown as its number.
            state += record_.summaryState < std::size(kTextStates) ? Text(kTextStates[record_.summaryState])
                                                                   : FromUtf8(std::to_string(record_.summaryState));
            break;
        case an::Link::NoReply: state += Text(kTextNoReply); break;
        case an::Link::Slow: state += Text(kTextSlow); break;
        case an::Link::CommError: state += Text(kTextCommError); break;
        }
        dialog_->SetText(kStateText, state);
        const std::uint32_t job = currentJob_ != 0 ? currentJob_ : record_.noticeJob;
        std::string jobText = "Job: -";
        if (job != 0) {
            jobText = "Job: " + std::to_string(job);
            // strnlen stops at the array's end, so a name that fills the field without a closing
            // zero is still read within bounds.
            const std::string document(record_.document, strnlen(record_.document, sizeof record_.document));
            if (!document.empty()) jobText += " " + document;
            if (record_.hasStatus && record_.jobOpen)
                jobText += ", " + std::to_string(record_.pagesPrinted) + " printed";
        }
        dialog_->SetText(kJobText, FromUtf8(jobText));
        dialog_->ClearRows(kErrorList);
        // The second limit keeps the loop inside the errors array if the count is larger than the
        // array.
        for (std::uint32_t i = 0; i < record_.errorCount && i < an::kMaxErrors; ++i) {
            dialog_->AddRow(kErrorList, {FromUtf8(ErrorText(record_.errors[i]))});
        }
        const std::int32_t ink = dialog_->SelectedItem(kInkChoice);
        // -1 stands for unknown: no ink selected, no status yet, or a code the gauge does not
        // know. The gauge then goes to 0 and the text reads "- %", which tells it apart from an
        // empty tank.
        const std::int32_t percent = ink >= 0 && ink < static_cast<std::int32_t>(an::kInkCount) && record_.hasStatus
                                         ? GaugePercent(record_.inkCode[static_cast<std::size_t>(ink)])
                                         : -1;
        dialog_->SetPosition(kInkGauge, percent < 0 ? 0 : percent);
        char percentText[8];
        std::snprintf(percentText, sizeof percentText, "%d%%", percent);
        dialog_->SetText(kInkPercent, percent < 0 ? u"- %" : FromUtf8(percentText));
        std::string menu = std::string("Display: ") + DisplayName(choices_.displayMode) +
                           "; auto-start: " + (choices_.autoStart == an::kAutoStartOn ? "on" : "off") +
                           "; on top: " + (onTop_ ? "on" : "off");
        if (PrinterCommandsEnabled()) menu += "; printer commands available";
        dialog_->SetText(kMenuText, FromUtf8(menu));
        RefreshMenu();
    }

    // hasStatus is needed as well, since summaryState means nothing before a status has been
    // decoded.
    bool PrinterCommandsEnabled() const { return record_.hasStatus && record_.summaryState == kStateOperatorStop; }

    MonitorWindowSetup s_;
    port::Dialog* dialog_ = nullptr;
    an::MonitorRecord record_{};
    // 0 means no current job; the job number from the last notice is used then.
    std::uint32_t currentJob_ = 0;
    // Starts as idle, so a first status of 0 or 5 brings the window up only if there are errors.
    std::uint32_t previousState_ = 0;
    bool askingCancel_ = false;
    bool cancelled_ = false;
    bool closed_ = false;
    // The icon is in the notification area (a control inside a hidden
    // window does not tell).
    bool inTray_ = false;
    // Kept for this run only: Close saves choices_ and the position, but not this.
    bool onTop_ = false;
    an::WakeUpChoices choices_{an::kDisplayAlways, an::kAutoStartOff};
};

} // namespace

const port::DialogTemplate& MonitorDialogTemplate() { return kTemplate; }

// The code's place in the table gives the percent: the first is 100, the fourth (i = 3) is 100 -
// 10 * 3 = 70.
std::int32_t GaugePercent(std::uint32_t inkCode) {
    for (std::size_t i = 0; i < std::size(an::kInkGaugeCodes); ++i) {
        if (an::kInkGaugeCodes[i] == inkCode) return kGaugeFull - kGaugeStep * static_cast<std::int32_t>(i);
    }
    return -1;
}

std::u16string TrayTip(std::u16string_view printer, std::u16string_view middle, std::u16string_view port) {
    std::u16string tip = std::u16string(printer) + u" " + std::u16string(middle) + u"\n" + std::u16string(port);
    if (tip.size() > kTrayTipChars) {
        // std::size counts the closing zero, so it is 4 for the three dots: 128 - 4 + 1 keeps 125
        // characters, and the dots bring the tip back to 128. The port is at the end and is cut
        // first.
        tip.resize(kTrayTipChars - std::size(kEllipsis) + 1);
        tip += kEllipsis;
    }
    return tip;
}

std::unique_ptr<port::DialogController> MakeMonitorWindow(MonitorWindowSetup setup,
                                                          const an::MonitorRecord** recordView) {
    return std::make_unique<MonitorWindow>(std::move(setup), recordView);
}

} // namespace ktr::sm
