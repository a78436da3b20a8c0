// The stored favourites: their block, reading it safely, and the edits
// the favourites manager and `ktr favourites` make.
#include <gtest/gtest.h>

#include "ui/core/tests/core_fixture.h"
#include "ui/paper/favourites.h"
#include "ui/paper/paper_list.h"

namespace ktr::test {
namespace {

// Checks the favourites block in the printer settings and the edits made to a copy of it in
// memory. A test reads the block into a Favourites value, changes that value through the add,
// remove, overwrite, rename or apply calls, and looks at the slots and count. Nothing reaches the
// settings until WriteFavouritesWithCount stores block and count together. Tests that add
// favourites set the maximum to 10 themselves, so the limit does not hang on what is stored.
class FavouritesStore : public CoreFixture {
protected:
    Favourites Read() {
        std::string error;
        auto f = ReadFavourites(settings(), error);
        EXPECT_TRUE(f) << error;
        return f.value_or(Favourites{});
    }
    // The copies count serves as a mark: it differs between the settings a test stores, so a later
    // look at a slot tells whose settings it holds.
    DevMode Named(std::int16_t copies) {
        DevMode dm = Default();
        dm.dmCopies = copies;
        return dm;
    }
};

TEST_F(FavouritesStore, ANewPrinterHasAnEmptyBlock) {
    const auto bytes = settings().Bytes(pd::APUI_ENTRYSET);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, std::vector<std::uint8_t>(13880));
    const Favourites f = Read();
    EXPECT_EQ(f.count, 0u);
}

TEST_F(FavouritesStore, InitFavouritesWritesTheBlockAndTheCounts) {
    // Five bytes of 1 are wrong in both length and content, so the comparison below passes only if
    // the whole block was replaced.
    ASSERT_TRUE(settings().WriteBinary(pd::APUI_ENTRYSET, std::vector<std::uint8_t>(5, 1)));
    ModelHandle model;
    ASSERT_TRUE(InitFavourites(settings(), model.get()));
    EXPECT_EQ(*settings().Bytes(pd::APUI_ENTRYSET), std::vector<std::uint8_t>(13880));
    EXPECT_TRUE(settings().TryDword(pd::APUI_ENTRYSETMAXNUM));
}

TEST_F(FavouritesStore, BadBlocksAndCountsAreRefused) {
    struct Case {
        std::size_t size;
        std::uint32_t count;
        const char* error;
    } cases[] = {
        {13879, 0, "13879 bytes, not 13880"},
        {0, 0, "0 bytes"},
        {13880, 11, "count 11 does not fit"},
    };
    // In the last case the block has its full 13880 bytes, so it is the count of 11 alone that
    // gets it refused.
    for (const auto& c : cases) {
        ASSERT_TRUE(settings().WriteBinary(pd::APUI_ENTRYSET, std::vector<std::uint8_t>(c.size)));
        ASSERT_TRUE(settings().WriteDword(pd::APUI_ENTRYSETNUM, c.count));
        std::string error;
        EXPECT_FALSE(ReadFavourites(settings(), error)) << c.size;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(FavouritesStore, AddingStopsAtTheMaximum) {
    Favourites f = Read();
    f.maximum = 10;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(AddFavourite(f, Named(1), u"F" + FromUtf8(std::to_string(i))));
    EXPECT_FALSE(AddFavourite(f, Named(1), u"Eleventh"));
    EXPECT_EQ(f.count, 10u);
    EXPECT_FALSE(f.Find(u"Eleventh"));
}

TEST_F(FavouritesStore, DeletingTheThirdOfFiveMovesTheRestDown) {
    Favourites f = Read();
    f.maximum = 10;
    for (std::int16_t i = 1; i <= 5; ++i) {
        ASSERT_TRUE(AddFavourite(f, Named(i), u"F" + FromUtf8(std::to_string(i))));
    }
    // Index 2 is the third favourite, F3. F4 and F5 move from slots 3 and 4 to slots 2 and 3,
    // which leaves slot 4 to be cleared.
    ASSERT_TRUE(RemoveFavourite(f, 2));
    EXPECT_EQ(f.count, 4u);
    const char16_t* names[] = {u"F1", u"F2", u"F4", u"F5"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(f.Name(i), names[i]);
        EXPECT_EQ(f.block.slots[i].inUse, 1u);
    }
    // The settings must move along with the name: F5 was added with 5 copies.
    EXPECT_EQ(f.block.slots[3].settings.dmCopies, 5);
    const FavouriteSlot zero{};
    EXPECT_EQ(std::memcmp(&f.block.slots[4], &zero, sizeof zero), 0) << "the fifth slot is cleared";
    ASSERT_TRUE(WriteFavouritesWithCount(settings(), f.count, f.block));
    const Favourites back = Read();
    EXPECT_EQ(back.count, 4u);
    EXPECT_EQ(back.Name(3), u"F5");
}

TEST_F(FavouritesStore, OverwriteKeepsTheNameAndPlace) {
    Favourites f = Read();
    f.maximum = 10;
    ASSERT_TRUE(AddFavourite(f, Named(2), u"A"));
    ASSERT_TRUE(AddFavourite(f, Named(3), u"B"));
    ASSERT_TRUE(OverwriteFavourite(f, 0, Named(9)));
    EXPECT_EQ(f.Name(0), u"A");
    EXPECT_EQ(f.block.slots[0].settings.dmCopies, 9);
    ASSERT_TRUE(RenameFavourite(f, 1, u"C"));
    EXPECT_EQ(*f.Find(u"C"), 1u);
}

TEST_F(FavouritesStore, ApplyingTakesTheUserPapersPresentSize) {
    auto papers = Papers();
    PaperRecord user = MakePaper(336, 130, 500, 400);
    user.fieldMask = 0x3800;
    user.leftMargin = user.rightMargin = 30;
    papers.push_back(user);
    DevMode saved = Default();
    TakePaper(saved, user);
    Favourites f = Read();
    f.maximum = 10;
    ASSERT_TRUE(AddFavourite(f, saved, u"User"));
    papers.back().paperLength = 700; // changed since
    DevMode dm = Default();
    ModelHandle model;
    // Entry 1 stands for the defaults and entry 2 for the first favourite, in slot 0. The
    // favourite was saved with a paper length of 400, but the list now says 700 for that paper,
    // and the list wins.
    ASSERT_EQ(ApplyFavourite(dm, 2, f, papers, false, model.get(), printer_), ApplyResult::Applied);
    EXPECT_EQ(dm.currentPaper.paperLength, 700u);
    EXPECT_EQ(dm.dmPaperLength, 700);
    EXPECT_EQ(dm.entrySetNumber, 2u);
    EXPECT_EQ(FieldText(dm.entrySetName), u"User");
    // With one favourite stored, entry 3 points at an unused slot.
    EXPECT_EQ(ApplyFavourite(dm, 3, f, papers, false, model.get(), printer_), ApplyResult::Empty);
    ASSERT_EQ(ApplyFavourite(dm, 1, f, papers, false, model.get(), printer_), ApplyResult::Applied);
    EXPECT_EQ(dm.dmPaperSize, 301);
    EXPECT_EQ(dm.entrySetNumber, 1u);
}

} // namespace
} // namespace ktr::test
