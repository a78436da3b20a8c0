// ktr settings, ktr paper add|change|remove and ktr favourites, run as a
// person runs them: the rules and messages of the paper pages, refusals as
// one-line errors that change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_ktr.h"
#include "tests/support/temp_store.h"

namespace ktr::test {
namespace {

// Runs ktr commands against a temporary store and compares exit codes and exact output. GoogleTest
// builds a new fixture for each test, so each starts with its own store, to which SetUp adds the
// printer; inside a test the runs share that store, and later steps rely on what earlier ones
// saved. Ok is for runs that must succeed and returns their output, Refused is for runs that must
// end with code 1, and Ktr serves where another code or only part of the result matters. Settings
// prints the current state, which the tests search for the effect of an edit.
class SettingsTool : public ::testing::Test {
protected:
    static constexpr char kPrinter[] = "Label";
    void SetUp() override { Ok({"printer", "add", kPrinter}); }
    ToolRun Ktr(const std::vector<std::string>& args) { return RunKtr(store_.folder(), args); }
    // Standard error must be empty too, so a note on a successful run has to arrive in the
    // returned text. The checks are non-fatal: after a failure the test goes on with whatever was
    // printed.
    std::string Ok(const std::vector<std::string>& args) {
        const auto run = Ktr(args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        return run.out;
    }
    // A refusal: exit code 1 and the one line on standard error.
    void Refused(const std::vector<std::string>& args, const std::string& line) {
        const auto run = Ktr(args);
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_EQ(run.err, line);
    }
    std::string Settings() { return Ok({"settings", kPrinter}); }
    TempStore store_;
};

TEST_F(SettingsTool, PrintsTheSettingsList) {
    const std::string text = Settings();
    // rfind with start position 0 matches only at the beginning of the text, so this pins the
    // heading as the very first output.
    EXPECT_EQ(text.rfind("Driver : Prismalane KTR-9100E\nPrinter : Label\n" + std::string(80, '=') + "\n", 0), 0u);
    EXPECT_NE(text.find("\nPaper size : Die-cut label 100 x 50 mm\n"), std::string::npos);
    EXPECT_NE(text.find("\nAuto cutter : Off\nCut before the first label : -\n"), std::string::npos);
    EXPECT_NE(text.find("\nAbout : \nWindows"), std::string::npos);
}

TEST_F(SettingsTool, SetEditsAsThePagesWould) {
    // Each name=value pair counts as one change, hence 4 here.
    EXPECT_EQ(Ok({"settings", kPrinter, "--set", "paper=302", "copies=3", "orientation=landscape", "cut=on"}),
              "stored the settings of 'Label' (4 changes)\n");
    const std::string text = Settings();
    EXPECT_NE(text.find("\nPaper size : Die-cut label 100 x 150 mm\n"), std::string::npos);
    EXPECT_NE(text.find("\nCopies : 3\n"), std::string::npos);
    EXPECT_NE(text.find("\nOrientation : Landscape\n"), std::string::npos);
    EXPECT_NE(text.find("\nAuto cutter : On\n"), std::string::npos);

    // Refused checks only the code and the message, so the whole listing is kept here and compared
    // after the three bad edits.
    const std::string before = Settings();
    // Usage errors end with code 2, which Refused would reject, so this goes through Ktr.
    const auto outOfRange = Ktr({"settings", kPrinter, "--set", "copies=1000"});
    EXPECT_EQ(outOfRange.code, 2) << "a value out of range is a usage error";
    EXPECT_EQ(outOfRange.err, "ktr settings: copies must be a number from 1 to 999 (see 'ktr settings --help')\n");
    Refused({"settings", kPrinter, "--set", "paper=999"},
            "ktr settings: paper '999' is not one of the printer's (see 'ktr paper list PRINTER')\n");
    EXPECT_EQ(Ktr({"settings", kPrinter, "--set", "size=3"}).err,
              "ktr settings: unknown setting 'size' (see 'ktr settings --help')\n");
    EXPECT_EQ(Settings(), before) << "a refusal changes nothing";
    // Without --set, a name=value argument is a usage error as well.
    EXPECT_EQ(Ktr({"settings", kPrinter, "copies=2"}).code, 2);
}

TEST_F(SettingsTool, ShortLabelsRaiseTheCutCount) {
    // A length of 20 mm lies below the 38.1 mm minimum cut, and the next command switches the
    // cutter on and selects this paper in one edit.
    Ok({"paper", "add", kPrinter, "Short", "--kind", "2", "--width", "50", "--length", "20"});
    const std::string out = Ok({"settings", kPrinter, "--set", "cut=on", "paper=Short"});
    EXPECT_EQ(out.rfind("note: The label is shorter than the minimum cut length of 38.1 mm.", 0), 0u) << out;
    EXPECT_EQ(Ok({"settings", kPrinter, "--set", "paper=302"}), "stored the settings of 'Label' (1 change)\n")
        << "a long label needs no note";
}

TEST_F(SettingsTool, UserPapersFollowTheCustomPaperRules) {
    Refused({"paper", "add", kPrinter, "Narrow", "--kind", "0", "--width", "23.9", "--length", "50"},
            "ktr paper add: Paper Width is out of range. Set it between 24.0 and 119.0.\n");
    // With --inch the limits are shown in inches, cut to two decimals: 24.0 / 25.4 = 0.944 gives
    // 0.94, and 119.0 / 25.4 = 4.685 gives 4.68.
    Refused({"paper", "add", kPrinter, "Narrow", "--kind", "0", "--width", "0.93", "--length", "2", "--inch"},
            "ktr paper add: Paper Width is out of range. Set it between 0.94 and 4.68.\n");
    EXPECT_EQ(Ok({"paper", "add", kPrinter, "Mine", "--kind", "0", "--width", "50", "--length", "30"}),
              "added paper 336 'Mine' (kind 0, 50.0 x 30.0 mm)\n");
    // The name alone decides: a different width does not make it a new paper.
    Refused({"paper", "add", kPrinter, "Mine", "--width", "60", "--length", "30"},
            "ktr paper add: a paper named 'Mine' exists already (see 'ktr paper change')\n");
    Refused({"paper", "add", kPrinter, "Customize", "--width", "60", "--length", "30"},
            "ktr paper add: Cannot register paper name as [Customize]. Please change the name.\n");
    // Only the width is given; number 336, kind 0 and the 30 mm length stay as they were.
    EXPECT_EQ(Ok({"paper", "change", kPrinter, "Mine", "--width", "60"}),
              "changed paper 336 'Mine' (kind 0, 60.0 x 30.0 mm)\n");
    EXPECT_NE(Ok({"paper", "list", kPrinter}).find("336     Mine"), std::string::npos);

    Ok({"settings", kPrinter, "--set", "paper=Mine"});
    Refused({"paper", "remove", kPrinter, "Mine"},
            "ktr paper remove: Cannot delete the paper size used in the setting.\n");
    // Saved while Mine is the current paper, so the favourite refers to it. Moving the settings to
    // 301 then frees Mine for removal, since a favourite's use does not block it.
    Ok({"favourites", "save", kPrinter, "UsesMine"});
    Ok({"settings", kPrinter, "--set", "paper=301"});
    EXPECT_EQ(Ok({"paper", "remove", kPrinter, "Mine"}), "removed paper 336 'Mine'\n");
    EXPECT_NE(Ok({"favourites", "list", kPrinter}).find("UsesMine          Die-cut label 100 x 50 mm"),
              std::string::npos)
        << "the favourite falls back to the default paper";
    Refused({"paper", "remove", kPrinter, "Mine"},
            "ktr paper remove: 'Mine' is not a user-defined paper of the printer (see 'ktr paper list PRINTER')\n");
}

TEST_F(SettingsTool, Favourites) {
    Ok({"settings", kPrinter, "--set", "copies=4"});
    // The first favourite saved lands at position 2, as position 1 is already taken on a new
    // printer.
    EXPECT_EQ(Ok({"favourites", "save", kPrinter, "Four"}), "saved favourite 'Four' at position 2\n");
    Refused({"favourites", "save", kPrinter, "Four"},
            "ktr favourites save: \"Four\" already exists. Do you want to overwrite it? (use --overwrite)\n");
    Refused({"favourites", "save", kPrinter, "Current Settings"},
            "ktr favourites save: This name is reserved. Enter another name.\n");
    // The first name is 17 characters long, one over the limit; the second is short enough and
    // fails for its tab alone.
    for (const char* name : {"seventeen letters", "tab\there"}) {
        Refused({"favourites", "save", kPrinter, name},
                "ktr favourites save: a favourite's name has at most 16 characters and no tabs\n");
    }
    // A name given whole may hold spaces, though the manager's edit refuses
    // typed ones.
    EXPECT_EQ(Ok({"favourites", "save", kPrinter, "two words"}), "saved favourite 'two words' at position 3\n");
    Ok({"favourites", "remove", kPrinter, "two words"});
    // Moves copies away from 4, so that the 4 seen after apply can only come from the favourite.
    Ok({"settings", kPrinter, "--set", "copies=1"});
    Ok({"favourites", "apply", kPrinter, "Four"});
    EXPECT_NE(Settings().find("\nCopies : 4\n"), std::string::npos);
    // Applying Four put it in use, which blocks removal but not the rename that follows.
    Refused({"favourites", "remove", kPrinter, "Four"},
            "ktr favourites remove: The settings in use cannot be deleted.\n");
    EXPECT_EQ(Ok({"favourites", "rename", kPrinter, "Four", "Vier"}), "renamed favourite 'Four' to 'Vier'\n");
    // A favourite can be applied by position as well as by name. Applying the first one takes Vier
    // out of use, so it can be removed.
    Ok({"favourites", "apply", kPrinter, "1"});
    EXPECT_EQ(Ok({"favourites", "remove", kPrinter, "Vier"}), "removed favourite 'Vier'\n");
    Refused({"favourites", "apply", kPrinter, "Vier"},
            "ktr favourites apply: 'Vier' is not a favourite of the printer (see 'ktr favourites list PRINTER')\n");
    // Both saved favourites are gone by now, so ten more fit beside the one at position 1, and the
    // next save is refused.
    for (int i = 0; i < 10; ++i) Ok({"favourites", "save", kPrinter, "F" + std::to_string(i)});
    Refused({"favourites", "save", kPrinter, "Eleventh"},
            "ktr favourites save: No more entries can be registered. Delete an entry first.\n");
}

} // namespace
} // namespace ktr::test
