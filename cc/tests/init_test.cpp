// MCC4Init's checks and what it settles (duties, plan), MCC4Reset and
// MCC4Close.
#include <gtest/gtest.h>

#include <functional>

#include "cc/separation.h"
#include "cc/tables.h"
#include "cc/tests/engine_fixture.h"

namespace ktr::cc {
namespace {

using test::DefaultParams;
using test::Open;

// The pointer comparison pins down that the context refers to the caller's own record, not to a
// copy, so the record has to stay alive and in place for as long as the context is in use.
TEST(Init, DefaultColourBlockOpens) {
    Mcc4Params p = DefaultParams(5124);
    auto ctx = Open(p);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->params, &p);
}

TEST(Init, NullRecordIsRefused) { EXPECT_EQ(MCC4Init(nullptr), nullptr); }

// One named edit to a default record. The acceptance test uses the same type for jobs that must
// open, so an entry does not itself say which result is expected; the loop that runs it does. The
// text serves only as the failure message.
struct Refusal {
    const char* what;
    std::function<void(Mcc4Params&)> change;
};

// The halftone and gamma cases sit just outside both ends of their ranges: 0 and 4 are refused.
// Where an entry sets several fields, the extra ones bring the record to the check in question;
// matching mode 0 with table 1, for instance, is a valid pair on its own, so the refusal there
// comes from media 7.
TEST(Init, RefusesJobsItCannotRun) {
    const Refusal cases[] = {
        {"six planes", [](Mcc4Params& p) { p.colour.planeCount = 6; }},
        {"two planes", [](Mcc4Params& p) { p.colour.planeCount = 2; }},
        {"no planes", [](Mcc4Params& p) { p.colour.planeCount = 0; }},
        {"halftone 0", [](Mcc4Params& p) { p.colour.halftoneMethod = 0; }},
        {"halftone 4", [](Mcc4Params& p) { p.colour.halftoneMethod = 4; }},
        {"input format 3", [](Mcc4Params& p) { p.inputFormat = 3; }},
        {"input format 0", [](Mcc4Params& p) { p.inputFormat = 0; }},
        {"CMYK 3-byte", [](Mcc4Params& p) { p.inputFormat = 0xC0000001u; }},
        {"gamma 0", [](Mcc4Params& p) { p.colour.gammaSelect = 0; }},
        {"gamma 4", [](Mcc4Params& p) { p.colour.gammaSelect = 4; }},
        {"3-D table with matchingTable 0",
         [](Mcc4Params& p) { p.colour.matchingMode = 0, p.colour.matchingTable = 0; }},
        {"3-D table with matchingTable 3",
         [](Mcc4Params& p) { p.colour.matchingMode = 0, p.colour.matchingTable = 3; }},
        {"matching mode 3", [](Mcc4Params& p) { p.colour.matchingMode = 3, p.colour.matchingTable = 1; }},
        {"media 7 with matching",
         [](Mcc4Params& p) { p.colour.matchingMode = 0, p.colour.matchingTable = 1, p.colour.mediaCode = 7; }},
        {"media 8 without matching", [](Mcc4Params& p) { p.colour.mediaCode = 8; }},
        {"media 3 without matching", [](Mcc4Params& p) { p.colour.mediaCode = 3; }},
        {"media 7, only tone curves replaced",
         [](Mcc4Params& p) { p.colour.mediaCode = 7, p.deviceFlags = kMcc4DeviceLinearToneCurves; }},
        {"a line wider than the engine takes", [](Mcc4Params& p) { p.lineWidth = kMaxLineWidth + 1; }},
    };
    // Each case edits a fresh record, so no change carries over into the next one. EXPECT lets the
    // remaining cases run after a failure.
    for (const Refusal& c : cases) {
        Mcc4Params p = DefaultParams(64);
        c.change(p);
        Mcc4Context* ctx = MCC4Init(&p);
        EXPECT_EQ(ctx, nullptr) << c.what;
        // Normally this closes a null handle, which MCC4Close accepts. If a case wrongly opens, it
        // releases the context, so one failing case does not leave it behind.
        MCC4Close(ctx);
    }
}

// Several entries are the counterparts of refused ones. Mode 0 with table 0 is refused while
// matching is on, but passes once matchingOff is set, and a line width of 0 opens although one
// above kMaxLineWidth does not.
TEST(Init, AcceptsWhatItCanRun) {
    const Refusal cases[] = {
        {"one plane", [](Mcc4Params& p) { p.colour.planeCount = 1; }},
        {"ordered dither", [](Mcc4Params& p) { p.colour.halftoneMethod = 1; }},
        {"error diffusion", [](Mcc4Params& p) { p.colour.halftoneMethod = 2; }},
        {"3-byte RGB", [](Mcc4Params& p) { p.inputFormat = kMcc4InputRgb3; }},
        {"planar RGB", [](Mcc4Params& p) { p.inputFormat = kMcc4InputRgbPlanar; }},
        {"planar RGB, bit 31", [](Mcc4Params& p) { p.inputFormat = kMcc4InputRgbPlanar3; }},
        {"CMYK", [](Mcc4Params& p) { p.inputFormat = kMcc4InputCmyk; }},
        {"planar CMYK", [](Mcc4Params& p) { p.inputFormat = kMcc4InputCmykPlanar; }},
        {"3-D table 1", [](Mcc4Params& p) { p.colour.matchingMode = 0, p.colour.matchingTable = 1; }},
        {"3-D table 2, media 2",
         [](Mcc4Params& p) { p.colour.matchingMode = 0, p.colour.matchingTable = 2, p.colour.mediaCode = 2; }},
        {"media 0x01020005 with matching",
         [](Mcc4Params& p) { p.colour.matchingMode = 0, p.colour.matchingTable = 1, p.colour.mediaCode = 0x01020005; }},
        {"matchingOff ignores the matching fields",
         [](Mcc4Params& p) { p.colour.matchingOff = 1, p.colour.matchingMode = 0, p.colour.matchingTable = 0; }},
        {"media 7 with both curve sets replaced",
         [](Mcc4Params& p) {
             // Both flags are needed. The refusal list holds the same media code with the tone
             // curve flag alone, and that job does not open.
             p.colour.mediaCode = 7, p.deviceFlags = kMcc4DeviceLinearToneCurves | kMcc4DeviceNeutralBlackGeneration;
         }},
        {"line width 0", [](Mcc4Params& p) { p.lineWidth = 0; }},
        {"sharpness 9 (refused per line, not here)", [](Mcc4Params& p) { p.colour.sharpness = 9; }},
        // Emulation items and the target rewrite have no tables of their own
        // and are matched through the media's table.
        {"emulation mode 7", [](Mcc4Params& p) { p.colour.matchingMode = 7, p.colour.matchingTable = 1002; }},
        {"target rewrite to mode 1", [](Mcc4Params& p) { p.colour.matchingMode = 1, p.colour.matchingTable = 2; }},
        {"target rewrite to mode 2", [](Mcc4Params& p) { p.colour.matchingMode = 2, p.colour.matchingTable = 2; }},
    };
    for (const Refusal& c : cases) {
        Mcc4Params p = DefaultParams(64);
        c.change(p);
        auto ctx = Open(p);
        EXPECT_TRUE(ctx) << c.what;
    }
}

// Mode 7 with table 1003 has to resolve to the same look-up table as the media, number 102, and to
// node quantisation instead of interpolation. The second half edits the same record to mode 2 with
// table 0 and tries a separate init, which must fail; as it returns null, there is nothing further
// to close.
TEST(Init, EmulationModesMatchThroughTheMediaTable) {
    Mcc4Params p = DefaultParams(8);
    p.colour.matchingMode = 7;
    p.colour.matchingTable = 1003;
    auto ctx = Open(p);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->matching, Matching::QuantiseNodes);
    EXPECT_EQ(ctx->lut, FindTable(TableType::Lut, 102));
    p.colour.matchingMode = 2;
    p.colour.matchingTable = 0;
    EXPECT_EQ(MCC4Init(&p), nullptr) << "the rewrite keeps mode 0's need for table 1 or 2";
}

// Holds both duty sets in the byte order of the record, four bytes each, so they can be copied to
// and from it whole.
struct Duties {
    std::uint8_t single[4];
    std::uint8_t mixed[4];
};

// The record is both input and output: init writes the settled duties back into it, so they are
// read from p after Open, not from the context. With no duties given, both sets start as zeros.
Duties SettledDuties(std::int32_t mediaCode, std::uint32_t flags, Duties given = {}) {
    Mcc4Params p = DefaultParams(8);
    p.colour.mediaCode = mediaCode;
    p.deviceFlags = flags;
    std::memcpy(p.singleInkDuty, given.single, 4);
    std::memcpy(p.mixedInkDuty, given.mixed, 4);
    auto ctx = Open(p);
    // ASSERT_TRUE cannot be used here, because it returns without a value and this function has to
    // return one. If opening fails, the test is marked as failed and the copies below still run.
    EXPECT_TRUE(ctx);
    Duties out;
    std::memcpy(out.single, p.singleInkDuty, 4);
    std::memcpy(out.mixed, p.mixedInkDuty, 4);
    return out;
}

void ExpectDuties(const Duties& d, std::array<int, 4> single, std::array<int, 4> mixed, const char* what) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.single[i], single[i]) << what << " single byte " << i;
        EXPECT_EQ(d.mixed[i], mixed[i]) << what << " mixed byte " << i;
    }
}

// No expected byte is 0, while the helper starts from zeros when no duties are given. A set that
// init failed to write would therefore show up as a mismatch.
TEST(Init, DefaultDutiesByMediaCode) {
    ExpectDuties(SettledDuties(0x01020002, 0), {182, 170, 170, 170}, {182, 158, 158, 158}, "0x01020002");
    ExpectDuties(SettledDuties(0x01010001, 0), {140, 150, 155, 150}, {132, 132, 137, 132}, "0x01010001");
    ExpectDuties(SettledDuties(0x01010005, 0), {196, 196, 196, 196}, {162, 173, 162, 196}, "0x01010005");
    ExpectDuties(SettledDuties(1, 0), {117, 127, 127, 127}, {102, 102, 102, 102}, "1");
    ExpectDuties(SettledDuties(5, 0), {127, 127, 127, 127}, {102, 102, 102, 102}, "5");
    // A code outside the table (same table set as media 1) takes the last row.
    ExpectDuties(SettledDuties(0x01030001, 0), {117, 127, 127, 127}, {102, 102, 102, 102}, "0x01030001");
}

TEST(Init, CallerDuties) {
    // The two sets share no value with each other or with the defaults for this media code, so
    // each result shows its source. With the first flag alone, for example, mixed byte 0 must turn
    // from 50 into 10, the single value.
    const Duties given{{10, 20, 30, 40}, {50, 60, 70, 80}};
    ExpectDuties(SettledDuties(0x01020002, kMcc4DeviceCallerDuties, given), {10, 20, 30, 40}, {10, 20, 30, 40},
                 "0x400: single copied to mixed");
    ExpectDuties(SettledDuties(0x01020002, kMcc4DeviceCallerDuties | kMcc4DeviceCallerMixedDuties, given),
                 {10, 20, 30, 40}, {50, 60, 70, 80}, "0x400 | 0x800: both kept");
    ExpectDuties(SettledDuties(0x01020002, kMcc4DeviceCallerMixedDuties, given), {182, 170, 170, 170},
                 {182, 158, 158, 158}, "0x800 alone: defaults");
}

// Three separate records are used, so each open context keeps the record it was opened with.
// Separation routines are compared by function address, which checks the choice without running a
// line.
TEST(Init, PlanFollowsTheRecord) {
    Mcc4Params p = DefaultParams(8);
    p.colour.halftoneMethod = 3;
    p.colour.planeCount = 1;
    auto gray = Open(p);
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->separate, &SeparateGray);
    EXPECT_EQ(gray->matching, Matching::None) << "matching needs four planes";

    Mcc4Params q = DefaultParams(8);
    q.deviceFlags = kMcc4DevicePrimaryColours;
    auto primary = Open(q);
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->separate, &SeparatePrimary);

    // Mode 0 with table 1 selects interpolation. With substitution on, the matching stage takes
    // over receipt colours, so the separation stage must not apply them a second time.
    Mcc4Params r = DefaultParams(8);
    r.colour.matchingMode = 0;
    r.colour.matchingTable = 1;
    r.colour.processFlags = 0;
    r.colour.substitutionOn = 1;
    auto interp = Open(r);
    ASSERT_TRUE(interp);
    EXPECT_EQ(interp->matching, Matching::Interpolate);
    EXPECT_TRUE(interp->substituteInMatching);
    EXPECT_FALSE(interp->substituteInSeparation);
    EXPECT_EQ(interp->separate, ColourSeparation(BlackMode::Auto, true, true));

    // Only this flag differs from the previous open, so the changed plan is due to it: matching
    // becomes None and substitution moves to separation.
    r.deviceFlags = kMcc4DeviceSkipMatching;
    auto skipped = Open(r);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->matching, Matching::None);
    EXPECT_TRUE(skipped->substituteInSeparation) << "receipt colours hold when matching is skipped";
}

// A reset returns the handle to use from then on. The test never touches ctx again after passing
// it in, and closes only next, so one close ends the whole chain. A successful close gives 1,
// unlike the 0 for a null handle.
TEST(Reset, NullHandleActsAsInit) {
    Mcc4Params p = DefaultParams(16);
    Mcc4Context* ctx = MCC4Reset(nullptr, &p);
    ASSERT_NE(ctx, nullptr);
    Mcc4Context* next = MCC4Reset(ctx, &p);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(MCC4Close(next), 1);
    // With a null handle, reset also applies init's checks: gamma 0 is refused here just as it is
    // there.
    p.colour.gammaSelect = 0;
    EXPECT_EQ(MCC4Reset(nullptr, &p), nullptr);
}

TEST(Close, NullHandle) { EXPECT_EQ(MCC4Close(nullptr), 0); }

} // namespace
} // namespace ktr::cc
