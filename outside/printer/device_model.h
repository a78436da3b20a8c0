// The simulated printer's device: what it keeps (settings written by the
// setting jobs, ink levels, counters), what state it is in, the faults
// injected into it, and the replies it gives to status and data requests.
// Shared by every connection of the simulator, so every call locks.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gd/stream/page_planes.h"
#include "gd/stream/stream_fields.h"

namespace ktr::printer {

inline constexpr std::size_t kInkTanks = 4; // cyan, magenta, yellow, black

// What the setting jobs leave in the printer; kept across restarts.
struct KeptSettings {
    std::uint32_t sleepValue = 0x3C00'0005; // 5 minutes to standby, 60 to power-off
    std::uint32_t standbyValue = 0;         // the 0x1004 value of the standby command
    std::array<std::uint8_t, 3> special = {};
    std::array<std::uint8_t, 12> registration = {};
    std::uint8_t registrationPaper = 0;      // sent with the registration values
    std::uint16_t registrationPaperType = 0; // 0x1058
    std::uint16_t adjustmentCode = 0;        // 0x105E
    std::uint8_t cutStop = 20;
    std::uint8_t cutPosition = 20;
    std::uint32_t cutFlags = 0;
    std::uint32_t settingItem = 0; // 0x1070: item and value
    std::uint32_t tearOff = 0;
    std::uint32_t maintenanceRequest = 0; // 0x1068
    std::array<std::uint8_t, 2> storeParameter = {};
    std::array<std::uint8_t, 7> singleRequests = {}; // 0x1078 + n
    std::array<std::uint64_t, kInkTanks> inkLeft = {};
    std::uint64_t pagesPrinted = 0;
    std::uint32_t jobsStarted = 0;
};

// One printed page, as the log tells it.
struct PrintedPage {
    std::array<std::uint64_t, 6> dots = {}; // per ink slot
};

enum class Fault { PaperOut, CoverOpen, EmptyTank, CutterJam, Busy, SlowReplies, DropConnection, GarbleReply, Clear };

struct FaultRequest {
    Fault kind = Fault::Clear;
    std::uint32_t value = 0; // seconds for Busy, milliseconds for SlowReplies, tank 0-3 for EmptyTank
    // How long a paper-out, cover-open or cutter-jam lasts; 0 until cleared.
    std::uint32_t seconds = 0;
};

// "paper-out[:SECONDS]", "cover-open[:SECONDS]", "empty-tank[:c|m|y|k]",
// "cutter-jam[:SECONDS]", "busy:SECONDS", "slow:MILLISECONDS", "drop",
// "garble", "clear".
std::optional<FaultRequest> ParseFault(std::string_view text);

class DeviceModel {
public:
    using Clock = std::chrono::steady_clock;

    // Loads the kept state from `stateFolder` (empty: nothing is kept).
    explicit DeviceModel(std::filesystem::path stateFolder);

    std::vector<std::uint8_t> StatusReply();
    // The data block for request n, header included; empty for an unknown request.
    std::vector<std::uint8_t> DataReply(std::uint8_t request);

    // A setting job's blocks; false when a block is not one the printer knows.
    bool ApplySettings(const std::vector<stream::SettingBlock>& blocks);
    void RunUtilityCode(std::uint32_t code);

    // A new job: its number (jobs are numbered across restarts).
    std::uint32_t JobOpened();
    void PagePrinted(const PrintedPage& page);
    void JobClosed();
    // What becomes of a page that is ready to print: printed now, held
    // while the printer is stopped or busy (the reason says why), or thrown
    // away because its job was cancelled.
    enum class PageGate { Print, Hold, Discard };
    PageGate MayPrint(std::string& reason);

    // A control code from the port library (cancel, resume, feed, cut).
    void Control(std::uint32_t code);
    void Inject(const FaultRequest& fault);
    // Faults that act on the connection: taken once.
    bool TakeDrop();
    bool TakeGarble();
    std::chrono::milliseconds ReplyDelay();

    KeptSettings Settings();
    // Block 4 tells this time instead of the clock's (nullopt: the clock again).
    void SetClock(std::optional<std::time_t> when);
    std::uint8_t InkPercent(std::size_t tank);

    // The printer's page memory, lent to one page at a time so that pages
    // and jobs reuse it instead of allocating and faulting in every page
    // afresh. A page laid out while another holds it starts with none.
    std::vector<stream::PlaneBitmap> LendPageMemory();
    void ReturnPageMemory(std::vector<stream::PlaneBitmap> planes);

private:
    void SaveLocked();
    void LoadLocked();
    bool BusyLocked(Clock::time_point now) const;
    // Ends the stop faults whose time is up.
    void ExpireLocked(Clock::time_point now);

    std::mutex mutex_;
    std::vector<stream::PlaneBitmap> pageMemory_;
    std::filesystem::path stateFolder_;
    KeptSettings kept_;
    Clock::time_point busyUntil_{};
    Clock::time_point busyStart_{};
    bool paperOut_ = false, coverOpen_ = false, cutterJam_ = false;
    // When each timed stop fault ends (max: when cleared).
    Clock::time_point paperOutUntil_ = Clock::time_point::max();
    Clock::time_point coverOpenUntil_ = Clock::time_point::max();
    Clock::time_point cutterJamUntil_ = Clock::time_point::max();
    std::optional<std::uint8_t> checkResult_;
    bool tankReplacement_ = false;
    std::uint32_t slowMs_ = 0;
    bool drop_ = false, garble_ = false;
    bool cancelled_ = false; // the open job's remaining pages are thrown away
    std::uint32_t jobId_ = 0;
    std::uint32_t jobPages_ = 0;
    std::optional<std::time_t> fixedClock_;
};

// Dots a full tank holds.
inline constexpr std::uint64_t kTankDots = 4'000'000'000ull;

} // namespace ktr::printer
