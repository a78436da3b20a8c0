/*
 * Settles how much of each ink a job may use and hands the result out by ink plane. SettleDuties
 * writes into the caller's record, so it has to run before DutiesByPlane, which only reads that
 * record and would otherwise miss the defaults.
 */
#include "cc/duty.h"

#include <cstring>

namespace ktr::cc {

namespace {

struct DefaultDuty {
    std::int32_t mediaCode[2];
    std::uint8_t single[4]; // K, C, M, Y
    std::uint8_t mixed[4];
};

// Codes 0x0101000n and 0x0102000n are media at 600 and 1200 dpi vertical.
constexpr DefaultDuty kDefaultDuties[] = {
    {{1, 2}, {117, 127, 127, 127}, {102, 102, 102, 102}},
    {{4, 5}, {127, 127, 127, 127}, {102, 102, 102, 102}},
    {{0x01010001, 0x01010001}, {140, 150, 155, 150}, {132, 132, 137, 132}},
    {{0x01020001, 0x01020001}, {127, 140, 145, 140}, {119, 122, 127, 122}},
    {{0x01010002, 0x01010002}, {216, 204, 204, 204}, {216, 192, 192, 192}},
    {{0x01020002, 0x01020002}, {182, 170, 170, 170}, {182, 158, 158, 158}},
    {{0x01010005, 0x01010005}, {196, 196, 196, 196}, {162, 173, 162, 196}},
    {{0x01020005, 0x01020005}, {189, 173, 173, 173}, {189, 143, 152, 143}},
};
// Any other code.
constexpr DefaultDuty kOtherMediaDuty = {{0, 0}, {117, 127, 127, 127}, {102, 102, 102, 102}};

// Matches whole codes, never ranges; rows serving a single code repeat it in both slots.
const DefaultDuty& DefaultDutyFor(std::int32_t mediaCode) {
    for (const DefaultDuty& row : kDefaultDuties) {
        if (row.mediaCode[0] == mediaCode || row.mediaCode[1] == mediaCode) return row;
    }
    return kOtherMediaDuty;
}

// Moves black from first to last: {216, 204, 204, 204} becomes {204, 204, 204, 216}. The arrays
// must not overlap, since out[0] is written before the black entry is read.
void ToPlaneOrder(const std::uint8_t kcmy[4], std::uint8_t out[4]) {
    out[0] = kcmy[kDutyCyan];
    out[1] = kcmy[kDutyMagenta];
    out[2] = kcmy[kDutyYellow];
    out[3] = kcmy[kDutyBlack];
}

} // namespace

void SettleDuties(Mcc4Params& params) {
    const std::uint32_t flags = params.deviceFlags;
    if ((flags & kMcc4DeviceCallerDuties) && (flags & kMcc4DeviceCallerMixedDuties)) return;
    if (flags & kMcc4DeviceCallerDuties) {
        std::memcpy(params.mixedInkDuty, params.singleInkDuty, sizeof params.mixedInkDuty);
        return;
    }
    // Also reached with the mixed flag alone, in which case the caller's mixed group is
    // overwritten too.
    const DefaultDuty& d = DefaultDutyFor(params.colour.mediaCode);
    std::memcpy(params.singleInkDuty, d.single, sizeof params.singleInkDuty);
    std::memcpy(params.mixedInkDuty, d.mixed, sizeof params.mixedInkDuty);
}

PlaneDuties DutiesByPlane(const Mcc4Params& params) {
    PlaneDuties out;
    ToPlaneOrder(params.singleInkDuty, out.single);
    ToPlaneOrder(params.mixedInkDuty, out.mixed);
    return out;
}

} // namespace ktr::cc
