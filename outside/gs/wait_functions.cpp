// The waiting functions: each polls the printer's status until the state
// it waits for is reached, reports progress on the way, and then posts
// WM_APP+2 to the dialog that SetWaitDialog named for its printer. A
// function whose dialog is gone (cleared or replaced) stops at its next
// poll, so a dialog may end without terminating the thread.
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "outside/gs/printer_query.h"
#include "outside/gs/zrt45gs.h"
#include "outside/printer/printer_replies.h"
#include "platform/posted_message.h"

namespace {

using namespace ktr::gs;
using ktr::printer::DetailState;
using ktr::printer::SummaryState;

constexpr auto kPollInterval = std::chrono::milliseconds(250);
constexpr std::uint8_t kProgressNone = 0;

std::mutex gDialogsMutex;
std::map<void*, void*>& Dialogs() {
    static std::map<void*, void*> dialogs;
    return dialogs;
}

void* DialogOf(void* printer) {
    std::lock_guard lock(gDialogsMutex);
    const auto it = Dialogs().find(printer);
    return it == Dialogs().end() ? nullptr : it->second;
}

struct Observed {
    SummaryState summary;
    DetailState detail;
    const StatusRecord& record;

    bool Has(ktr::printer::ErrorCode code) const {
        const std::uint8_t* p = record.errors + ktr::printer::kTagBytes;
        for (; p + 1 < record.inkSystem; p += 2) {
            if (*p == static_cast<std::uint8_t>(code)) return true;
        }
        return false;
    }
};

using Condition = bool (*)(const Observed&);

enum class Reports { Nothing, Progress, ProgressAndInkErrors };

// Polls until `done` holds; progress and ink errors go to the dialog as
// they change. Returns when done (after posting WM_APP+2) or when the
// dialog is no longer there.
std::uint32_t Wait(void* printer, Condition done, Reports reports) {
    void* const dialog = DialogOf(printer);
    if (!dialog) return 1;
    std::unique_ptr<ktr::printer::PrinterLink> link;
    std::vector<std::uint8_t> lastProgress, lastErrors;
    auto record = std::make_unique<StatusRecord>();
    while (DialogOf(printer) == dialog) {
        if (!link) link = OpenPrinterLink(printer);
        if (link && QueryStatus(*link, *record)) {
            const Observed seen{static_cast<SummaryState>(record->summaryState),
                                static_cast<DetailState>(record->state[ktr::printer::kDetailState]), *record};
            if (reports != Reports::Nothing) {
                const std::uint8_t kind = record->state[ktr::printer::kDetailProgressKind];
                const std::vector<std::uint8_t> progress = {record->state[ktr::printer::kDetailProgress0],
                                                            record->state[ktr::printer::kDetailProgress1]};
                if (kind != kProgressNone && progress != lastProgress) {
                    ktr::port::PostWindowMessage(dialog, kWaitProgress, kind, progress);
                    lastProgress = progress;
                }
            }
            if (reports == Reports::ProgressAndInkErrors) {
                // The entries and the "DSC:" tag that ends them.
                const std::vector<std::uint8_t> errors(record->errors + ktr::printer::kTagBytes,
                                                       record->inkSystem + ktr::printer::kTagBytes);
                if (errors.size() > ktr::printer::kTagBytes && errors != lastErrors) {
                    ktr::port::PostWindowMessage(dialog, kWaitInkErrors, 0, errors);
                }
                lastErrors = errors;
            }
            if (done(seen)) {
                ktr::port::PostWindowMessage(dialog, kWaitDone, 0, {});
                return 0;
            }
        } else {
            link.reset(); // reconnect at the next poll
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return 1;
}

bool Idle(const Observed& s) { return s.summary == SummaryState::Idle; }
bool NotBusy(const Observed& s) {
    return s.summary != SummaryState::Maintenance && s.summary != SummaryState::Printing &&
           s.summary != SummaryState::Receiving;
}
bool MaintenanceStarted(const Observed& s) { return s.summary == SummaryState::Maintenance; }
bool TankInPosition(const Observed& s) { return s.detail == DetailState::TankPosition; }
// A replacement starts once the printer is done with what it was doing
// (an empty tank stops printing, not the replacement), or with a tank
// already at its position.
bool ReadyForReplacement(const Observed& s) { return NotBusy(s) || TankInPosition(s); }
bool TankOut(const Observed& s) { return s.detail == DetailState::TankPosition || s.summary == SummaryState::Idle; }
bool TanksInserted(const Observed& s) { return NotBusy(s) && !s.Has(ktr::printer::ErrorCode::TankEmpty); }

} // namespace

KTR_EXPORT void SetWaitDialog(void* printer, void* window) {
    ktr::GuardedVoid([&] {
        std::lock_guard lock(gDialogsMutex);
        if (window)
            Dialogs()[printer] = window;
        else
            Dialogs().erase(printer);
    });
}

KTR_EXPORT std::uint32_t StopOrWait(void* printer) {
    return ktr::Guarded<std::uint32_t>(1, [&]() -> std::uint32_t { return Wait(printer, Idle, Reports::Nothing); });
}
KTR_EXPORT std::uint32_t ReleaseInkTankWait(void* printer) {
    return ktr::Guarded<std::uint32_t>(1, [&]() -> std::uint32_t { return Wait(printer, NotBusy, Reports::Nothing); });
}
KTR_EXPORT std::uint32_t WaitEndDlg(void* printer) {
    return ktr::Guarded<std::uint32_t>(1, [&]() -> std::uint32_t { return Wait(printer, NotBusy, Reports::Progress); });
}
KTR_EXPORT std::uint32_t WaitClnStart(void* printer) {
    return ktr::Guarded<std::uint32_t>(
        1, [&]() -> std::uint32_t { return Wait(printer, MaintenanceStarted, Reports::Nothing); });
}
KTR_EXPORT std::uint32_t StopOrWaitCRInkReplace(void* printer) {
    return ktr::Guarded<std::uint32_t>(
        1, [&]() -> std::uint32_t { return Wait(printer, ReadyForReplacement, Reports::Nothing); });
}
KTR_EXPORT std::uint32_t StopOrWaitCRInkRemove(void* printer) {
    return ktr::Guarded<std::uint32_t>(1, [&]() -> std::uint32_t { return Wait(printer, TankOut, Reports::Nothing); });
}
KTR_EXPORT std::uint32_t MInkDrainsWaitEndDlg(void* printer) {
    return ktr::Guarded<std::uint32_t>(1, [&]() -> std::uint32_t { return Wait(printer, NotBusy, Reports::Progress); });
}
KTR_EXPORT std::uint32_t StopOrWaitCRInkInsert(void* printer) {
    return ktr::Guarded<std::uint32_t>(
        1, [&]() -> std::uint32_t { return Wait(printer, TanksInserted, Reports::Nothing); });
}
KTR_EXPORT std::uint32_t StopOrWaitCRInkFill(void* printer) {
    return ktr::Guarded<std::uint32_t>(
        1, [&]() -> std::uint32_t { return Wait(printer, NotBusy, Reports::ProgressAndInkErrors); });
}
