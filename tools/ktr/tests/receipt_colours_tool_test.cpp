// ktr receipt-colours run as a person runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/run_ktr.h"
#include "tests/support/temp_store.h"

namespace ktr::test {
namespace {

// Runs the receipt-colours commands against a store of their own and checks exit codes, messages,
// listings, exported files and printed output. Each test gets a fresh fixture, so the printer
// "Lab" added in SetUp starts with nothing registered by another test. Commands share state only
// through the store folder passed on each run, which is why a later list or print shows what an
// earlier register, import or use stored.
class ReceiptColoursTool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Run({"printer", "add", "Lab"}).code, 0); }
    ToolRun Run(std::vector<std::string> args) { return RunKtr(store_.folder(), args); }
    std::string File(const char* name) const { return (store_.folder() / name).string(); }
    TempStore store_;
};

TEST_F(ReceiptColoursTool, RegisterListExportImport) {
    // Patch 2 with step 5 raises red alone, so 250 becomes 255 while green and blue stay.
    auto run =
        Run({"receipt-colours", "register", "Lab", "250,128,3", "--patch", "2", "--step", "5", "--name", "Logo"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "registered R:250 G:128 B:3 -> R:255 G:128 B:3\n");
    // With -q a successful registration prints nothing, so the replacement chosen by patch 24 is
    // checked through the listing below: 100,100,100 at step 1 becomes 102,98,100.
    run = Run({"receipt-colours", "register", "Lab", "100,100,100", "--step", "1", "--fine", "0", "--around", "0",
               "--patch", "24", "-q"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(Run({"receipt-colours", "register", "Lab", "1,2,3", "--patch", "0"}).code, 0);

    run = Run({"receipt-colours", "list", "Lab"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("1    R:250 G:128 B:3"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("R:102 G:98 B:100"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Logo"), std::string::npos);

    ASSERT_EQ(Run({"receipt-colours", "export", "Lab", File("rc.bin")}).code, 0);
    EXPECT_EQ(std::filesystem::file_size(File("rc.bin")), 4396u);

    ASSERT_EQ(Run({"receipt-colours", "use", "Lab", "on", "2"}).code, 0);
    run = Run({"receipt-colours", "list", "Lab"});
    EXPECT_NE(run.out.find("no"), std::string::npos);

    // Import appends to the colours already there instead of replacing them: three registered, one
    // removed, three imported gives five, so a row numbered 5 must appear.
    ASSERT_EQ(Run({"receipt-colours", "remove", "Lab", "1"}).code, 0);
    ASSERT_EQ(Run({"receipt-colours", "import", "Lab", File("rc.bin")}).code, 0);
    run = Run({"receipt-colours", "list", "Lab"});
    EXPECT_NE(run.out.find("\n5 "), std::string::npos) << run.out;
}

// A plain picture of one colour, as a binary PPM.
void WriteFlatPicture(const std::string& path, unsigned red, unsigned green, unsigned blue) {
    // Binary mode keeps the pixel bytes free of newline translation.
    std::ofstream out(path, std::ios::binary);
    out << "P6\n48 24\n255\n";
    for (int i = 0; i < 48 * 24; ++i) out << char(red) << char(green) << char(blue);
}

// Switching receipt colours on reaches the printer's stored settings: the
// registered colour then prints exactly as its replacement, and after 'off'
// as itself again.
TEST_F(ReceiptColoursTool, UseSwitchesWhatDocumentsPrint) {
    const std::string port = File("label.prn");
    ASSERT_EQ(Run({"printer", "add", "Port", "--port", port}).code, 0);
    ASSERT_EQ(Run({"receipt-colours", "register", "Port", "250,128,3", "--patch", "2", "--step", "5"}).code, 0);
    WriteFlatPicture(File("document.ppm"), 250, 128, 3);
    WriteFlatPicture(File("replacement.ppm"), 255, 128, 3);
    // Every job goes to the same port file, and the comparisons hold only if each print replaces
    // the previous contents rather than adding to them.
    const auto print = [&](const char* picture) {
        const auto run = Run({"print", File(picture), "--printer", "Port"});
        EXPECT_EQ(run.code, 0) << run.err;
        return ReadFileText(port);
    };
    const std::string asItself = print("document.ppm");
    const std::string replacement = print("replacement.ppm");
    // If both colours printed alike, the checks below would pass without any replacement. It also
    // shows that registering a colour does not yet switch it on.
    ASSERT_NE(asItself, replacement);

    ASSERT_EQ(Run({"receipt-colours", "use", "Port", "on", "1"}).code, 0);
    EXPECT_EQ(print("document.ppm"), replacement);
    ASSERT_EQ(Run({"receipt-colours", "use", "Port", "off"}).code, 0);
    EXPECT_EQ(print("document.ppm"), asItself);
}

TEST_F(ReceiptColoursTool, ABrokenImportFileChangesNothing) {
    ASSERT_EQ(Run({"receipt-colours", "register", "Lab", "1,2,3", "--patch", "0", "--name", "kept"}).code, 0);
    const auto before = Run({"receipt-colours", "list", "Lab"}).out;
    {
        std::ofstream out(File("short.bin"), std::ios::binary);
        // The explicit length is needed because the data contains zero bytes. The leading
        // little-endian 0x10 is 16, which at 8 per colour announces 2 colours, far more than the
        // few bytes that follow can hold.
        out.write("\x10\0\0\0\x11\1\2\3\4\5\6\1", 12);
    }
    auto run = Run({"receipt-colours", "import", "Lab", File("short.bin")});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("shorter than its 2 receipt colours require"), std::string::npos) << run.err;
    {
        std::ofstream out(File("odd.bin"), std::ios::binary);
        // 0x0c is 12, which 8 does not divide.
        out.write("\x0c\0\0\0", 4);
    }
    run = Run({"receipt-colours", "import", "Lab", File("odd.bin")});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("not a multiple of 8"), std::string::npos) << run.err;
    EXPECT_EQ(Run({"receipt-colours", "list", "Lab"}).out, before);

    // Malformed or out-of-range arguments exit with 2, patch 25 being one past the 24 accepted
    // above. A well-formed request for an entry that does not exist exits with 1.
    EXPECT_EQ(Run({"receipt-colours", "register", "Lab", "1,2", "--patch", "0"}).code, 2);
    EXPECT_EQ(Run({"receipt-colours", "register", "Lab", "1,2,3", "--patch", "25"}).code, 2);
    EXPECT_EQ(Run({"receipt-colours", "remove", "Lab", "9"}).code, 1);
}

} // namespace
} // namespace ktr::test
