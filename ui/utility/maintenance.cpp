/*
 * Carries out the printer's maintenance operations, from a single cleaning command to the guided
 * exchange of an ink tank. Most follow one shape: ask the person, refuse where no answer can be
 * read, wait for the printer to be ready, send a channel, then wait or read the status to learn
 * how it went. One status record is shared by the steps of an operation and refilled by each read,
 * and its sections may be absent, so they are tested before use. The longer operations loop back
 * and send again when the person picks Retry.
 */
#include "ui/utility/maintenance.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "outside/gs/zrt45gs.h"
#include "platform/keep_awake.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/status_monitor.h"
#include "ui/paper/file_port.h"
#include "ui/utility/printer_wait.h"
#include "ui/utility/status_library.h"
#include "ui/utility/utility_channel.h"

namespace ktr {

using namespace maintenance;

namespace {

// FindMaintenance compares the second column exactly, case included, so changing a name there
// changes what callers must pass.
constexpr MaintenanceName kNames[] = {
    {Maintenance::Cleaning, "cleaning", "clean the print head (button C, channel 10)"},
    {Maintenance::DeepCleaning, "deep-cleaning", "deep cleaning of the print head (button D, channel 11)"},
    {Maintenance::Feed, "feed", "feed the paper to the next label (button F, channel 28)"},
    {Maintenance::Standby, "standby", "put the printer into standby (button S, channel 15)"},
    {Maintenance::PrintInformation, "print-information", "print the printer's information (button P, channel 13)"},
    {Maintenance::CutterCheck, "cutter-check", "check the cutter (button R, channel 54)"},
    {Maintenance::HeadRefresh, "head-refresh", "refresh the print head (button O, channel 45)"},
    {Maintenance::Transport, "transport", "prepare for transport (button Q, channels 32 and 33)"},
    {Maintenance::InkReplacement, "ink-replacement", "replace an ink tank (button K, channels 53, 55 to 59)"},
    {Maintenance::StatusMonitor, "status-monitor", "start the status monitor (button M)"},
};

// The message that asks the person and the channel sent after the answer, kept together so that a
// command cannot ask about one thing and send another.
struct OneShot {
    std::uint32_t question;
    std::uint32_t channel;
};

constexpr OneShot kCleaning{4008, 10};
constexpr OneShot kDeepCleaning{4022, 11};
constexpr OneShot kFeed{4009, 28};
constexpr OneShot kStandby{4015, 15};
constexpr std::uint32_t kChannelInformation = 13;

constexpr std::uint32_t kAskCutterLoad = 4047;
constexpr std::uint32_t kAskCutterStart = 4048;
constexpr std::uint32_t kCutterPassed = 4049;
constexpr std::uint32_t kCutterFailed = 4050;
constexpr std::uint32_t kChannelCutterCheck = 54;
constexpr std::uint8_t kCheckPassed = 0x81;
// Counted from the start of the section, tag included, so this is the third byte after the tag.
constexpr std::size_t kResultByte = 6;

constexpr std::uint32_t kAskRefresh = 4031;
constexpr std::uint32_t kRefreshDone = 4102;
constexpr std::uint32_t kRefreshStopped = 4101;
constexpr std::uint32_t kRefreshRetry = 4103;
constexpr std::uint32_t kChannelRefresh = 45;

constexpr std::uint32_t kAskTransport = 4030;
constexpr std::uint32_t kTransportNotDone = 4092;
constexpr std::uint32_t kTransportDone = 4093;
constexpr std::uint32_t kTransportRetry = 4094;
constexpr std::uint32_t kTransportStopped = 4095;
constexpr std::uint32_t kChannelTransportFirst = 32;
constexpr std::uint32_t kChannelTransportSecond = 33;

constexpr std::uint32_t kAskInk = 4051;
constexpr std::uint32_t kInkReplaced = 4052;
constexpr std::uint32_t kInkFillFailed = 4054;
constexpr std::uint32_t kInkNothingToReplace = 4055;
constexpr std::uint32_t kChannelInkSystemFill = 53;
constexpr std::uint32_t kChannelInkStart = 55;
constexpr std::uint32_t kChannelInkEnd = 56;
constexpr std::uint32_t kChannelInkRelease = 57;
constexpr std::uint32_t kChannelInkRemove = 58;
constexpr std::uint32_t kChannelTankCheck = 59;
constexpr std::uint8_t kStateTankPosition = 3;
constexpr std::uint8_t kStateNeedsFill = 7;
constexpr std::uint8_t kStatePrinting = 1;
constexpr std::uint8_t kEntryTankEmpty = 0x20;
constexpr std::uint8_t kEntryTankEmptyOther = 0x21;
// Just the low half of an entry's second byte counts: 0x14 and 0x34 both match 0x04.
constexpr std::uint8_t kTankDetailMask = 0x0F;
constexpr std::uint8_t kTankDetailWanted = 0x04;
// An offset into the extra section, tag included: the sixth byte after the tag.
constexpr std::size_t kInkNoneToReplace = 9;
constexpr int kInkSettleMs = 500;
constexpr int kQueryPairMs = 100;

// StatusMonitor needs both of these to load.
constexpr char16_t kMonitorLibraries[][8] = {u"ZRT45AN", u"ZRT45RS"};

constexpr std::size_t kSection = 4; // "byte 4": the first after a section's tag
constexpr char kEntriesEnd[] = "DSC:";
constexpr std::size_t kEntriesEndBytes = 4;

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// What a scan of the error list found.
enum class Scan { Retry, Stop, Reached };

// The error list's bytes from byte 4 up to its first ':', one at a time:
// each '#' asks `question` (Retry or Cancel).
Scan ScanErrorBytes(port::Dialog* owner, const gs::StatusRecord& record, std::uint32_t question) {
    // The errors section must be present; callers test it first. The end of the reply bounds the
    // walk when the list has no ':'.
    const std::uint8_t* end = record.reply + record.replyLength;
    for (const std::uint8_t* p = record.errors + kSection; p < end && *p != ':'; ++p) {
        if (*p != '#') continue;
        // The first '#' settles the scan, as both answers return. Whatever is not Retry counts as
        // Stop, and Reached means that no '#' came up.
        if (ShowDriverMessage(owner, question) == port::kChoseRetry) return Scan::Retry;
        return Scan::Stop;
    }
    return Scan::Reached;
}

// Made anew for each operation, so nothing read from the printer carries over to the next one.
class Operations {
public:
    Operations(port::Dialog* owner, PropertySheetContext& ctx) : owner_(owner), ctx_(ctx) {}

    Outcome OneShotCommand(const OneShot& shot) {
        if (ShowDriverMessage(owner_, shot.question) == port::kChoseNo) return Outcome::Declined;
        return WaitAndSend(shot.channel);
    }

    // Steps 2 and 3 of the one-shot commands.
    Outcome WaitAndSend(std::uint32_t channel) {
        // A file port skips the wait but still gets the command, unlike the operations below that
        // need the printer's answer.
        if (!IsFilePort() && Wait(PrinterWait::Idle) != kWaitDone) return Tell(kMessageNotReady);
        return SendUtilityChannel(owner_, ctx_, channel, CloseResult::Ignored) ? Outcome::Done : Outcome::Failed;
    }

    Outcome CutterCheck() {
        if (ShowDriverMessage(owner_, kAskCutterLoad) != port::kChoseOk) return Outcome::Declined;
        // The check's result has to be read back, which a file port cannot give.
        if (IsFilePort()) return Tell(kMessageUnreadable);
        if (Wait(PrinterWait::IdleSetting) != kWaitDone) return Tell(kMessageNotReady);
        if (ShowDriverMessage(owner_, kAskCutterStart) != port::kChoseOk) return Outcome::Declined;
        if (!SendUtilityChannel(owner_, ctx_, kChannelCutterCheck)) return Tell(kCutterFailed);
        // Poll until the check's result shows; bounded, with a pause.
        for (int poll = 0; poll < kCutterCheckPolls; ++poll) {
            // A failed read ends the polling at once and counts as a failed check, the same as
            // running out of polls.
            if (!ReadStatusRecord(ctx_, record_)) break;
            // While this section is absent the check is still under way; once it is there, its
            // byte decides and the polling ends.
            if (record_.result) {
                return record_.result[kResultByte] == kCheckPassed ? Tell(kCutterPassed, Outcome::Done)
                                                                   : Tell(kCutterFailed);
            }
            Pause(kCutterCheckPauseMs);
        }
        return Tell(kCutterFailed);
    }

    Outcome HeadRefresh() {
        if (ShowDriverMessage(owner_, kAskRefresh) == port::kChoseNo) return Outcome::Declined;
        // Tested after the person agreed and before the wait, so nothing has been sent when the
        // monitor is in the way.
        if (IsMonitorRunning()) return Tell(kMessageMonitorRunning);
        if (IsFilePort()) return Tell(kMessageUnreadable);
        if (Wait(PrinterWait::Idle) != kWaitDone) return Tell(kMessageNotReady);
        for (;;) {
            if (!SendUtilityChannel(owner_, ctx_, kChannelRefresh)) return Outcome::Failed;
            // Stopping at this wait counts as the person's choice, so no further message follows.
            if (Wait(PrinterWait::CleaningStart) != kWaitDone) return Outcome::Declined;
            if (Wait(PrinterWait::EndCleaning) == kWaitDone) return Tell(kRefreshDone, Outcome::Done);
            // The wait did not end well, so the error list is read to choose between asking for
            // another try and giving up.
            if (!ReadStatusRecord(ctx_, record_) || !record_.errors) return Tell(kMessageUnreadable);
            switch (ScanErrorBytes(owner_, record_, kRefreshRetry)) {
            // This continues the outer loop, so channel 45 is sent again and both waits start
            // over.
            case Scan::Retry: continue;
            case Scan::Stop: return Outcome::Declined;
            case Scan::Reached: return Tell(kRefreshStopped);
            }
        }
    }

    Outcome Transport() {
        if (ShowDriverMessage(owner_, kAskTransport) == port::kChoseNo) return Outcome::Declined;
        if (IsMonitorRunning()) return Tell(kMessageMonitorRunning);
        if (IsFilePort()) return Tell(kMessageUnreadable);
        if (Wait(PrinterWait::Idle) != kWaitDone) return Tell(kMessageNotReady);
        // Held until the method returns, so it covers the second stage as well.
        const port::StayAwake awake;
        for (;;) { // loop A
            if (!SendUtilityChannel(owner_, ctx_, kChannelTransportFirst)) return Outcome::Failed;
            // Three ways on: a finished wait goes on to the wait for the end, an answer of yes
            // counts as finished without that wait, and anything else is taken as declining.
            std::int32_t code = Wait(PrinterWait::CleaningStart);
            if (code == kWaitDone) {
                code = Wait(PrinterWait::End);
            } else if (code == kWaitAnsweredYes) {
                code = kWaitDone;
            } else {
                return Outcome::Declined;
            }
            // From here the first stage is not entered again; a retry in the second stage repeats
            // channel 33, not 32.
            if (code == kWaitDone) return TransportSecondStage();
            if (!ReadStatusRecord(ctx_, record_) || !record_.errors) return Tell(kMessageUnreadable);
            // A ':' directly after the tag is an empty list, so there is nothing to retry.
            if (record_.errors[kSection] == ':') return Tell(kTransportNotDone);
            switch (ScanErrorBytes(owner_, record_, kTransportRetry)) {
            case Scan::Retry: continue;
            case Scan::Stop: return Outcome::Declined;
            case Scan::Reached: return Tell(kTransportNotDone);
            }
        }
    }

    Outcome InkReplacement() {
        if (ShowDriverMessage(owner_, kAskInk) != port::kChoseYes) return Outcome::Declined;
        // Unlike in the other operations, nothing has been waited for yet; the first wait comes in
        // InkExchange, after the tank check.
        if (IsMonitorRunning()) return Tell(kMessageMonitorRunning);
        const port::StayAwake awake;
        if (IsFilePort()) return Tell(kMessageInkFailed);
        if (!ReadTwice()) return Tell(kMessageInkFailed);
        // A value here is a final outcome; an empty one lets the exchange go on.
        if (const auto checked = InkPreCheck()) return *checked;
        if (!SendUtilityChannel(owner_, ctx_, kChannelTankCheck)) return Tell(kMessageInkFailed);
        for (int count = 1;; ++count) {
            const bool read = ReadStatusRecord(ctx_, record_);
            // The pause follows each read, a good one too, so the printer also gets this time
            // before InkExchange begins.
            Pause(kTankCheckPauseMs);
            if (read && record_.extra) {
                // Nothing to replace is a normal end and returns Done; other values lead on to the
                // exchange.
                if (record_.extra[kInkNoneToReplace] == 1) return Tell(kInkNothingToReplace, Outcome::Done);
                break;
            }
            // Both a failed read and a missing section use up a poll, so a short gap in the
            // answers does not end the operation.
            if (count >= kTankCheckPolls) return Tell(kMessageInkFailed);
        }
        return InkExchange();
    }

    Outcome StatusMonitor() {
        port::DriverInfo driver;
        if (!port::GetDriverInfo(ctx_.printer, driver)) return Tell(kMessageMonitorFailed);
        // Loaded just to see that they can be, and freed at once.
        for (const char16_t* name : kMonitorLibraries) {
            port::LibraryHandle library = port::LoadLibraryFrom(driver.driverDirectory, name);
            if (!library) return Tell(kMessageMonitorFailed);
            port::FreeLibrary(library);
        }
        port::PrinterInfo2 info;
        if (!port::GetPrinterInfo(ctx_.printer, info)) return Tell(kMessageMonitorFailed);
        // A printer can be assigned to several ports, and a monitor is started for each. The first
        // failure ends the loop; monitors already started keep running.
        for (const auto& portName : SplitPortList(info.portName)) {
            if (!StartStatusMonitor(driver.driverDirectory, info.printerName, portName, kMonitorModeUser)) {
                return Tell(kMessageMonitorFailed);
            }
        }
        return Outcome::Done;
    }

private:
    std::int32_t Wait(PrinterWait variant) { return RunPrinterWait(variant, owner_, ctx_); }

    // Shows the message and hands back the outcome, so a caller can tell and return in one
    // statement; Failed unless stated.
    Outcome Tell(std::uint32_t message, Outcome outcome = Outcome::Failed) {
        ShowDriverMessage(owner_, message);
        return outcome;
    }

    // Sends the end of the ink operation, then tells why it stopped.
    Outcome EndInk(std::uint32_t message) {
        // The result of this send is not looked at, since the operation has failed already and the
        // message gives the reason for that.
        SendUtilityChannels(owner_, ctx_, {kChannelInkEnd}, CloseResult::Counts, false);
        return Tell(message);
    }

    // Two status queries 100 ms apart; the first answer is stale.
    bool ReadTwice() {
        // Whether this first query works is ignored; the second one alone decides.
        ReadStatusRecord(ctx_, record_);
        Pause(kQueryPairMs);
        return ReadStatusRecord(ctx_, record_);
    }

    Outcome TransportSecondStage() {
        for (;;) { // loop B
            // Waited for again on each retry, before channel 33 is sent.
            if (Wait(PrinterWait::TankRelease) != kWaitDone) return Outcome::Declined;
            if (!SendUtilityChannels(owner_, ctx_, {kChannelTransportSecond}, CloseResult::Counts, false)) {
                return Outcome::Failed;
            }
            if (Wait(PrinterWait::End) == kWaitDone) return Tell(kTransportDone, Outcome::Done);
            if (!ReadStatusRecord(ctx_, record_) || !record_.errors) return Tell(kMessageUnreadable);
            // As in the first stage, an empty list leaves nothing to retry, but the message is a
            // different one.
            if (record_.errors[kSection] == ':') return Tell(kTransportStopped);
            switch (ScanErrorBytes(owner_, record_, kTransportRetry)) {
            case Scan::Retry: continue;
            case Scan::Stop: return Outcome::Declined;
            case Scan::Reached: return Tell(kTransportStopped);
            }
        }
    }

    // Step 6: nullopt goes on to the tank check.
    std::optional<Outcome> InkPreCheck() {
        if (record_.errors) {
            // A zero straight after the tag means no entries, so nothing stands in the way.
            if (record_.errors[kSection] == 0) return std::nullopt;
            const std::uint8_t* end = record_.reply + record_.replyLength;
            // Entries are pairs of bytes, and the bound keeps p[1] inside the reply. Stepping by
            // two means the end mark is found just where an entry could begin.
            for (const std::uint8_t* p = record_.errors + kSection; p + 1 < end; p += 2) {
                if (end - p >= static_cast<std::ptrdiff_t>(kEntriesEndBytes) &&
                    std::memcmp(p, kEntriesEnd, kEntriesEndBytes) == 0) {
                    break;
                }
                const bool tankDetail = (p[1] & kTankDetailMask) == kTankDetailWanted;
                // The pair 0x20 0x14 goes on to the tank check, because 0x14 masked gives 0x04;
                // 0x20 0x15 does not.
                if (tankDetail && p[0] == kEntryTankEmpty) return std::nullopt;
                // This code needs the state as well: 0x21 0x04 goes on when the state is known and
                // not 1. With state 1 or no state the scan moves to the next entry.
                if (tankDetail && p[0] == kEntryTankEmptyOther && record_.state &&
                    record_.state[kSection] != kStatePrinting) {
                    return std::nullopt;
                }
            }
            // The list held entries, but none that an ink exchange can go on with.
            return Tell(kMessageInkError);
        }
        if (record_.inkSystem) {
            // A warning and not a stop: the operation continues after the message.
            if (record_.inkSystem[kSection] != 0) ShowDriverMessage(owner_, kMessageInkError);
            return std::nullopt;
        }
        if (!record_.state) return Tell(kMessageInkFailed);
        // State 7 needs channel 53 before the tank check; other states send nothing here.
        if (record_.state[kSection] == kStateNeedsFill &&
            !SendUtilityChannels(owner_, ctx_, {kChannelInkSystemFill}, CloseResult::Counts, false)) {
            return Tell(kMessageInkFailed);
        }
        return std::nullopt;
    }

    // Steps 9 to 12.
    Outcome InkExchange() {
        // Channel 55 has not been sent at this point, so there is no ink operation to end. The
        // failures after it send channel 56.
        if (Wait(PrinterWait::InkReplace) != kWaitDone) return Tell(kMessageInkFailed);
        if (!SendUtilityChannels(owner_, ctx_, {kChannelInkStart}, CloseResult::Counts, false)) {
            return EndInk(kMessageInkFailed);
        }
        // Gives the printer half a second to act on channel 55 before its state is judged.
        Pause(kInkSettleMs);
        if (!ReadTwice() || !record_.state) return EndInk(kMessageInkFailed);
        // The exchange goes on in state 3 alone, whatever else the printer reports.
        if (record_.state[kSection] != kStateTankPosition) return EndInk(kMessageInkFailed);
        // Channel 57 and its wait are needed just when the reply has no result section; otherwise
        // the exchange goes straight to the removal.
        if (!record_.result) {
            if (!SendUtilityChannels(owner_, ctx_, {kChannelInkRelease}, CloseResult::Counts, false) ||
                Wait(PrinterWait::InkEnd) != kWaitDone) {
                return EndInk(kMessageInkFailed);
            }
        }
        if (Wait(PrinterWait::InkRemove) != kWaitDone) return EndInk(kMessageInkFailed);
        if (!SendUtilityChannels(owner_, ctx_, {kChannelInkRemove}, CloseResult::Counts, false)) {
            return EndInk(kMessageInkFailed);
        }
        if (Wait(PrinterWait::InkDrain) != kWaitDone) {
            // Ends the ink operation like EndInk, but without a message of its own.
            SendUtilityChannels(owner_, ctx_, {kChannelInkEnd}, CloseResult::Counts, false);
            return Outcome::Failed;
        }
        // Sent before the new tank goes in, so the two waits below run after channel 56. If one of
        // them fails, EndInk sends it once more.
        SendUtilityChannels(owner_, ctx_, {kChannelInkEnd}, CloseResult::Counts, false);
        // The wait for the fill starts only after the insert has finished.
        if (Wait(PrinterWait::InkInsert) != kWaitDone || Wait(PrinterWait::InkFill) != kWaitDone) {
            return EndInk(kInkFillFailed);
        }
        return Tell(kInkReplaced, Outcome::Done);
    }

    port::Dialog* owner_;
    PropertySheetContext& ctx_;
    // Refilled by each status read, so a section found earlier has to be tested again after the
    // next one.
    gs::StatusRecord record_{};
};

} // namespace

Outcome RunMaintenance(Maintenance operation, port::Dialog* owner, PropertySheetContext& ctx) {
    auto ops = std::make_unique<Operations>(owner, ctx); // the status record is 5 KiB
    switch (operation) {
    case Maintenance::Cleaning: return ops->OneShotCommand(kCleaning);
    case Maintenance::DeepCleaning: return ops->OneShotCommand(kDeepCleaning);
    case Maintenance::Feed: return ops->OneShotCommand(kFeed);
    case Maintenance::Standby: return ops->OneShotCommand(kStandby);
    case Maintenance::PrintInformation: return ops->WaitAndSend(kChannelInformation);
    case Maintenance::CutterCheck: return ops->CutterCheck();
    case Maintenance::HeadRefresh: return ops->HeadRefresh();
    case Maintenance::Transport: return ops->Transport();
    case Maintenance::InkReplacement: return ops->InkReplacement();
    case Maintenance::StatusMonitor: return ops->StatusMonitor();
    }
    // Reached just for a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new operation is not handled.
    return Outcome::Failed;
}

// A view of a constant array, valid for as long as the program runs.
std::span<const MaintenanceName> MaintenanceNames() { return kNames; }

std::optional<Maintenance> FindMaintenance(std::string_view name) {
    for (const auto& n : kNames) {
        if (n.name == name) return n.operation;
    }
    // An unknown or empty name gives no operation, which the caller has to handle.
    return std::nullopt;
}

} // namespace ktr
