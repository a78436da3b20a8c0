/*
 * Checks how QueryJobAttributes turns a device mode into the attribute record of levels 1 to 3,
 * and which calls it refuses. The output is filled with 0xAA first, so a field beyond the
 * requested level can be seen to stay untouched.
 */
#include "ui/core/job_attributes.h"

#include <gtest/gtest.h>

#include "ui/core/tests/core_fixture.h"

namespace ktr {
namespace {

using test::CoreFixture;

class JobAttributes : public CoreFixture {
protected:
    DevMode Laid() {
        DevMode dm = Default();
        dm.pagesPerSide = 4;
        dm.pageBorder = 0;
        dm.pageOrder = 1;
        dm.dmCopies = 3;
        dm.dmPrintQuality = 1200;
        dm.dmYResolution = 1200;
        return dm;
    }
    // Asks the model itself, so the expected driver copy count follows the model in use.
    std::uint32_t MaxCopies() {
        ModelHandle model;
        return static_cast<std::uint32_t>(DifmGetCopiesInf(model.get()));
    }
};

TEST_F(JobAttributes, EveryLevelFillsItsRecord) {
    DevMode dm = Laid();
    ATTRIBUTE_INFO_3 a;
    std::memset(&a, 0xAA, sizeof a);
    ASSERT_EQ(QueryJobAttributes(printer_, &dm, 3, &a), kTrue);
    EXPECT_EQ(a.dwJobNumberOfPagesPerSide, 4u);
    EXPECT_EQ(a.dwDrvNumberOfPagesPerSide, 1u);
    // The sense is reversed: pageBorder 0 gives flag 1, and pageBorder 1 gives 0 further down.
    EXPECT_EQ(a.dwNupBorderFlags, 1u);
    EXPECT_EQ(a.dwJobPageOrderFlags, 1u);
    EXPECT_EQ(a.dwDrvPageOrderFlags, 0u);
    EXPECT_EQ(a.dwJobNumberOfCopies, 3u);
    EXPECT_EQ(a.dwDrvNumberOfCopies, MaxCopies());
    EXPECT_EQ(a.dwColorOptimization, 0u);
    EXPECT_EQ(a.dmPrintQuality, 1200);
    EXPECT_EQ(a.dmYResolution, 1200);

    // Lower levels write no further than their record.
    ATTRIBUTE_INFO_3 b;
    std::memset(&b, 0xAA, sizeof b);
    dm.pageBorder = 1;
    ASSERT_EQ(QueryJobAttributes(printer_, &dm, 2, &b), kTrue);
    EXPECT_EQ(b.dwNupBorderFlags, 0u);
    EXPECT_EQ(b.dwColorOptimization, 0u);
    // The field is signed, so without the cast 0xAAAA would read as -21846 and not compare equal.
    EXPECT_EQ(static_cast<std::uint16_t>(b.dmPrintQuality), 0xAAAA);
    std::memset(&b, 0xAA, sizeof b);
    ASSERT_EQ(QueryJobAttributes(printer_, &dm, 1, &b), kTrue);
    EXPECT_EQ(b.dwJobNumberOfCopies, 3u);
    // The colour field starts with level 2, so level 1 leaves its fill pattern.
    EXPECT_EQ(b.dwColorOptimization, 0xAAAAAAAAu);
}

TEST_F(JobAttributes, RefusedCalls) {
    DevMode dm = Laid();
    ATTRIBUTE_INFO_3 a{};
    EXPECT_EQ(QueryJobAttributes(printer_, &dm, 0, &a), kFalse);
    EXPECT_EQ(QueryJobAttributes(printer_, &dm, 4, &a), kFalse);
    EXPECT_EQ(QueryJobAttributes(nullptr, &dm, 1, &a), kFalse);
    EXPECT_EQ(QueryJobAttributes(printer_, nullptr, 1, &a), kFalse);
    EXPECT_EQ(QueryJobAttributes(printer_, &dm, 1, nullptr), kFalse);
    // Index 5 is the signature's terminator: five matching characters alone are not enough.
    dm.signature[5] = u'5';
    EXPECT_EQ(QueryJobAttributes(printer_, &dm, 1, &a), kFalse);
}

} // namespace
} // namespace ktr
