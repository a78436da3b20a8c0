/*
 * Checks the cut value and flags that DecideCut gives for each page of a job. Every table row sets
 * the cut fields of a device mode, RunPages asks for the decision page by page, and the results
 * are compared with the row's two lists.
 */
#include "gd/page_end.h"

#include <gtest/gtest.h>

namespace ktr::gd {
namespace {

struct Page {
    std::uint16_t value;
    std::uint8_t flags;
};

std::vector<Page> RunPages(std::uint32_t control, std::uint32_t flags, std::uint32_t value, std::uint32_t interval,
                           int pages) {
    DevMode dm{};
    dm.cutControl = control;
    dm.cutFlags = flags;
    dm.cutValue = value;
    dm.cutInterval = interval;
    // Nothing in the loop below changes these counters, so DecideCut has to advance them through
    // its arguments; an interval of 2 could not give 0, 2, 0, 2 otherwise.
    std::uint32_t inJob = 0, sinceCut = 0;
    std::vector<Page> out;
    for (int i = 0; i < pages; ++i) {
        const CutDecision d = DecideCut(dm, inJob, sinceCut);
        out.push_back({d.value, d.flags});
    }
    return out;
}

TEST(CutDecision, ValueAndFlagsPerPage) {
    struct Case {
        const char* what;
        std::uint32_t control, flags, value, interval;
        std::vector<std::uint16_t> values;
        std::vector<std::uint8_t> pageFlags;
    };
    const Case cases[] = {
        {"cutter control off: nothing", 0, 0x3, 5, 1, {0, 0}, {0, 0}},
        {"defaults: first page and every end marked", 1, 0x3, 1, 1, {0, 0, 0}, {0x5, 0x4, 0x4}},
        {"bit 4 cuts every interval pages", 1, 0x10, 0, 2, {0, 0, 0, 0}, {0, 0x2, 0, 0x2}},
        {"bit 4 with bit 8 cuts every page", 1, 0x110, 0, 3, {0, 0}, {0x2, 0x2}},
        {"bit 4 with interval 0 cuts every page", 1, 0x10, 0, 0, {0, 0}, {0x2, 0x2}},
        {"bit 5 sends the value and cuts by interval", 1, 0x20, 7, 3, {7, 7, 7}, {0, 0, 0x2}},
        {"bits 4, 8 and 12 send the value, 1 for 0", 1, 0x1110, 0, 1, {1, 1}, {0x2, 0x2}},
    };
    for (const auto& c : cases) {
        // The length of values sets the number of pages, so pageFlags must be just as long.
        const auto pages = RunPages(c.control, c.flags, c.value, c.interval, static_cast<int>(c.values.size()));
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].value, c.values[i]) << c.what << " page " << i;
            EXPECT_EQ(pages[i].flags, c.pageFlags[i]) << c.what << " page " << i;
        }
    }
}

} // namespace
} // namespace ktr::gd
