// The roles over a host that answers the questions from a script and keeps
// the system's folders in a temporary folder; the files are real.
#include "installer/installer.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "tests/support/run_ktr.h" // ReadFileText

namespace ktr::installer {
namespace {

namespace fs = std::filesystem;

// Names each folder level and both payload files, so the expected paths have their full depth.
// Tests change single entries with replace, whose count must be the exact length of the text taken
// out.
constexpr char kSettings[] = R"([INFO]
COMPANYNAME=Prismalane
[PRINTER_NAME]
PRINTER=KTR-9100E
[DIR_NAME]
INSTALL=Monitor
STARTMENU=Tools
DESKTOP=Labels
INSTALLPOINT=1
[FILE_NAME]
EXE=installer.exe
INI=setting.ini
FILE1=ZRT45SM.exe
FILE2=readme.txt
[SH_NAME]
SH_UNINST_MANUAL=Uninstall
FILE1=Status Monitor
FILE2=Read me
[MSG]
MSG_DKS=desktop?
MSG_START_INST=install?
MSG_START_UNINST=uninstall?
MSG_START_UNINST2=installed already; uninstall?
MSG_FINISH_INST=installed
MSG_FINISH_UNINST=uninstalled
MSG_UNINST_ERROR=in use
MSG_NOT_FOUND_FILES=missing\nfiles
MSG_AUTHORITY=no rights
MSG_REBOOT=restart first
)";

// Makes missing parent folders first, since opening a stream does not create them. Binary mode
// keeps the bytes as given, so files can be compared with the constants.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// One message or question; kind is "ask", "info" or "error", after the host method that was
// called.
struct Shown {
    std::string kind, text, caption;
};

// Records what the installer shows and starts, and answers from fields the tests set beforehand.
// Shortcuts and folders are real files under root_, so an uninstall can be checked on disk, but no
// program is ever started and no restart awaited.
class FakeHost final : public Host {
public:
    // Makes the folders that SystemFolders and TemporaryFolder hand out. They must exist from the
    // start, because Tree throws on a missing folder.
    explicit FakeHost(const fs::path& root) : root_(root) {
        for (const fs::path& f : {root / "pf", root / "c", root / "programs", root / "desktop", root / "tmp"})
            fs::create_directories(f);
    }

    std::deque<bool> answers; // Yes/No questions, in order; none left is No
    std::vector<Shown> shown;
    std::vector<std::pair<fs::path, std::string>> started;
    // Matched by exact path. A file can be in here without an entry in users: in use, but by an
    // unknown holder.
    std::set<fs::path> inUse;
    std::map<fs::path, FileUser> users; // who holds a file in use, where known
    bool rights = true;
    // Starts as an empty list, meaning no renames wait; reset() stands for a list that cannot be
    // read.
    std::optional<std::vector<fs::path>> pending = std::vector<fs::path>{};
    // Tells the installer which copy it is running as, so a test must set it before each change of
    // role.
    fs::path program;

    bool AskYesNo(const std::string& text, const std::string& caption) override {
        // Recorded before the answer is looked up, so a question that finds no answer is still
        // seen.
        shown.push_back({"ask", text, caption});
        if (answers.empty()) return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void ShowInformation(const std::string& text, const std::string& caption) override {
        shown.push_back({"info", text, caption});
    }
    void ShowError(const std::string& text, const std::string& caption) override {
        shown.push_back({"error", text, caption});
    }
    bool HasAdministratorRights() override { return rights; }
    std::optional<std::vector<fs::path>> PendingRestartRenames() override { return pending; }
    // Filled by position, in the order of the members of Folders.
    Folders SystemFolders() override { return {root_ / "pf", root_ / "c", root_ / "programs", root_ / "desktop"}; }
    fs::path TemporaryFolder() override { return root_ / "tmp"; }
    fs::path ProgramPath() override { return program; }
    fs::path ShortcutFileName(const std::string& name) override { return name + ".lnk"; }
    bool CreateShortcut(const fs::path& file, const fs::path& target, const fs::path& workingFolder,
                        std::string_view argument) override {
        // Target, working folder and argument joined by "|", so that a test can compare a whole
        // shortcut as one text; a shortcut without an argument ends in "|".
        Write(file, target.string() + "|" + workingFolder.string() + "|" + std::string(argument));
        return true;
    }
    void RefreshDesktop() override {}
    bool FileInUse(const fs::path& file) override { return inUse.contains(file); }
    std::optional<FileUser> FindFileUser(const fs::path& file) override {
        const auto found = users.find(file);
        return found == users.end() ? std::nullopt : std::optional<FileUser>(found->second);
    }
    bool StartProgram(const fs::path& prog, std::string_view switchText) override {
        // Nothing runs: a test plays the started copy itself by setting program and calling
        // RunInstaller with the recorded switch.
        started.emplace_back(prog, std::string(switchText));
        return true;
    }
    // Removes the file at once, as if the restart had come, so the tests can expect an empty
    // temporary folder.
    void DeleteAtRestart(const fs::path& file) override { fs::remove(file); }

    // The newest message as "kind:text", for example "info:installed\n"; empty when nothing was
    // shown.
    std::string Last() const { return shown.empty() ? "" : shown.back().kind + ":" + shown.back().text; }

private:
    fs::path root_;
};

// Lays out media with the four files and a new host for each test. A test then runs one role after
// the other on the same folders, changing the host's fields in between.
class InstallerRoles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("installer-roles-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Needed beyond the first call: the test of the refusals calls SetUp again for each case
        // and counts on empty folders and a new host.
        fs::remove_all(root_);
        host_ = std::make_unique<FakeHost>(root_);
        Write(Source("installer.exe"), "program");
        Write(Source("setting.ini"), kSettings);
        Write(Source("ZRT45SM.exe"), "monitor");
        Write(Source("readme.txt"), "readme");
        host_->program = Source("installer.exe");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path Source(const std::string& name) const { return root_ / "media" / name; }
    // Follows MakeLayout for kSettings: programFiles because INSTALLPOINT is set, then
    // COMPANYNAME, PRINTER and INSTALL.
    fs::path Installed(const std::string& name) const { return root_ / "pf/Prismalane/KTR-9100E/Monitor" / name; }
    std::set<std::string> Tree(const std::string& under) const {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(root_ / under))
            names.insert(fs::relative(e.path(), root_).generic_string());
        return names;
    }
    // Replaces answers left over from earlier and runs the install role. The result is not checked
    // here, and program must still point to the media.
    void Install(std::deque<bool> answers) {
        host_->answers = std::move(answers);
        RunInstaller(*host_, "");
    }

    fs::path root_;
    std::unique_ptr<FakeHost> host_;
};

// A switch counts after other text too. Where two are given, /temp is taken over /installed, and
// /startmenu over /temp.
TEST(InstallerRole, SwitchesAreFoundInTheirOrder) {
    EXPECT_EQ(RoleOf(""), Role::Install);
    EXPECT_EQ(RoleOf("/startmenu"), Role::StartMenu);
    EXPECT_EQ(RoleOf("x /installed"), Role::Installed);
    EXPECT_EQ(RoleOf("/temp"), Role::Temp);
    EXPECT_EQ(RoleOf("/installed /temp"), Role::Temp);
    EXPECT_EQ(RoleOf("/temp /startmenu"), Role::StartMenu);
}

// Goes through the whole life of an installation: install, a second run that passes to the
// installed copy, the question there, and the removal by the temporary copy.
TEST_F(InstallerRoles, InstallReinstallHandOverAndUninstall) {
    // A folder of someone else beside the company's; the uninstall must clear up its own levels
    // and stop there.
    fs::create_directories(root_ / "pf/Other");
    Install({true, true});
    ASSERT_EQ(host_->Last(), "info:installed\n");
    EXPECT_EQ(host_->shown.front().text, "install?\n");
    EXPECT_EQ(host_->shown.front().caption, "KTR-9100E");
    for (const char* name : {"installer.exe", "setting.ini", "ZRT45SM.exe", "readme.txt"})
        EXPECT_TRUE(fs::is_regular_file(Installed(name))) << name;
    // Installed("") ends in a separator, so parent_path() gives the install folder itself and not
    // the one above it.
    const std::string folder = Installed("").parent_path().string();
    // The uninstall entry starts the installed program with /startmenu; the payload shortcuts have
    // an empty third field.
    EXPECT_EQ(test::ReadFileText(root_ / "programs/KTR-9100E/Tools/Uninstall.lnk"),
              Installed("installer.exe").string() + "|" + folder + "|/startmenu");
    EXPECT_EQ(test::ReadFileText(root_ / "programs/KTR-9100E/Tools/Status Monitor.lnk"),
              Installed("ZRT45SM.exe").string() + "|" + folder + "|");
    EXPECT_TRUE(fs::exists(root_ / "programs/KTR-9100E/Tools/Read me.lnk"));
    EXPECT_EQ(test::ReadFileText(root_ / "desktop/Labels/KTR-9100E Status Monitor.lnk"),
              Installed("ZRT45SM.exe").string() + "|" + folder + "|");
    EXPECT_TRUE(fs::exists(root_ / "desktop/Labels/KTR-9100E Read me.lnk"));

    // Run again: the installed copy takes over.
    host_->shown.clear();
    // No answers are needed: finding the installed copy, the program starts that one and asks
    // nothing itself.
    Install({});
    ASSERT_EQ(host_->started.size(), 1u);
    EXPECT_EQ(host_->started[0], std::make_pair(Installed("installer.exe"), std::string("/installed")));
    EXPECT_TRUE(host_->shown.empty());

    // The installed copy asks, then hands over to a temporary copy.
    host_->program = Installed("installer.exe");
    host_->answers = {true};
    RunInstaller(*host_, "/installed");
    ASSERT_EQ(host_->shown.back().text, "installed already; uninstall?\n");
    ASSERT_EQ(host_->started.size(), 2u);
    // The copy keeps its file name. Its settings file has to come along, since the program reads
    // the one beside it.
    EXPECT_EQ(host_->started[1], std::make_pair(root_ / "tmp/installer.exe", std::string("/temp")));
    EXPECT_EQ(test::ReadFileText(root_ / "tmp/setting.ini"), kSettings);

    host_->program = root_ / "tmp/installer.exe";
    // The one answer is used up, and the host says No when none is left, so this also shows that
    // /temp removes without asking again.
    RunInstaller(*host_, "/temp");
    EXPECT_EQ(host_->Last(), "info:uninstalled\n");
    // The install, printer and company folders are gone, each of them empty once its contents were
    // removed.
    EXPECT_EQ(Tree("pf"), std::set<std::string>{"pf/Other"}) << "a folder it did not make stays";
    EXPECT_TRUE(Tree("programs").empty());
    EXPECT_TRUE(Tree("desktop").empty());
    EXPECT_TRUE(Tree("tmp").empty()) << "the temporary copy and its settings file are gone";
    EXPECT_EQ(Tree("media").size(), 4u) << "the installation media stay";
}

TEST_F(InstallerRoles, DesktopShortcutsOnlyOnYesAndNothingForAnEmptyFile2) {
    std::string settings = kSettings;
    // The search text includes the value, so the FILE2 line of SH_NAME is not the one changed.
    settings.replace(settings.find("FILE2=readme.txt"), 16, "FILE2=");
    settings.replace(settings.find("DESKTOP=Labels"), 14, "DESKTOP=");
    Write(Source("setting.ini"), settings);
    // The file is taken off the media as well: an installer that still looked for it would refuse.
    fs::remove(Source("readme.txt"));
    Install({true, false});
    EXPECT_EQ(host_->Last(), "info:installed\n");
    EXPECT_TRUE(Tree("desktop").empty());
    // SH_NAME still names "Read me", but without a FILE2 there is nothing for it to point to, so
    // no shortcut is made.
    EXPECT_EQ(Tree("programs"), (std::set<std::string>{"programs/KTR-9100E", "programs/KTR-9100E/Tools",
                                                       "programs/KTR-9100E/Tools/Status Monitor.lnk",
                                                       "programs/KTR-9100E/Tools/Uninstall.lnk"}));
    EXPECT_FALSE(fs::exists(Installed("readme.txt")));

    // With an empty DESKTOP the shortcuts go straight onto the desktop, and
    // uninstalling leaves the desktop folder itself.
    host_->program = Installed("installer.exe");
    host_->answers = {true};
    RunInstaller(*host_, "/startmenu");
    host_->program = root_ / "tmp/installer.exe";
    RunInstaller(*host_, "/temp");
    // With DESKTOP empty, desktopFolder in the layout is the system's desktop, which the removal
    // of folders has to spare.
    EXPECT_TRUE(fs::is_directory(root_ / "desktop"));
    EXPECT_TRUE(Tree("pf").empty());
    EXPECT_TRUE(Tree("programs").empty());
}

// Each case spoils one thing on a fresh set-up and expects a certain last message and five empty
// folders, so the checks must come before the first change on disk.
TEST_F(InstallerRoles, RefusalsLeaveEverythingAsItWas) {
    struct Case {
        const char* what;
        std::function<void(FakeHost&, const fs::path&)> change;
        std::string expected;
    };
    // MSG texts end in a line break because MessageText adds it; the installer's own messages and
    // those of CheckNames have none.
    const std::vector<Case> cases{
        {"no settings file", [](FakeHost&, const fs::path& media) { fs::remove(media / "setting.ini"); },
         "error:Setting files cannot be found."},
        {"a missing payload file", [](FakeHost&, const fs::path& media) { fs::remove(media / "readme.txt"); },
         "error:missing\nfiles\n"},
        {"no rights", [](FakeHost& h, const fs::path&) { h.rights = false; }, "error:no rights\n"},
        {"restart list unreadable", [](FakeHost& h, const fs::path&) { h.pending.reset(); }, "error:restart first\n"},
        {"an escaping folder",
         [](FakeHost&, const fs::path& media) {
             std::string s = kSettings;
             // Three steps up from pf/Prismalane/KTR-9100E reach root_, so this would end outside
             // "pf". The doubled backslashes stand for single ones in the file.
             s.replace(s.find("INSTALL=Monitor"), 15, "INSTALL=..\\..\\..\\x");
             Write(media / "setting.ini", s);
         },
         "error:the settings file's INSTALL \"..\\..\\..\\x\" would leave the folder it belongs in"},
        {"an escaping file name",
         [](FakeHost&, const fs::path& media) {
             std::string s = kSettings;
             // File names must be plain, so this is refused twice over: for the leading separator
             // and for having more than one part.
             s.replace(s.find("FILE2=readme.txt"), 16, "FILE2=/etc/passwd");
             Write(media / "setting.ini", s);
         },
         "error:the settings file's FILE2 \"/etc/passwd\" would leave the folder it belongs in"},
        {"an encoded surrogate in a shortcut name",
         [](FakeHost&, const fs::path& media) {
             std::string s = kSettings;
             // 17 characters are the key and its "=", so the old value "Uninstall" stays behind
             // the new bytes; one bad sequence in the middle is enough for a refusal.
             s.replace(s.find("SH_UNINST_MANUAL="), 17, "SH_UNINST_MANUAL=Remove \xED\xA0\x80");
             Write(media / "setting.ini", s);
         },
         "error:the settings file's SH_UNINST_MANUAL is not valid UTF-8 text"},
        {"an overlong form in a folder name",
         [](FakeHost&, const fs::path& media) {
             std::string s = kSettings;
             // The form is told by the UTF-8 check, which runs before the one for separators;
             // hence the message speaks of text, not of leaving the folder.
             s.replace(s.find("INSTALL=Monitor"), 15, "INSTALL=Mon\xC0\xAFitor");
             Write(media / "setting.ini", s);
         },
         "error:the settings file's INSTALL is not valid UTF-8 text"},
        {"No to installing", [](FakeHost& h, const fs::path&) { h.answers = {false}; }, "ask:install?\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        // Set before the change, so that the last case can put its No in place of these.
        host_->answers = {true, true};
        c.change(*host_, root_ / "media");
        RunInstaller(*host_, "");
        EXPECT_EQ(host_->Last(), c.expected) << c.what;
        // A run that gave up halfway would leave a folder or file in one of these.
        for (const char* f : {"pf", "c", "programs", "desktop", "tmp"}) EXPECT_TRUE(Tree(f).empty()) << c.what;
    }
}

// Puts the temporary copy in place by hand, without the hand-over, then blocks it first through
// the restart list and then through a file in use.
TEST_F(InstallerRoles, APendingRestartOrAFileInUseStopsTheUninstall) {
    Install({true, true});
    // Taken before the refused uninstall, so that the comparison below covers names and folders,
    // not just a count.
    const std::set<std::string> installed = Tree("pf");
    host_->program = root_ / "tmp/installer.exe";
    fs::copy_file(Source("installer.exe"), host_->program);
    fs::copy_file(Source("setting.ini"), root_ / "tmp/setting.ini");

    // A restart list naming the installed settings file blocks every role.
    host_->pending =
        std::vector<fs::path>{"\\??\\C:\\elsewhere\\setting.ini", "\\??\\" + Installed("setting.ini").string()};
    for (const char* commandLine : {"", "/startmenu", "/installed", "/temp"}) {
        host_->shown.clear();
        RunInstaller(*host_, commandLine);
        EXPECT_EQ(host_->Last(), "error:restart first\n") << commandLine;
        // One message in total: the restart list is looked at before a role asks its question.
        EXPECT_EQ(host_->shown.size(), 1u) << commandLine;
    }
    // An entry with the same file name in another folder must not block, so whole paths have to be
    // compared. The next run gets past this check.
    host_->pending = std::vector<fs::path>{"\\??\\C:\\elsewhere\\setting.ini"};

    // The second payload file in use: not even the first is removed.
    host_->inUse.insert(Installed("readme.txt"));
    RunInstaller(*host_, "/temp");
    // Being in use is told as information, not as an error. With users empty the holder is
    // unknown, and the settings' text stands alone.
    EXPECT_EQ(host_->Last(), "info:in use\n");
    EXPECT_EQ(Tree("pf"), installed);
    EXPECT_TRUE(fs::exists(root_ / "programs/KTR-9100E/Tools/Uninstall.lnk"));
}

} // namespace
// The same refusal as with an unknown holder, but here users has an entry for the file, so a
// second line is added to the message.
TEST_F(InstallerRoles, TheInUseRefusalNamesTheProcessHoldingTheFile) {
    Install({true, true});
    host_->program = root_ / "tmp/installer.exe";
    fs::copy_file(Source("installer.exe"), host_->program);
    fs::copy_file(Source("setting.ini"), root_ / "tmp/setting.ini");
    host_->inUse.insert(Installed("readme.txt"));
    // Process id, program name and arguments. Printer and port in the expected text come from the
    // argument, where semicolons part them.
    host_->users[Installed("readme.txt")] = {812, "ZRT45SM", {"Shop;socket://10.0.0.5:9100;lmex;"}};
    RunInstaller(*host_, "/temp");
    EXPECT_EQ(host_->Last(),
              "info:in use\nIn use by process 812 (ZRT45SM) for printer 'Shop' on port "
              "socket://10.0.0.5:9100.\n");
}

// Pins down which argument lines yield a printer and a port. A semicolon inside the name must not
// end it: "Front;Shop" stays whole. An argument of another form is passed over, as "--other" is,
// and if none fits, the text stops after the process and program.
TEST(DescribeFileUser, NamesTheMonitorsPrinterAndPortWhenItsLineShowsThem) {
    const struct {
        std::vector<std::string> arguments;
        const char* expected;
    } cases[] = {
        {{"Shop;socket://10.0.0.5:9100;lmex;"},
         "In use by process 7 (ZRT45SM) for printer 'Shop' on port socket://10.0.0.5:9100."},
        {{"Front;Shop;FILE:/tmp/x.prn;drex;"},
         "In use by process 7 (ZRT45SM) for printer 'Front;Shop' on port FILE:/tmp/x.prn."},
        {{"--other", "Shop;USB001;lmol;"}, "In use by process 7 (ZRT45SM) for printer 'Shop' on port USB001."},
        {{"30"}, "In use by process 7 (ZRT45SM)."},
        {{";port;lmex;"}, "In use by process 7 (ZRT45SM)."}, // no printer name
        {{}, "In use by process 7 (ZRT45SM)."},
    };
    for (const auto& c : cases) {
        // The arguments are printed on failure, because several cases expect the same text and
        // could not be told apart by it.
        EXPECT_EQ(DescribeFileUser({7, "ZRT45SM", c.arguments}), c.expected) << ::testing::PrintToString(c.arguments);
    }
}

} // namespace ktr::installer
