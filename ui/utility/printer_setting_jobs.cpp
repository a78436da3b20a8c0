/*
 * Sends printer settings in a fixed sequence: ask the user, wait until the printer is idle, store
 * the values as printer data, then send the utility channel for them. Each Send function stops at
 * the first step that fails. Special settings take two calls that share state through the stored
 * printer data: StartSpecialSettings copies the printer's bytes there, and SendSpecialSettings
 * later changes those copies. The second call therefore fails unless all three bytes have been
 * stored.
 */
#include "ui/utility/printer_setting_jobs.h"

#include <array>
#include <cstring>

#include "outside/gs/zrt45gs.h"
#include "platform/message_box.h"
#include "ui/core/administered_printer.h"
#include "ui/core/page_services.h"
#include "ui/core/printer_settings.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/file_port.h"
#include "ui/utility/printer_wait.h"
#include "ui/utility/status_library.h"
#include "ui/utility/utility_channel.h"

namespace ktr {

using namespace setting_jobs;

namespace {

// Of the failed tear-off reads, the one that leaves this value in the output is reported to the
// user.
constexpr std::uint32_t kTearOffUnreadable = 153;

// The question, then the idle wait: nullopt to go on.
std::optional<Outcome> AskAndWait(port::Dialog* owner, PropertySheetContext& ctx, std::uint32_t question) {
    if (ShowDriverMessage(owner, question) == port::kChoseNo) return Outcome::Declined;
    // The file port test comes first so that no wait is started for it. Any result but kWaitDone
    // ends the job with a message.
    if (!IsFilePort() && RunPrinterWait(PrinterWait::Idle, owner, ctx) != kWaitDone) {
        ShowDriverMessage(owner, maintenance::kMessageNotReady);
        return Outcome::Failed;
    }
    return std::nullopt;
}

Outcome CommandFailed(port::Dialog* owner) {
    ShowDriverMessage(owner, kMessageCommandFailed);
    return Outcome::Failed;
}

bool WriteByte(const PrinterSettings& settings, std::u16string_view name, std::uint8_t value) {
    const std::array<std::uint8_t, 1> bytes{value};
    return settings.WriteBinary(name, bytes);
}

std::optional<std::uint8_t> StoredByte(const PrinterSettings& settings, std::u16string_view name) {
    const auto bytes = settings.Bytes(name);
    // An empty value counts as missing, so the caller gets nullopt and index 0 below has a byte to
    // read.
    if (!bytes || bytes->empty()) return std::nullopt;
    return (*bytes)[0];
}

} // namespace

Outcome SendSleepTimer(port::Dialog* owner, PropertySheetContext& ctx, std::uint32_t first, std::uint32_t second) {
    // Runs before anything is written, so a refusal or a failed wait leaves the stored printer
    // data as it was.
    if (auto stop = AskAndWait(owner, ctx, kAskSleepTimer)) return *stop;
    const AdministeredPrinter admin(ctx.printerName);
    const PrinterSettings settings = admin.settings();
    if (!settings.WriteDword(pd::APUI_DWSLEEPTIMER, SleepTimerValue(first, second))) return CommandFailed(owner);
    return SendUtilityChannel(owner, ctx, kChannelSleepTimer) ? Outcome::Done : Outcome::Failed;
}

Outcome SendCutPositions(port::Dialog* owner, PropertySheetContext& ctx, std::int32_t stopPosition,
                         std::int32_t cutPosition) {
    if (auto stop = AskAndWait(owner, ctx, kAskSettings)) return *stop;
    const AdministeredPrinter admin(ctx.printerName);
    const PrinterSettings settings = admin.settings();
    // Both positions must be stored before the channel is sent, because one channel covers the
    // pair.
    if (!settings.WriteDword(pd::APUI_DWCUTSTOPPOS, static_cast<std::uint32_t>(stopPosition)) ||
        !settings.WriteDword(pd::APUI_DWCUTPOS, static_cast<std::uint32_t>(cutPosition))) {
        return CommandFailed(owner);
    }
    return SendUtilityChannel(owner, ctx, kChannelCutPosition) ? Outcome::Done : Outcome::Failed;
}

std::optional<SpecialStart> StartSpecialSettings(port::Dialog* owner, PropertySheetContext& ctx) {
    const AdministeredPrinter admin(ctx.printerName);
    const PrinterSettings settings = admin.settings();
    std::array<std::uint32_t, 2> density{};
    // These two values are a fallback for the second special byte, and a failed read turns them
    // into zeros.
    if (!ReadSettingItem(ctx, gs::kItemDensity, density.data())) density = {};
    std::uint8_t first = 0;
    // Without the first byte there is nothing to edit. Removing the stored bytes makes a later
    // SendSpecialSettings stop instead of sending old ones.
    if (!ReadSettingItem(ctx, gs::kItemSpecial, &first)) {
        settings.Delete(pd::APUI_SPECIALSET);
        settings.Delete(pd::APUI_SPECIALSET_02);
        settings.Delete(pd::APUI_SPECIALSET_03);
        return std::nullopt;
    }
    SpecialStart start;
    // Builds the same two bits DecodeSpecial reads from the second byte: density values {0, 5}
    // give 2, and two nonzero values give 3.
    std::uint8_t second = static_cast<std::uint8_t>((density[0] ? 1 : 0) | (density[1] ? 2 : 0));
    // `stored` turns false at the first failed write, and the reads and writes after it are then
    // skipped.
    bool stored = WriteByte(settings, pd::APUI_SPECIALSET, first);
    // An unreadable second byte is not an error here: the fallback then serves the decoded choice
    // but is not stored.
    if (std::uint8_t read = 0; stored && ReadSettingItem(ctx, gs::kItemSpecial2, &read)) {
        second = read;
        stored = WriteByte(settings, pd::APUI_SPECIALSET_02, read);
    }
    if (std::uint8_t read = 0; stored && ReadSettingItem(ctx, gs::kItemSpecial3, &read)) {
        stored = WriteByte(settings, pd::APUI_SPECIALSET_03, read);
    }
    // Decoded before the start command, so the caller gets the choice even when storing or sending
    // fails.
    start.choice = DecodeSpecial(first, second);
    if (!stored || !SendUtilityChannel(owner, ctx, kChannelSpecialStart)) {
        if (!stored) ShowDriverMessage(owner, kMessageCommandFailed);
        return start;
    }
    start.startSent = true;
    std::uint32_t tearOff = 0;
    if (!ReadSettingItem(ctx, gs::kItemTearOff, &tearOff) && tearOff == kTearOffUnreadable) {
        ShowDriverMessage(owner, kMessageCommandFailed);
    }
    // The sense is reversed: 1 from the printer means unchecked. If a failed read leaves 0, the
    // box counts as checked.
    start.tearOff = tearOff != kTearOffOn;
    return start;
}

Outcome SendSpecialSettings(port::Dialog* owner, PropertySheetContext& ctx, const SpecialChoice& choice, bool tearOff) {
    if (auto stop = AskAndWait(owner, ctx, kAskSettings)) return *stop;
    const AdministeredPrinter admin(ctx.printerName);
    const PrinterSettings settings = admin.settings();
    auto first = StoredByte(settings, pd::APUI_SPECIALSET);
    auto second = StoredByte(settings, pd::APUI_SPECIALSET_02);
    const auto third = StoredByte(settings, pd::APUI_SPECIALSET_03);
    if (!first || !second || !third) return Outcome::Failed;
    // Changes just the bits the choice covers; the third byte is written back unchanged.
    EncodeSpecial(choice, *first, *second);
    // Reverses the sense again, matching StartSpecialSettings: a checked box is stored as 0 and an
    // unchecked one as 1, in four bytes.
    const std::uint32_t tearOffValue = tearOff ? 0 : kTearOffOn;
    std::array<std::uint8_t, 4> tearOffBytes{};
    std::memcpy(tearOffBytes.data(), &tearOffValue, sizeof tearOffValue);
    if (!WriteByte(settings, pd::APUI_SPECIALSET, *first) || !WriteByte(settings, pd::APUI_SPECIALSET_02, *second) ||
        !WriteByte(settings, pd::APUI_SPECIALSET_03, *third) ||
        !settings.WriteBinary(pd::APUI_SPECIALTEAROFF, tearOffBytes)) {
        return CommandFailed(owner);
    }
    return SendUtilityChannels(owner, ctx, {kChannelSpecial, kChannelTearOff}) ? Outcome::Done : Outcome::Failed;
}

} // namespace ktr
