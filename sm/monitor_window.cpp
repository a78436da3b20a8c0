#include "sm/monitor_window.h"

#include <cstdio>
#include <vector>

#include "outside/an/zrt45an.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "sm/monitor_messages.h"
#include "sm/service_exchange.h"

namespace ktr::sm {

namespace {

using port::ControlKind;

constexpr std::uint32_t kStyleYesNoWarning = 0x04 | 0x30; // MB_YESNO | MB_ICONWARNING
constexpr std::uint32_t kStateOperatorStop = 3;
constexpr std::uint32_t kStateMaintenance = 4;
constexpr std::uint32_t kStateError = 5;
constexpr std::int32_t kGaugeStep = 10;
constexpr std::int32_t kGaugeFull = 100;
constexpr std::int32_t kControlCancelJob = 0;
constexpr std::uint8_t kSlowCode = 2; // the decoder's own code: a read takes longer than 2 s

constexpr port::ControlTemplate kControls[] = {
    {kStateText, ControlKind::Text, 10, 10, 300, 16, u""},
    {kJobText, ControlKind::Text, 10, 30, 300, 16, u""},
    {kErrorList, ControlKind::ListView, 10, 50, 300, 80, u""},
    {kInkChoice, ControlKind::Combo, 10, 140, 120, 100, u""},
    {kInkGauge, ControlKind::Progress, 140, 140, 120, 16, u""},
    {kInkPercent, ControlKind::Text, 270, 140, 40, 16, u""},
    {kCancelButton, ControlKind::Button, 210, 170, 100, 24, u""},
    {1013, ControlKind::Button, 0, 0, 1, 1, u""},
    {1014, ControlKind::Button, 0, 0, 1, 1, u""},
    {1020, ControlKind::Button, 0, 0, 1, 1, u""},
    {1021, ControlKind::Button, 0, 0, 1, 1, u""},
};
constexpr port::DialogTemplate kTemplate{kMonitorDialogId, 320, 200, kControls, std::size(kControls)};

const char16_t* const kInkNames[an::kInkCount] = {u"Cyan", u"Magenta", u"Yellow", u"Black"};

class MonitorWindow : public port::DialogController {
public:
    MonitorWindow(MonitorWindowSetup setup, const an::MonitorRecord** view) : s_(std::move(setup)) {
        if (view) *view = &record_;
    }

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        for (port::ControlId id : kHiddenButtons) dialog.Show(id, false);
        for (const char16_t* name : kInkNames) dialog.AddItem(kInkChoice, name);
        dialog.SelectItem(kInkChoice, 0);
        dialog.SetRange(kInkGauge, 0, kGaugeFull);
        dialog.Enable(kCancelButton, false);
        Refresh();
    }

    void Command(port::ControlId id, port::Notification) override {
        if (id == kCancelButton) CancelPrinting();
        if (id == kInkChoice) Refresh();
        for (std::size_t i = 0; i < std::size(kCommandCodes); ++i) {
            if (id == kMenuResume + i) PrinterCommand(i);
        }
    }

    void Posted(std::uint32_t message, std::uintptr_t wParam, std::span<const std::uint8_t> data) override {
        switch (message) {
        case kMsgJobNotice:
            if (s_.decoder.tellJobNotice) {
                s_.decoder.tellJobNotice(dialog_->MessageWindow(), message, wParam, 0);
            }
            Decode(an::kKindJobNotice, data);
            break;
        case kMsgStatusBytes: StatusArrived(data); break;
        case kMsgCancelButton: dialog_->Enable(kCancelButton, wParam != 0); break;
        case kMsgSecondStart:
            if (wParam == 1) BringUp();
            break;
        case kMsgStateCode: DecodeState(DecoderCodeOf(static_cast<std::uint8_t>(wParam))); break;
        case kMsgCurrentJob:
            currentJob_ = static_cast<std::uint32_t>(wParam);
            if (!data.empty()) s_.online = data[0] != 0;
            if (currentJob_ != 0) dialog_->Enable(kCancelButton, true);
            break;
        case kMsgSlowRead: DecodeState(kSlowCode); break;
        case kMsgBringUp:
            s_.online = false;
            BringUp();
            break;
        default: break;
        }
        Refresh();
    }

private:
    void Decode(std::int32_t kind, std::span<const std::uint8_t> data) {
        if (s_.decoder.decode) {
            s_.decoder.decode(nullptr, kind, data.data(), static_cast<std::uint32_t>(data.size()), &record_);
        }
    }
    void DecodeState(std::uint8_t code) { Decode(an::kKindStateCode, std::span(&code, 1)); }

    void StatusArrived(std::span<const std::uint8_t> data) {
        constexpr std::size_t kStateByte = 4;
        if (data.size() <= kStateByte) return;
        std::uint32_t state = data[kStateByte];
        const bool jobActive = currentJob_ != 0 || record_.noticeJob != 0;
        if (s_.online && state == 0 && jobActive) state = 1;
        switch (state) {
        case 1:
        case 2:
        case kStateOperatorStop: dialog_->Enable(kCancelButton, true); break;
        case kStateMaintenance: dialog_->Enable(kCancelButton, false); break;
        default: break;
        }
        Decode(an::kKindStatusBytes, data);
        if ((state == 0 || state == kStateError) && !askingCancel_) {
            const bool wasIdle = previousState_ == 0 || previousState_ == kStateError;
            if ((!wasIdle || record_.errorCount > 0) && !jobActive) BringUp();
            if (cancelled_) {
                BringUp();
                cancelled_ = false;
            }
        }
        previousState_ = state;
    }

    void BringUp() { dialog_->Show(port::kWindow, true); }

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
        if (pc.open(printer.c_str(), portName.c_str(), 2, 1, &handle) <= 0) return;
        pc.reset(handle, code);
        pc.close(&handle);
    }

    bool ServiceRunning() const { return s_.serviceRunning && s_.serviceRunning(); }

    void CancelPrinting() {
        if (!Ask(kTextCancelQuestion, kTextCancelCaption)) return;
        dialog_->Enable(kCancelButton, false);
        cancelled_ = true;
        if (s_.throughServer && !ServiceRunning()) {
            if (s_.thread) s_.thread->SetPendingRequest(kRequestCancel);
            return;
        }
        const std::uint32_t job = currentJob_ != 0 ? currentJob_ : record_.noticeJob;
        if (job != 0) port::CancelJob(s_.printerHandle, job);
        SendPortCode(kControlCancelJob);
    }

    void PrinterCommand(std::size_t which) {
        if (record_.summaryState != kStateOperatorStop) return;
        if (!Ask(kTextCommandQuestions[which], kTextCommandCaption)) return;
        if (!s_.throughServer || ServiceRunning()) {
            SendPortCode(kCommandCodes[which]);
        } else if (s_.thread) {
            s_.thread->SetPendingRequest(kCommandCodes[which]);
        }
    }

    void Refresh() {
        if (!dialog_) return;
        std::u16string state = u"State: ";
        switch (record_.link) {
        case an::Link::Ok: state += FromUtf8(std::to_string(record_.summaryState)); break;
        case an::Link::NoReply: state += u"no reply"; break;
        case an::Link::Slow: state += u"waiting for the printer"; break;
        case an::Link::CommError: state += u"cannot reach the printer"; break;
        case an::Link::Waiting: state += u"-"; break;
        }
        dialog_->SetText(kStateText, state);
        const std::string job = record_.noticeJob ? std::to_string(record_.noticeJob) + " " + record_.document : "-";
        dialog_->SetText(kJobText, u"Job: " + FromUtf8(job));
        dialog_->ClearRows(kErrorList);
        for (std::uint32_t i = 0; i < record_.errorCount; ++i) {
            char entry[16];
            std::snprintf(entry, sizeof entry, "0x%02X %u", record_.errors[i].code, record_.errors[i].detail);
            dialog_->AddRow(kErrorList, {FromUtf8(entry)});
        }
        const std::int32_t ink = dialog_->SelectedItem(kInkChoice);
        const std::int32_t percent =
            ink >= 0 && record_.hasStatus ? GaugePercent(record_.inkCode[static_cast<std::size_t>(ink)]) : -1;
        dialog_->SetPosition(kInkGauge, percent < 0 ? 0 : percent);
        dialog_->SetText(kInkPercent, percent < 0 ? u"- %" : FromUtf8(std::to_string(percent) + "%"));
    }

    MonitorWindowSetup s_;
    port::Dialog* dialog_ = nullptr;
    an::MonitorRecord record_{};
    std::uint32_t currentJob_ = 0;
    std::uint32_t previousState_ = 0;
    bool askingCancel_ = false;
    bool cancelled_ = false;
};

} // namespace

const port::DialogTemplate& MonitorDialogTemplate() { return kTemplate; }

std::int32_t GaugePercent(std::uint32_t inkCode) {
    for (std::size_t i = 0; i < std::size(an::kInkGaugeCodes); ++i) {
        if (an::kInkGaugeCodes[i] == inkCode) return kGaugeFull - kGaugeStep * static_cast<std::int32_t>(i);
    }
    return -1;
}

std::unique_ptr<port::DialogController> MakeMonitorWindow(MonitorWindowSetup setup,
                                                          const an::MonitorRecord** recordView) {
    return std::make_unique<MonitorWindow>(std::move(setup), recordView);
}

} // namespace ktr::sm
