/*
 * Simulates the printer's state: ink, stop faults, busy time, the current job and the settings
 * kept between runs. One mutex guards it all; methods whose names end in Locked expect the caller
 * to hold it. Time is never driven by a timer: deadlines are stored and compared with the clock
 * when a status request or a page asks. MayPrint decides whether a page goes through, PagePrinted
 * then takes its ink, and StatusReply reports the outcome. Changes to the kept settings go through
 * SaveLocked to a state file, which the constructor reads back.
 */
#include "outside/printer/device_model.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <utility>

#include "gd/stream/stream_reader.h"
#include "outside/printer/printer_replies.h"

namespace ktr::printer {

namespace {

constexpr std::string_view kStateFile = "printer-state.txt";
constexpr std::string_view kIdentity = "KTR-9100E";
constexpr std::string_view kVersion = "1.02A";
constexpr std::uint8_t kMacAddress[6] = {0x02, 0x4B, 0x54, 0x52, 0x91, 0x00};
constexpr std::uint8_t kNetAddresses[14] = {192, 168, 1, 91, 255, 255, 255, 0, 192, 168, 1, 1, 0, 1};
constexpr std::uint32_t kCapabilities[9] = {1, 1, 1, 0, 1, 40, 5124, 1200, 600};
constexpr std::uint32_t kDensity[2] = {1, 0};
// A sleep block with this value is stored as a standby request and leaves the sleep times alone.
constexpr std::uint32_t kStandbyCommand = 255;
constexpr std::uint32_t kTearOffItem = 43;
// Below this share left a tank is reported as running low.
constexpr std::uint64_t kLowInkPercent = 10;

// Setting block identifiers (0x1000 + the group's offset in the block).
enum : std::uint16_t {
    kIdSleep = 0x1004,
    kIdRegistration = 0x100C,
    kIdSpecial = 0x1030,
    kIdStore = 0x1038,
    kIdRegistrationPaper = 0x1058,
    kIdAdjustment = 0x105E,
    kIdCutPosition = 0x1060,
    kIdMaintenance = 0x1068,
    kIdSettingItem = 0x1070,
    kIdSingleFirst = 0x1078,
    kIdSingleLast = 0x107E,
};
// Single requests by n of 0x1078 + n.
constexpr std::size_t kSingleCutterCheck = 4;
constexpr std::size_t kSingleTankReplace = 5; // 1 start, 2 end
constexpr std::size_t kSingleTankCheck = 6;

// One row per known utility code. RunUtilityCode gives a code without a row, such as 3, the
// default time and no ink use.
struct Maintenance {
    std::uint32_t code;
    int seconds;
    std::uint32_t inkPermille; // of a full tank, from every tank
};
// Utility codes ("c"): cleaning 2, deep cleaning 1, feed 0, transport
// preparation 4 and 5, ink operations 7 to 13.
constexpr Maintenance kMaintenance[] = {
    {0, 1, 0},  {1, 6, 30}, {2, 3, 10}, {4, 4, 5},  {5, 4, 5},  {7, 3, 10},
    {8, 3, 10}, {9, 2, 0},  {10, 2, 0}, {11, 2, 0}, {12, 2, 0}, {13, 3, 20},
};
constexpr int kOtherMaintenanceSeconds = 2;
constexpr int kCheckSeconds = 1;

// Drops whatever lies above 16 bits; PutBe32 relies on that when it passes the whole value for the
// lower half.
void PutBe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void PutBe32(std::uint8_t* p, std::uint32_t v) {
    PutBe16(p, v >> 16);
    PutBe16(p + 2, v);
}
void AppendBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t b[4];
    PutBe32(b, v);
    out.insert(out.end(), b, b + 4);
}
void AppendTag(std::vector<std::uint8_t>& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

} // namespace

// Reads "name" or "name:argument"; nullopt stands for an unknown name or an argument that does not
// fit. For example "paper-out:30" gives a paper-out fault of 30 seconds, while "drop:" is refused
// because its colon alone counts as an argument.
std::optional<FaultRequest> ParseFault(std::string_view text) {
    const auto colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    const std::string_view arg = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    auto number = [&](std::uint32_t max) -> std::optional<std::uint32_t> {
        std::uint32_t v = 0;
        const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), v);
        // The whole argument must be digits: "30s" stops from_chars before the end and is refused,
        // as are an empty argument and a value above the limit.
        if (arg.empty() || ec != std::errc() || end != arg.data() + arg.size() || v > max) return std::nullopt;
        return v;
    };
    auto plain = [&](Fault kind) -> std::optional<FaultRequest> {
        if (colon != std::string_view::npos) return std::nullopt;
        return FaultRequest{kind, 0};
    };
    // A stop fault that ends by itself after SECONDS.
    auto stop = [&](Fault kind) -> std::optional<FaultRequest> {
        if (colon == std::string_view::npos) return FaultRequest{kind, 0};
        const auto v = number(3600);
        // Zero is refused because Inject takes 0 seconds to mean a fault with no end.
        if (!v || *v == 0) return std::nullopt;
        return FaultRequest{kind, 0, *v};
    };
    if (name == "paper-out") return stop(Fault::PaperOut);
    if (name == "cover-open") return stop(Fault::CoverOpen);
    if (name == "cutter-jam") return stop(Fault::CutterJam);
    if (name == "drop") return plain(Fault::DropConnection);
    if (name == "garble") return plain(Fault::GarbleReply);
    if (name == "clear") return plain(Fault::Clear);
    if (name == "empty-tank") {
        // Without an argument the black tank is emptied. Otherwise the letter's place in kTanks is
        // the tank index, so "empty-tank:y" gives 2.
        if (colon == std::string_view::npos) return FaultRequest{Fault::EmptyTank, 3};
        static constexpr std::string_view kTanks = "cmyk";
        if (arg.size() != 1 || kTanks.find(arg[0]) == std::string_view::npos) return std::nullopt;
        return FaultRequest{Fault::EmptyTank, static_cast<std::uint32_t>(kTanks.find(arg[0]))};
    }
    if (name == "busy") {
        const auto v = number(3600);
        // Zero is accepted here and ends a busy time at once; for "slow" it switches the delay
        // off.
        if (!v) return std::nullopt;
        return FaultRequest{Fault::Busy, *v};
    }
    if (name == "slow") {
        const auto v = number(60000);
        if (!v) return std::nullopt;
        return FaultRequest{Fault::SlowReplies, *v};
    }
    return std::nullopt;
}

DeviceModel::DeviceModel(std::filesystem::path stateFolder) : stateFolder_(std::move(stateFolder)) {
    // Full tanks are set before loading, so they stay in place when the state file is absent or
    // has no ink line.
    kept_.inkLeft.fill(kTankDots);
    std::lock_guard lock(mutex_);
    LoadLocked();
}

bool DeviceModel::BusyLocked(Clock::time_point now) const { return now < busyUntil_; }

// Stop faults end lazily: the flag stays set until a caller passes the current time. StatusReply
// and MayPrint therefore call this before they look at the flags. A fault without an end has the
// clock's maximum as its deadline.
void DeviceModel::ExpireLocked(Clock::time_point now) {
    if (paperOut_ && now >= paperOutUntil_) paperOut_ = false;
    if (coverOpen_ && now >= coverOpenUntil_) coverOpen_ = false;
    if (cutterJam_ && now >= cutterJamUntil_) cutterJam_ = false;
}

std::uint8_t DeviceModel::InkPercent(std::size_t tank) {
    std::lock_guard lock(mutex_);
    // Rounds up, so 0 is reported for an empty tank alone and a single remaining dot still shows
    // as 1. `tank` must be below kInkTanks; it is not checked.
    return static_cast<std::uint8_t>((kept_.inkLeft[tank] * 100 + kTankDots - 1) / kTankDots);
}

// Builds the reply section by section: summary, detail, errors, ink system, then up to two
// optional sections. All of it is read under one lock, so the sections agree with each other.
std::vector<std::uint8_t> DeviceModel::StatusReply() {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    ExpireLocked(now);
    const bool busy = BusyLocked(now);
    std::uint8_t emptyBits = 0, lowBits = 0;
    std::array<std::uint8_t, kInkTanks> percent{};
    for (std::size_t t = 0; t < kInkTanks; ++t) {
        percent[t] = static_cast<std::uint8_t>((kept_.inkLeft[t] * 100 + kTankDots - 1) / kTankDots);
        // An empty tank is not also reported as low, so the two bit masks never share a bit.
        if (kept_.inkLeft[t] == 0)
            emptyBits |= static_cast<std::uint8_t>(1u << t);
        else if (percent[t] <= kLowInkPercent)
            lowBits |= static_cast<std::uint8_t>(1u << t);
    }
    const bool stop = paperOut_ || coverOpen_ || cutterJam_;
    SummaryState summary = SummaryState::Idle;
    DetailState detail = DetailState::Ready;
    // The first matching case wins: a stop or tank replacement hides an empty tank, which hides a
    // busy time, which hides a running job. The error list further down still names the hidden
    // faults.
    if (stop || tankReplacement_) {
        summary = SummaryState::OperatorStop;
        detail = tankReplacement_ ? DetailState::TankPosition : DetailState::Error;
    } else if (emptyBits != 0) {
        summary = SummaryState::Error;
        detail = DetailState::Error;
    } else if (busy) {
        summary = SummaryState::Maintenance;
        detail = DetailState::Maintenance;
    } else if (jobId_ != 0) {
        // A job counts as receiving until its first page has been printed.
        summary = jobPages_ == 0 ? SummaryState::Receiving : SummaryState::Printing;
        detail = DetailState::Printing;
    }

    std::vector<std::uint8_t> out;
    AppendTag(out, kTagSummary);
    out.push_back(static_cast<std::uint8_t>(summary));
    out.push_back(jobId_ != 0 ? 1 : 0);
    out.push_back(0); // length, patched below
    out.push_back(0);

    std::uint8_t section[kDetailBytes] = {};
    std::copy(kTagDetail.begin(), kTagDetail.end(), section);
    section[kDetailState] = static_cast<std::uint8_t>(detail);
    if (busy) {
        using std::chrono::duration_cast;
        using std::chrono::seconds;
        // At least 1, so a busy time under a second still gives a valid upper bound for the
        // progress below.
        const auto total = std::max<long long>(duration_cast<seconds>(busyUntil_ - busyStart_).count(), 1);
        const auto done = duration_cast<seconds>(now - busyStart_).count();
        section[kDetailProgressKind] = 3;
        section[kDetailProgress0] = static_cast<std::uint8_t>(std::clamp<long long>(total, 1, 255));
        section[kDetailProgress1] = static_cast<std::uint8_t>(std::clamp<long long>(done + 1, 1, total));
        // Whole seconds left plus one, so the value never reads 0 while busy: 2.5 seconds into a 6
        // second cleaning, 3.5 remain and 4 is sent.
        PutBe16(section + kDetailBusySeconds,
                static_cast<std::uint32_t>(duration_cast<seconds>(busyUntil_ - now).count() + 1));
    }
    std::copy(percent.begin(), percent.end(), section + kDetailInk);
    PutBe32(section + kDetailJobId, jobId_);
    PutBe32(section + kDetailPages, jobPages_);
    out.insert(out.end(), section, section + kDetailBytes);

    AppendTag(out, kTagErrors);
    // Each error takes two bytes, a code and a value. For the ink errors the value is a mask with
    // bit t for tank t; for the stops it is 0.
    auto entry = [&](ErrorCode code, std::uint8_t value) {
        out.push_back(static_cast<std::uint8_t>(code));
        out.push_back(value);
    };
    if (paperOut_) entry(ErrorCode::PaperOut, 0);
    if (coverOpen_) entry(ErrorCode::CoverOpen, 0);
    if (cutterJam_) entry(ErrorCode::CutterJam, 0);
    if (emptyBits) entry(ErrorCode::TankEmpty, emptyBits);
    if (lowBits) entry(ErrorCode::InkLow, lowBits);

    AppendTag(out, kTagInkSystem);
    out.push_back(emptyBits);
    // Pads the section to its fixed size; the tag and the mask byte are already written.
    out.insert(out.end(), kInkSystemBytes - kTagBytes - 1, 0);

    // The outcome was settled when the check was requested, but it is withheld until the busy time
    // is over.
    if (checkResult_ && !busy) {
        AppendTag(out, kTagResult);
        std::uint8_t body[kResultBytes - kTagBytes] = {};
        // The offsets count from the start of the section with its tag, while `body` begins after
        // the tag.
        body[kResultOutcome - kTagBytes] = *checkResult_;
        out.insert(out.end(), body, body + sizeof body);
    }
    if (kept_.singleRequests[kSingleTankCheck] != 0 && !busy) {
        AppendTag(out, kTagInkTank);
        std::uint8_t body[kInkTankBytes - kTagBytes] = {};
        body[kInkTankNothingToDo - kTagBytes] = emptyBits == 0 && lowBits == 0 ? 1 : 0;
        body[0] = static_cast<std::uint8_t>(emptyBits | lowBits);
        out.insert(out.end(), body, body + sizeof body);
    }
    // Written last because the error list and the optional sections vary in size. The length
    // covers the whole reply, summary included.
    PutBe16(out.data() + kSummaryLength, static_cast<std::uint32_t>(out.size()));
    return out;
}

// Collects the payload for one request and wraps it with AppendDataBlock. An unknown request gives
// an empty vector, so the caller adds nothing to its replies.
std::vector<std::uint8_t> DeviceModel::DataReply(std::uint8_t request) {
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> data;
    auto text = [&](std::string_view t) { data.assign(t.begin(), t.end()); };
    switch (static_cast<DataBlock>(request)) {
    case DataBlock::SleepTimes: {
        // The sleep value: the first time in the low byte, the second
        // byte-swapped in the high 16 bits.
        const std::uint32_t v = kept_.sleepValue;
        // With 0x2C01000F the first time is 0x0F = 15 and the second is 0x2C | 0x0100 = 0x012C =
        // 300, so the payload is 0F 00 01 2C.
        const std::uint32_t second = (v >> 24 & 0xFF) | (v >> 8 & 0xFF00);
        data = {static_cast<std::uint8_t>(v & 0xFF), 0, static_cast<std::uint8_t>(second >> 8),
                static_cast<std::uint8_t>(second)};
        break;
    }
    case DataBlock::Clock: {
        // A clock set through SetClock takes the place of the system time. Either is shown in UTC
        // as twelve digits, year to minute.
        const std::time_t now = fixedClock_.value_or(std::time(nullptr));
        std::tm tm{};
        gmtime_r(&now, &tm);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d", (tm.tm_year + 1900) % 10000, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min);
        text(buffer);
        break;
    }
    case DataBlock::Version: text(kVersion); break;
    case DataBlock::Identity: text(kIdentity); break;
    case DataBlock::CutPositions:
        data = {kept_.cutStop, kept_.cutPosition, 0, 0};
        AppendBe32(data, kept_.cutFlags);
        break;
    case DataBlock::Registration:
        data.assign(kept_.registration.begin(), kept_.registration.end());
        // The paper byte comes last here, though the registration setting sends it first.
        data.push_back(kept_.registrationPaper);
        break;
    case DataBlock::Capabilities:
        for (auto v : kCapabilities) AppendBe32(data, v);
        break;
    case DataBlock::SpecialSettings: data.assign(kept_.special.begin(), kept_.special.end()); break;
    case DataBlock::TearOff: AppendBe32(data, kept_.tearOff); break;
    case DataBlock::Density:
        for (auto v : kDensity) AppendBe32(data, v);
        break;
    case DataBlock::MacAddress: data.assign(std::begin(kMacAddress), std::end(kMacAddress)); break;
    case DataBlock::NetAddresses: data.assign(std::begin(kNetAddresses), std::end(kNetAddresses)); break;
    default: return {};
    }
    std::vector<std::uint8_t> out;
    AppendDataBlock(out, request, data);
    return out;
}

void DeviceModel::SetClock(std::optional<std::time_t> when) {
    std::lock_guard lock(mutex_);
    fixedClock_ = when;
}

// All or nothing: blocks change the copy `next` and some local variables, so a bad block returns
// false with the device untouched. Blocks apply in order, and a later one overrides an earlier one
// for the same field.
bool DeviceModel::ApplySettings(const std::vector<stream::SettingBlock>& blocks) {
    std::lock_guard lock(mutex_);
    KeptSettings next = kept_;
    bool startCheck = false;
    int busySeconds = 0;
    std::optional<bool> replacement;
    for (const auto& b : blocks) {
        const auto& d = b.data;
        auto need = [&](std::size_t n) { return d.size() == n; };
        switch (b.id) {
        case kIdSleep:
            if (!need(4)) return false;
            if (stream::Be32(d.data()) == kStandbyCommand)
                next.standbyValue = kStandbyCommand;
            else
                next.sleepValue = stream::Be32(d.data());
            break;
        case kIdRegistration: {
            if (!need(13)) return false;
            next.registrationPaper = d[0];
            // Sent as r3 r0 r1 r2, four zeros, r9 r6 r7 r8.
            static constexpr int kOrder[12] = {3, 0, 1, 2, -1, -1, -1, -1, 9, 6, 7, 8};
            for (std::size_t i = 0; i < 12; ++i) {
                // d[0] was the paper, so the values start at d[1]: d[1] goes to place 3, d[2] to
                // place 0 and d[9] to place 9. Places 4 and 5 are not in the table and keep their
                // old values.
                if (kOrder[i] >= 0) next.registration[static_cast<std::size_t>(kOrder[i])] = d[1 + i];
            }
            break;
        }
        case kIdSpecial:
            if (!need(3)) return false;
            std::copy(d.begin(), d.end(), next.special.begin());
            break;
        case kIdStore:
            if (!need(2)) return false;
            std::copy(d.begin(), d.end(), next.storeParameter.begin());
            break;
        case kIdRegistrationPaper:
            if (!need(2)) return false;
            next.registrationPaperType = stream::Be16(d.data());
            break;
        case kIdAdjustment:
            if (!need(2)) return false;
            next.adjustmentCode = stream::Be16(d.data());
            break;
        case kIdCutPosition:
            if (!need(2)) return false;
            next.cutStop = d[0];
            next.cutPosition = d[1];
            break;
        case kIdMaintenance:
            if (!need(4)) return false;
            next.maintenanceRequest = stream::Be32(d.data());
            // Several blocks may ask for busy time; the longest counts, not the sum.
            busySeconds = std::max(busySeconds, kOtherMaintenanceSeconds);
            break;
        case kIdSettingItem:
            if (!need(8)) return false;
            next.settingItem = stream::Be32(d.data());
            // The item number and its value are four bytes each. The number is stored for any
            // item, the value for the tear-off item alone.
            if (next.settingItem == kTearOffItem) next.tearOff = stream::Be32(d.data() + 4);
            break;
        default:
            // Also the way out for unknown identifiers: anything outside 0x1078 to 0x107E, or
            // without exactly one data byte, refuses the whole command.
            if (b.id < kIdSingleFirst || b.id > kIdSingleLast || !need(1)) return false;
            {
                // 0x107D gives n = 5, the tank replacement: the value 1 starts it, and any other
                // value ends it.
                const std::size_t n = b.id - kIdSingleFirst;
                next.singleRequests[n] = d[0];
                if (n == kSingleCutterCheck) startCheck = true;
                if (n == kSingleTankReplace) replacement = d[0] == 1;
            }
            break;
        }
    }
    // No block can fail from here on, so the effects on the running device follow after this
    // point.
    kept_ = next;
    const auto now = Clock::now();
    if (startCheck) {
        checkResult_ = cutterJam_ ? kResultFailure : kResultSuccess;
        busySeconds = std::max(busySeconds, kCheckSeconds);
    } else {
        // A settings command without a cutter check withdraws the result of an earlier one from
        // the status.
        checkResult_.reset();
    }
    if (replacement) tankReplacement_ = *replacement;
    // The end of a tank replacement leaves new tanks where empty ones were.
    if (replacement && !*replacement) {
        for (auto& left : kept_.inkLeft) {
            // A tank that still has some ink keeps its level.
            if (left == 0) left = kTankDots;
        }
    }
    if (busySeconds > 0) {
        busyStart_ = now;
        // A running busy time that ends later is not cut short.
        busyUntil_ = std::max(busyUntil_, now + std::chrono::seconds(busySeconds));
    }
    SaveLocked();
    return true;
}

void DeviceModel::RunUtilityCode(std::uint32_t code) {
    std::lock_guard lock(mutex_);
    int seconds = kOtherMaintenanceSeconds;
    std::uint32_t permille = 0;
    for (const auto& m : kMaintenance) {
        if (m.code == code) {
            seconds = m.seconds;
            permille = m.inkPermille;
        }
    }
    // Takes the same share from each tank: deep cleaning with 30 per mille costs 3 percent of a
    // full tank. The minimum stops the unsigned level at 0 instead of letting it wrap round.
    for (auto& left : kept_.inkLeft) left -= std::min(left, kTankDots / 1000 * permille);
    const auto now = Clock::now();
    busyStart_ = now;
    // Replaces an earlier busy time outright, unlike ApplySettings, which keeps the later end.
    busyUntil_ = now + std::chrono::seconds(seconds);
    SaveLocked();
}

std::uint32_t DeviceModel::JobOpened() {
    std::lock_guard lock(mutex_);
    // The counter is part of the kept settings and saved at once, so job numbers go on after a
    // restart. A jobId_ of 0 means no job is open.
    jobId_ = ++kept_.jobsStarted;
    jobPages_ = 0;
    SaveLocked();
    return jobId_;
}

void DeviceModel::PagePrinted(const PrintedPage& page) {
    std::lock_guard lock(mutex_);
    ++jobPages_;
    ++kept_.pagesPrinted;
    // Slots 0-3 draw on their own tank, light cyan and light magenta on
    // cyan and magenta.
    static constexpr std::size_t kTankOfSlot[6] = {0, 1, 2, 3, 0, 1};
    for (std::size_t s = 0; s < page.dots.size(); ++s) {
        auto& left = kept_.inkLeft[kTankOfSlot[s]];
        // Limited to what is left, since the level is unsigned. A page that empties the tank still
        // counts as printed; MayPrint holds the next one.
        left -= std::min(left, page.dots[s]);
    }
    SaveLocked();
}

void DeviceModel::JobClosed() {
    std::lock_guard lock(mutex_);
    jobId_ = 0;
    jobPages_ = 0;
    // A cancellation covers one job and must not discard the pages of the next.
    cancelled_ = false;
}

DeviceModel::PageGate DeviceModel::MayPrint(std::string& reason) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    ExpireLocked(now);
    // Tested first, so a cancelled job's page is thrown away even while the printer is stopped,
    // instead of waiting for the stop to end.
    if (cancelled_) {
        reason = "the job was cancelled";
        return PageGate::Discard;
    }
    // With several obstacles the first in this order is reported. `reason` is left as it was when
    // the page may print.
    if (paperOut_)
        reason = "paper out";
    else if (coverOpen_)
        reason = "cover open";
    else if (cutterJam_)
        reason = "cutter jam";
    else if (std::any_of(kept_.inkLeft.begin(), kept_.inkLeft.end(), [](auto v) { return v == 0; }))
        reason = "an ink tank is empty";
    else if (tankReplacement_)
        reason = "an ink tank is being replaced";
    else if (BusyLocked(now))
        reason = "busy";
    else
        return PageGate::Print;
    return PageGate::Hold;
}

void DeviceModel::Control(std::uint32_t code) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    switch (code) {
    // Takes effect only with a job open; otherwise the flag would strike the next job.
    case kControlCancelJob: cancelled_ = jobId_ != 0; break;
    // Lifts the three stop faults. Empty tanks and a busy time are not affected.
    case kControlResume: paperOut_ = coverOpen_ = cutterJam_ = false; break;
    case kControlFeed:
    case kControlCut:
        busyStart_ = now;
        busyUntil_ = std::max(busyUntil_, now + std::chrono::seconds(1));
        break;
    default: break;
    }
}

// A stop fault gets a deadline, or the clock's maximum when no seconds are given, so ExpireLocked
// leaves it until Resume or Clear. Dropped and garbled replies are flags that wait to be taken
// once.
void DeviceModel::Inject(const FaultRequest& fault) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    const auto until = fault.seconds > 0 ? now + std::chrono::seconds(fault.seconds) : Clock::time_point::max();
    switch (fault.kind) {
    case Fault::PaperOut:
        paperOut_ = true;
        paperOutUntil_ = until;
        break;
    case Fault::CoverOpen:
        coverOpen_ = true;
        coverOpenUntil_ = until;
        break;
    case Fault::CutterJam:
        cutterJam_ = true;
        cutterJamUntil_ = until;
        break;
    // An index beyond the last tank is brought down to the last one.
    case Fault::EmptyTank: kept_.inkLeft[std::min<std::size_t>(fault.value, kInkTanks - 1)] = 0; break;
    case Fault::Busy:
        busyStart_ = now;
        busyUntil_ = now + std::chrono::seconds(fault.value);
        break;
    case Fault::SlowReplies: slowMs_ = fault.value; break;
    case Fault::DropConnection: drop_ = true; break;
    case Fault::GarbleReply: garble_ = true; break;
    case Fault::Clear:
        paperOut_ = coverOpen_ = cutterJam_ = drop_ = garble_ = false;
        slowMs_ = 0;
        // BusyLocked asks for a time strictly before the deadline, so the busy state is over at
        // once.
        busyUntil_ = now;
        for (auto& left : kept_.inkLeft) left = std::max<std::uint64_t>(left, kTankDots);
        break;
    }
    SaveLocked();
}

bool DeviceModel::TakeDrop() {
    std::lock_guard lock(mutex_);
    // Reads and clears the flag in one step under the lock, so one injected fault drops one
    // connection; TakeGarble works the same way.
    return std::exchange(drop_, false);
}

bool DeviceModel::TakeGarble() {
    std::lock_guard lock(mutex_);
    return std::exchange(garble_, false);
}

std::chrono::milliseconds DeviceModel::ReplyDelay() {
    std::lock_guard lock(mutex_);
    return std::chrono::milliseconds(slowMs_);
}

KeptSettings DeviceModel::Settings() {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can read it without the lock.
    return kept_;
}

// The state file: one "name value..." line per kept field.
namespace {

// The one list of kept fields, shared by saving and loading so that the two cannot drift apart.
// `field` gets a name, a pointer and a count, and must be generic because the value types differ.
// Changing a name makes older files lose that value, while the order is free because loading
// matches by name.
template <typename F>
void VisitKept(KeptSettings& k, F&& field) {
    field("sleep", &k.sleepValue, 1);
    field("standby", &k.standbyValue, 1);
    field("special", k.special.data(), k.special.size());
    field("registration", k.registration.data(), k.registration.size());
    field("registration-paper", &k.registrationPaper, 1);
    field("registration-paper-type", &k.registrationPaperType, 1);
    field("adjustment", &k.adjustmentCode, 1);
    field("cut-stop", &k.cutStop, 1);
    field("cut-position", &k.cutPosition, 1);
    field("cut-flags", &k.cutFlags, 1);
    field("setting-item", &k.settingItem, 1);
    field("tear-off", &k.tearOff, 1);
    field("maintenance", &k.maintenanceRequest, 1);
    field("store", k.storeParameter.data(), k.storeParameter.size());
    field("single", k.singleRequests.data(), k.singleRequests.size());
    field("ink", k.inkLeft.data(), k.inkLeft.size());
    field("pages", &k.pagesPrinted, 1);
    field("jobs", &k.jobsStarted, 1);
}

} // namespace

// Runs after a change, with the lock held. An empty state folder means nothing is kept on disk.
void DeviceModel::SaveLocked() {
    if (stateFolder_.empty()) return;
    std::ostringstream text;
    VisitKept(kept_, [&](const char* name, auto* values, std::size_t count) {
        text << name;
        // The cast makes byte fields print as numbers; a stream would write them as characters.
        for (std::size_t i = 0; i < count; ++i) text << ' ' << static_cast<std::uint64_t>(values[i]);
        text << '\n';
    });
    const auto file = stateFolder_ / kStateFile;
    // The text goes to a second file that is then renamed over the first, so the state file is not
    // seen half written. The inner scope closes the stream before the rename.
    const auto temp = stateFolder_ / (std::string(kStateFile) + ".tmp");
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text.str();
        if (!out) return;
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
}

void DeviceModel::LoadLocked() {
    if (stateFolder_.empty()) return;
    std::ifstream in(stateFolder_ / kStateFile);
    std::string line;
    // Starts from the current values, so a field the file does not name keeps its default. With no
    // file the loop does not run at all.
    KeptSettings loaded = kept_;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        // Tries each field against the name on the line; an unknown name or a blank line matches
        // none and is skipped.
        VisitKept(loaded, [&](const char* field, auto* values, std::size_t count) {
            if (name != field) return;
            for (std::size_t i = 0; i < count; ++i) {
                std::uint64_t v = 0;
                // A short line sets as many values as it has: "ink 5 6" changes tanks 0 and 1 and
                // leaves the others full.
                if (!(words >> v)) return;
                using T = std::remove_reference_t<decltype(values[0])>;
                values[i] = static_cast<T>(v);
            }
        });
    }
    // Holds each level to a full tank, which the percentages in the status need to stay within
    // 100.
    for (auto& left : loaded.inkLeft) left = std::min(left, kTankDots);
    kept_ = loaded;
}

std::vector<stream::PlaneBitmap> DeviceModel::LendPageMemory() {
    std::lock_guard lock(mutex_);
    // Hands the buffers over and leaves none behind, so another connection asking meanwhile gets
    // an empty vector, not shared memory.
    return std::exchange(pageMemory_, {});
}

void DeviceModel::ReturnPageMemory(std::vector<stream::PlaneBitmap> planes) {
    std::lock_guard lock(mutex_);
    // When several borrowers return buffers, the set with more planes is kept and the other is
    // freed.
    if (planes.size() > pageMemory_.size()) pageMemory_ = std::move(planes);
}

} // namespace ktr::printer
