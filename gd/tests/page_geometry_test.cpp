/*
 * Checks the page geometry functions against dot counts worked out by hand. Each test fills a
 * zeroed paper record with margins and widths in tenths of a millimetre, passes it with a
 * resolution, and compares the column, feed or block range that comes back. The expected values
 * depend on the rounding at each division.
 */
#include "gd/page_geometry.h"

#include <gtest/gtest.h>

namespace ktr::gd {
namespace {

// Fields not named here stay zero, so a case depends on its kind, margin and liner alone.
PaperRecord Paper(std::uint32_t kind, std::uint32_t left, std::uint32_t liner = 0) {
    PaperRecord p{};
    p.paperKind = kind;
    p.leftMargin = left;
    p.leftLiner = liner;
    return p;
}

TEST(PageGeometry, StartColumnByPaperKind) {
    struct Case {
        const char* what;
        PaperRecord paper;
        std::int32_t resolution;
        std::uint32_t column;
    };
    const Case cases[] = {
        // X = 30 -> T = (30000 + 253) / 254 = 119; 1200 * 119 / 1000 = 142; minus 24.
        {"kind 1 uses the left margin", Paper(1, 30), 1200, 142 - 24},
        // kind 0 adds the liner: X = 50 -> T = 197; 236 - 24.
        {"kind 0 counts the left liner", Paper(0, 30, 20), 1200, 236 - 24},
        // kind 8: X = 20 + 13 - 8 = 25 -> T = 99; 600 * 99 / 1000 = 59; minus 12.
        {"kind 8 counts the liner less 0.8 mm", Paper(8, 13, 20), 600, 59 - 12},
        {"never left of column 0", Paper(2, 0), 1200, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaneStartColumn(c.paper, c.resolution), c.column) << c.what;
}

TEST(PageGeometry, MarginFeeds) {
    PaperRecord p{};
    p.topMargin = 15;
    p.bottomMargin = 15;
    EXPECT_EQ(TopFeedLines(p, 1200), 0u) << "a margin of exactly 1.5 mm is not fed";
    EXPECT_EQ(BottomFeedLines(p, 1200), 0u);
    p.topMargin = 100;    // T up = (100000 + 253) / 254 = 394 -> 472 - 72
    // The 72 and 70 taken off are 1.5 mm put through the same steps: 15000 / 254 is 60 rounded up
    // and 59 rounded down, which gives 72 and 70 dots at 1200.
    p.bottomMargin = 100; // T down = 100000 / 254 = 393 -> 471 - 70
    EXPECT_EQ(TopFeedLines(p, 1200), 400u);
    EXPECT_EQ(BottomFeedLines(p, 1200), 401u);
    EXPECT_EQ(TopFeedLines(p, 600), 236u - 36u);
}

TEST(PageGeometry, PrintableBlocksForTheTurnedPage) {
    PaperRecord p = Paper(1, 30);
    p.printableWidth = 500;
    // edge1 = 25 -> 99 thousandths -> 118 dots at 1200 -> block 0;
    // edge2 = 525 -> 2067 -> 2480 dots -> block 19.
    const BlockRange r = PrintableBlocks(p, 1200);
    EXPECT_EQ(r.first, 0u);
    EXPECT_EQ(r.last, 19u);
    p.printableWidth = 5000; // far past the head: capped at block 39
    EXPECT_EQ(PrintableBlocks(p, 600).last, 39u);
}

} // namespace
} // namespace ktr::gd
