// Receipt-colour registrations in the printer data, their export file and
// the test chart's patches and places.
#include <gtest/gtest.h>

#include <cstring>

#include "ui/colour/receipt_chart.h"
#include "ui/colour/receipt_colours.h"
#include "ui/colour/receipt_export.h"
#include "ui/core/tests/core_fixture.h"

namespace ktr::test {
namespace {

// Checks the receipt-colour tables kept in the printer data, the export file made from them and
// the arithmetic of the test chart. A registration is spread over three values, for entries, names
// and settings, with one record per entry in each, and the tests look at both the table read back
// and the stored sizes. Register also puts red into cyanBalance, so a settings record can be
// matched with its entry. Identifiers and positions depend on the order of calls within a test.
// The file-parsing and chart tests need no printer data.
class ReceiptColours : public CoreFixture {
protected:
    // A missing value and an empty one both give 0. Where the difference matters, as after a
    // deletion, the test reads the bytes itself.
    std::size_t Stored(const char16_t* name) {
        const auto bytes = settings().Bytes(name);
        return bytes ? bytes->size() : 0;
    }
    ReceiptResult Register(std::u16string_view name, std::uint8_t red = 10) {
        DevMode dm = Default();
        dm.colourBlock.cyanBalance = red;
        return RegisterReceiptColour(settings(), {red, 20, 30}, {40, 50, 60}, name, dm);
    }
};

TEST_F(ReceiptColours, RegistrationsGetFlagsIdentifiersNamesAndSettings) {
    ASSERT_EQ(Register(u"Logo red"), ReceiptResult::Done);
    ASSERT_EQ(Register(u"", 11), ReceiptResult::Done);
    const ReceiptColourTable table = ReadReceiptColours(settings());
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.entries[0].flags, 0x11);
    EXPECT_EQ(table.entries[0].identifier, 1);
    EXPECT_EQ(table.entries[1].identifier, 2);
    EXPECT_EQ(table.entries[1].source[0], 11);
    EXPECT_EQ(table.entries[1].replacement[2], 60);
    EXPECT_EQ(table.NameOf(0), u"Logo red");
    EXPECT_EQ(table.names[1].identifier, 2);
    EXPECT_EQ(table.settings[1].colourBlock.cyanBalance, 11);
    // Two registrations take 2 × 8 bytes of entries, 2 × 72 of names and 2 × 1384 of settings.
    EXPECT_EQ(Stored(pd::APGD_RECEIPTCOL), 16u);
    EXPECT_EQ(Stored(pd::APGD_RECEIPTCOLMSG), 144u);
    EXPECT_EQ(Stored(pd::APGD_RECEIPTCOLDEVMODE), 2u * 1384u);
}

TEST_F(ReceiptColours, AnEntryWithoutFlagsCountsAsAnEmptyTable) {
    // Eight zero bytes are one entry with flags 0. Registering must take its place and not follow
    // it, so the table ends with one entry and identifier 1.
    const std::uint8_t empty[8] = {};
    ASSERT_TRUE(settings().WriteBinary(pd::APGD_RECEIPTCOL, empty));
    ASSERT_EQ(Register(u"first"), ReceiptResult::Done);
    const auto table = ReadReceiptColours(settings());
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.entries[0].identifier, 1);
    EXPECT_TRUE(table.Listed() == std::vector<std::size_t>{0});
}

TEST_F(ReceiptColours, DeletingMovesLaterEntriesUp) {
    for (auto name : {u"a", u"b", u"c"}) ASSERT_EQ(Register(name), ReceiptResult::Done);
    ASSERT_EQ(RemoveReceiptColour(settings(), 0), ReceiptResult::Done);
    auto table = ReadReceiptColours(settings());
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.NameOf(0), u"b");
    // Positions move up but identifiers stay: "b" is now at index 0 and still has 2.
    EXPECT_EQ(table.entries[0].identifier, 2);
    ASSERT_EQ(RemoveReceiptColour(settings(), 1), ReceiptResult::Done);
    ASSERT_EQ(RemoveReceiptColour(settings(), 0), ReceiptResult::Done);
    for (auto name : {pd::APGD_RECEIPTCOL, pd::APGD_RECEIPTCOLMSG, pd::APGD_RECEIPTCOLDEVMODE}) {
        const auto bytes = settings().Bytes(name);
        ASSERT_TRUE(bytes.has_value()) << "the only entry's deletion writes every value empty";
        EXPECT_TRUE(bytes->empty());
    }
}

TEST_F(ReceiptColours, AFailedWriteLeavesTheThreeValuesAsTheyWere) {
    ASSERT_EQ(Register(u"kept"), ReceiptResult::Done);
    const ReceiptColourTable before = ReadReceiptColours(settings());
    // Settings for this many entries exceed what one value can hold, so the
    // third write fails after the first two succeeded.
    ReceiptColourTable tooBig = before;
    // All three parts grow to the same count, so the write fails for its size and not because the
    // parts disagree.
    tooBig.entries.resize(kMaxReceiptEntries + 1, before.entries[0]);
    tooBig.names.resize(kMaxReceiptEntries + 1, before.names[0]);
    tooBig.settings.resize(kMaxReceiptEntries + 1, before.settings[0]);
    EXPECT_FALSE(WriteReceiptColours(settings(), tooBig));
    const ReceiptColourTable after = ReadReceiptColours(settings());
    ASSERT_EQ(after.size(), 1u);
    // 72 bytes are a single name record, so the longer value written before the failure has been
    // put back.
    EXPECT_EQ(Stored(pd::APGD_RECEIPTCOLMSG), 72u);
    EXPECT_EQ(after.NameOf(0), u"kept");

    // Values out of step (names and settings missing at the end) still
    // read as one record per entry.
    const std::uint8_t entries[16] = {0x11, 1, 2, 3, 4, 5, 6, 1, 0x11, 1, 2, 3, 4, 5, 6, 2};
    ASSERT_TRUE(settings().WriteBinary(pd::APGD_RECEIPTCOL, entries));
    const auto odd = ReadReceiptColours(settings());
    ASSERT_EQ(odd.names.size(), 2u);
    ASSERT_EQ(odd.settings.size(), 2u);
    EXPECT_EQ(odd.NameOf(1), u"") << "no name of its own";
}

TEST_F(ReceiptColours, ExportAndImport) {
    for (auto name : {u"a", u"b", u"c"}) ASSERT_EQ(Register(name), ReceiptResult::Done);
    const auto file = EncodeReceiptExport(ReadReceiptColours(settings()));
    // A count of 4 bytes and then 8 + 72 + 1384 = 1464 bytes for each entry: 4 + 3 × 1464 = 4396.
    // The count is in bytes of entries, lowest byte first, so three entries give 24.
    ASSERT_EQ(file.size(), 4396u);
    EXPECT_EQ(file[0], 24);
    EXPECT_EQ(file[1] | file[2] | file[3], 0);

    std::string error;
    const auto imported = ParseReceiptExport(file, error);
    ASSERT_TRUE(imported.has_value()) << error;
    // Leaves "a" and "b" with identifiers 1 and 2, so the three imported entries get 3, 4 and 5
    // whatever numbers they have in the file.
    ASSERT_EQ(RemoveReceiptColour(settings(), 2), ReceiptResult::Done);
    ASSERT_EQ(AppendReceiptColours(settings(), *imported), ReceiptResult::Done);
    const auto table = ReadReceiptColours(settings());
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table.entries[2].identifier, 3) << "continues from the last current identifier";
    EXPECT_EQ(table.entries[4].identifier, 5);
    EXPECT_EQ(table.NameOf(4), u"c");
}

TEST(ReceiptExport, RefusesFilesThatDoNotHoldTheirCount) {
    std::vector<std::uint8_t> file(4 + 1464, 0);
    file[0] = 8;
    std::string error;
    EXPECT_TRUE(ParseReceiptExport(file, error).has_value());
    // The last two cases are also shorter than their counts claim, so the checks on the count must
    // come before the check on the length. The last count is 0x10000000, a multiple of 8, and
    // fails on the limit alone.
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* says;
    } cases[] = {
        {{8, 0, 0}, "too short"},
        {std::vector<std::uint8_t>(file.begin(), file.end() - 1), "shorter than"},
        {{12, 0, 0, 0}, "not a multiple of 8"},
        {{0, 0, 0, 0x10}, "more than a printer can keep"},
    };
    for (const auto& c : cases) {
        error.clear();
        EXPECT_FALSE(ParseReceiptExport(c.bytes, error).has_value()) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    file[0] = 0;
    EXPECT_TRUE(ParseReceiptExport(std::span(file).first(4), error).has_value()) << "an empty export";
}

TEST(ReceiptChart, PatchesAroundTheBaseColour) {
    // Offsets are whole steps and each channel is held within 0 to 255: 250 - 2 × 5 gives 240, red
    // above 255 stops at 255 and blue below 0 stops at 0.
    const auto patches = ChartPatches({250, 128, 3}, 5, ChartKind::TwentyFive);
    ASSERT_EQ(patches.size(), 25u);
    EXPECT_EQ(patches[2].colour, (Rgb{255, 128, 3}));
    EXPECT_EQ(patches[8].colour, (Rgb{240, 128, 3}));
    EXPECT_EQ(patches[18].colour, (Rgb{250, 128, 0}));
    EXPECT_EQ(patches[24].number, 24);

    const auto fine = ChartPatches({100, 100, 100}, 1, ChartKind::Fine, 0);
    ASSERT_EQ(fine.size(), 25u);
    EXPECT_EQ(fine[0].colour, (Rgb{98, 102, 100}));
    EXPECT_EQ(fine[24].colour, (Rgb{102, 98, 100}));
    // With step 3 this patch lies 2, 2 and 1 steps from the base: 106, 106, 103.
    EXPECT_EQ(ChartPatches({100, 100, 100}, 3, ChartKind::Fine, 5)[1].colour, (Rgb{106, 106, 103}));

    // Blue is at its upper limit, so a step up changes nothing and patch 5 equals the base, while
    // patch 6 is a step down at 252.
    const auto seven = ChartPatches({0, 0, 255}, 3, ChartKind::Seven);
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven[3].colour, (Rgb{0, 0, 255}));
    EXPECT_EQ(seven[5].colour, (Rgb{0, 0, 255}));
    EXPECT_EQ(seven[6].colour, (Rgb{0, 0, 252}));
}

TEST(ReceiptChart, PatchesFillRowsThenPages) {
    const ChartLayout l = ChartLayoutFor(600);
    EXPECT_EQ(l.patchWidth, 500);
    EXPECT_EQ(ChartLayoutFor(1200).patchWidth, 1000);
    // 1600 wide: ⌈1100 / 520⌉ = 3 columns; 900 high: ⌈630 / 290⌉ = 3 rows.
    const struct {
        // Three columns and three rows make nine patches a page. Patch 8 is in column 2 and row 2,
        // at 2 × 520 = 1040 and 2 × 290 = 580, and patch 9 starts the next page.
        std::size_t k;
        PatchPlace place;
    } cases[] = {{0, {0, 0, 0}}, {2, {0, 1040, 0}}, {3, {0, 0, 290}}, {8, {0, 1040, 580}}, {9, {1, 0, 0}}};
    for (const auto& c : cases) {
        const auto p = PlacePatch(c.k, 1600, 900, l);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->page, c.place.page) << c.k;
        EXPECT_EQ(p->x, c.place.x) << c.k;
        EXPECT_EQ(p->y, c.place.y) << c.k;
    }
    // One dot less than a patch's width of 500 or height of 270 leaves no room, and no place is
    // returned.
    EXPECT_FALSE(PlacePatch(0, 499, 900, l).has_value());
    EXPECT_FALSE(PlacePatch(0, 1600, 269, l).has_value());
    // The rounding gives ⌈0 / 520⌉ = 0 columns and likewise 0 rows here, yet the page has to count
    // as holding one patch, so patch 1 goes to page 1.
    const auto tight = PlacePatch(1, 500, 270, l);
    ASSERT_TRUE(tight.has_value()) << "a page just one patch big holds one patch";
    EXPECT_EQ(tight->page, 1);
}

} // namespace
} // namespace ktr::test
