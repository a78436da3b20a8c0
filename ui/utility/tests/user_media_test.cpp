// User media types: the registration rules, the defaults of the base
// kinds, and `ktr media add|change|remove` on the printer's media table
// and favourites.
#include <gtest/gtest.h>

#include "tests/support/run_ktr.h"
#include "ui/paper/favourites.h"
#include "ui/utility/tests/utility_fixture.h"
#include "ui/utility/user_media.h"

namespace ktr::test {
namespace {

// Leaves all but the number and the name at zero, which is enough for PlanRegister: those two
// fields are what it decides by.
MediaRecord Record(std::uint32_t number, std::u16string_view name) {
    MediaRecord m{};
    m.mediaNumber = number;
    SetFieldText(m.mediaName, name);
    return m;
}

TEST(UserMediaRules, RegistrationFindsTheLowestFreeNumberAndRefusesAsTheDialogDoes) {
    // 262, 263 and 265 are taken, so the search, which counts up from the first user number, stops
    // at the gap: 264, not 266. The preset 1 lies outside the user numbers.
    std::vector<MediaRecord> media = {Record(1, u"Plain"), Record(262, u"A"), Record(263, u"B"), Record(265, u"C")};
    auto plan = PlanRegister(media, u"New");
    EXPECT_EQ(plan.step, RegisterStep::AskAdd);
    EXPECT_EQ(plan.message, 4003u);
    EXPECT_EQ(plan.newNumber, 264u);
    // ApplyRegister works on a copy, so `media` still holds its four records for the cases that
    // follow.
    const auto added = ApplyRegister(media, plan, u"New", 258, DefaultDuties(258, 600));
    ASSERT_EQ(added.size(), 5u);
    EXPECT_EQ(added.back().mediaNumber, 264u);
    EXPECT_EQ(added.back().mediaClass, 258u);
    EXPECT_EQ(added.back().inkDuty[0], 85u); // group 1 black
    EXPECT_EQ(added.back().inkDuty[1], 80u); // group 1 cyan

    struct Case {
        std::u16string name;
        RegisterStep step;
        std::uint32_t message;
    };
    // The number of the record that has the name decides the outcome: "Plain" is 1, a preset, and
    // is refused, while "B" is 263, a user number, and may be overwritten after a question. An
    // empty name is refused before the table is looked at.
    for (const Case& c : {Case{u"", RegisterStep::Refused, 4081}, Case{u"Plain", RegisterStep::Refused, 4082},
                          Case{u"B", RegisterStep::AskOverwrite, 4002}}) {
        plan = PlanRegister(media, c.name);
        EXPECT_EQ(plan.step, c.step) << ToUtf8(c.name);
        EXPECT_EQ(plan.message, c.message) << ToUtf8(c.name);
    }
    plan = PlanRegister(media, u"B");
    // "B" is at index 2 and is changed in place, so the size stays the same. The last level, 150,
    // is stored as the limit, 100.
    const auto overwritten = ApplyRegister(media, plan, u"B", 1, {1, 2, 3, 4, 5, 6, 7, 150});
    EXPECT_EQ(overwritten.size(), media.size());
    EXPECT_EQ(overwritten[2].mediaClass, 1u);
    EXPECT_EQ(overwritten[2].inkDuty[7], 100u);

    media = {Record(1, u"Plain")};
    // Ten user records occupy 262 to 271. "Eleventh" matches none of them, so it would need a new
    // number and gets the message for a full table instead.
    for (std::uint32_t n = 262; n <= 271; ++n) media.push_back(Record(n, FromUtf8("U" + std::to_string(n))));
    EXPECT_EQ(PlanRegister(media, u"Eleventh").message, 4083u);
}

TEST(UserMediaRules, DefaultsByKindAndQualityAndTypedLevels) {
    // Quality 600 selects the first set of levels of a kind; 1200 stands for other qualities and
    // selects the second.
    EXPECT_EQ(DefaultDuties(258, 600), (InkDuties{85, 80, 80, 80, 85, 75, 75, 75}));
    EXPECT_EQ(DefaultDuties(258, 1200), (InkDuties{71, 67, 67, 67, 71, 62, 62, 62}));
    EXPECT_EQ(DefaultDuties(261, 600), (InkDuties{77, 77, 77, 77, 64, 68, 64, 77}));
    EXPECT_EQ(DefaultDuties(257, 1200), (InkDuties{50, 55, 57, 55, 47, 48, 50, 48}));
    EXPECT_EQ(DutyFromText(u"150"), 100u);
    EXPECT_EQ(DutyFromText(u"42"), 42u);
    // One character that is not a digit makes the whole text 0; the 4 before it is not kept.
    EXPECT_EQ(DutyFromText(u"4x"), 0u);
    // This number does not fit 32 bits. The value is capped after each digit, so it ends at 100
    // instead of wrapping around.
    EXPECT_EQ(DutyFromText(u"99999999999"), 100u);
}

class UserMediaToolTest : public UtilityFixture {
protected:
    // Reads the table again on each call, so the tests see what a run of the tool has just
    // written. A table that cannot be read counts as empty.
    std::vector<MediaRecord> Media() { return Admin().MediaTable().value_or(std::vector<MediaRecord>{}); }
    std::optional<MediaRecord> Find(std::u16string_view name) {
        for (const auto& m : Media()) {
            if (FieldText(m.mediaName) == name) return m;
        }
        return std::nullopt;
    }
};

TEST_F(UserMediaToolTest, AddChangeAndRemoveMovingFavouritesToTheDefaultMedia) {
    const auto before = Media().size();
    // Without --yes the tool exits with 1 and names the option. The size check after the second
    // run, one more than before, also shows that this first run stored nothing.
    auto run = RunKtr(store_.folder(), {"media", "add", "Label", "Glossy tags", "--kind", "258"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("--yes"), std::string::npos) << run.err;
    run = RunKtr(store_.folder(), {"media", "add", "Label", "Glossy tags", "--kind", "258", "--yes"});
    ASSERT_EQ(run.code, 0) << run.err;
    auto added = Find(u"Glossy tags");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->mediaNumber, 262u);
    EXPECT_EQ(Media().size(), before + 1);

    // No --kind is given, so the kind must stay at 258 while the levels change.
    run = RunKtr(store_.folder(), {"media", "change", "Label", "Glossy tags", "--duties", "1,2,3,4,5,6,7,8", "--yes"});
    ASSERT_EQ(run.code, 0) << run.err;
    added = Find(u"Glossy tags");
    EXPECT_EQ(added->inkDuty[7], 8u);
    EXPECT_EQ(added->mediaClass, 258u);
    const std::string preset = ToUtf8(FieldText(Media().front().mediaName));
    EXPECT_EQ(RunKtr(store_.folder(), {"media", "add", "Label", preset, "--kind", "1", "--yes"}).code, 1);
    // Kind 3 is not one of the base kinds. That gives exit code 2, although --yes is missing as
    // well; a preset's name, above, gives 1.
    EXPECT_EQ(RunKtr(store_.folder(), {"media", "add", "Label", "X", "--kind", "3"}).code, 2);

    // Two favourites use the new media.
    std::string error;
    auto stored = ReadFavourites(Admin(), error);
    ASSERT_TRUE(stored) << error;
    // A copy, so the sheet's own device mode keeps the default media that the favourites are
    // compared with at the end.
    DevMode dm = ctx().working;
    const std::uint32_t defaultMedia = dm.mediaNumber;
    dm.mediaNumber = 262;
    ASSERT_TRUE(AddFavourite(*stored, dm, u"one"));
    ASSERT_TRUE(AddFavourite(*stored, dm, u"two"));
    ASSERT_TRUE(WriteFavouritesWithCount(Admin(), stored->count, stored->block));

    run = RunKtr(store_.folder(), {"media", "remove", "Label", "Glossy tags", "--yes"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_FALSE(Find(u"Glossy tags"));
    stored = ReadFavourites(Admin(), error);
    ASSERT_TRUE(stored);
    for (std::size_t i = 0; i < stored->count; ++i) {
        EXPECT_EQ(stored->block.slots[i].settings.mediaNumber, defaultMedia) << i;
    }
}

} // namespace
} // namespace ktr::test
