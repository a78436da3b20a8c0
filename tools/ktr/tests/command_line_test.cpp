// ktr as people who know lp, lpstat, lpadmin and lprint use it: options
// checked before any work, the default printer wherever a printer is
// taken, printers listed and changed in place, settings and favourites,
// a preview instead of a print, questions on a terminal, the simulator's
// own words, and the manual pages and completion made from the help texts.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bin_dir.h"
#include "tests/support/run_ktr.h"
#include "tests/support/temp_store.h"

namespace ktr::test {
namespace {

std::string Join(const std::vector<std::string>& words) {
    std::string line;
    for (const auto& w : words) line += (line.empty() ? "" : " ") + w;
    return line;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The line of `text` that starts with `start` (empty when there is none).
std::string LineOf(const std::string& text, const std::string& start) {
    const auto at = text.rfind(start, 0) == 0 ? 0 : text.find("\n" + start);
    if (at == std::string::npos) return {};
    const auto from = at == 0 ? 0 : at + 1;
    // On a last line without a line end, find gives npos and the length becomes huge; substr then
    // stops at the end of the text.
    return text.substr(from, text.find('\n', from) - from);
}

// Each test gets its own store with one printer, Label, as the default, and a small picture to
// print. The port is a plain file, so a test can read what was sent, and the file's absence shows
// that nothing was.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = store_.folder();
        port_ = folder_ / "label.prn";
        const auto added = Ktr({"printer", "add", "Label", "--port", port_.string()});
        // These are assertions because nearly every later command leaves out the printer and
        // relies on Label being the default.
        ASSERT_EQ(added.code, 0) << added.err;
        ASSERT_NE(added.out.find("'Label' is the default printer"), std::string::npos) << added.out;
        // A small label of the printer's own keeps jobs and pictures small.
        Ok({"paper", "add", "Tiny", "--kind", "0", "--width", "24", "--length", "12", "-q"});
        Ok({"settings", "--set", "paper=Tiny", "-q"});
        // A 64 x 40 picture of coloured squares.
        std::string ppm = "P6\n64 40\n255\n";
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 64; ++x) {
                // The squares are 8 pixels wide and high. At x=0, y=0 the sum is 0 and the pixel
                // is blue (0, 0, 200); at x=8, y=0 it is 1 and the pixel is red (255, 0, 0).
                const bool on = (x / 8 + y / 8) % 2 != 0;
                // The braces build a string of exactly three characters, so the zero bytes are
                // kept; a C string would end at the first of them.
                ppm += std::string{static_cast<char>(on ? 255 : 0), 0, static_cast<char>(on ? 0 : 200)};
            }
        }
        image_ = (folder_ / "label.ppm").string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a command reads it.
        std::ofstream(image_, std::ios::binary) << ppm;
    }

    ToolRun Ktr(const std::vector<std::string>& args) { return RunKtr(folder_, args); }
    // For commands that must succeed without a word on stderr; a warning there fails the test as
    // well. The checks do not stop the test, so the output is returned in either case. Commands
    // expected to fail go through Ktr.
    std::string Ok(const std::vector<std::string>& args) {
        const auto run = Ktr(args);
        EXPECT_EQ(run.code, 0) << Join(args) << ": " << run.err;
        EXPECT_EQ(run.err, "") << Join(args);
        return run.out;
    }
    std::string Jobs() { return Ok({"jobs"}); }

    TempStore store_;
    std::filesystem::path folder_, port_;
    std::string image_;
};

TEST_F(CommandLine, UnknownOptionsAndValuesOutOfRangeStopBeforeAnyWork) {
    // Taken first, to be compared at the end with the settings after all the refused commands.
    const std::string settings = Ok({"settings"});
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // The numbers lie just outside their ranges, such as 0 and 1000 for copies from 1 to 999, so a
    // limit that is off by one shows up.
    const Case cases[] = {
        // The words lp users type that ktr does not take, as options.
        {{"print", "-x", "X", image_}, "unknown option -x"},
        {{"print", image_, "--bogus"}, "unknown option --bogus"},
        {{"print", image_, "-q2"}, "unknown option -q2"},
        {{"print", image_, "--copies", "0"}, "option --copies needs a number from 1 to 999"},
        {{"print", image_, "--copies", "1000"}, "option --copies needs a number from 1 to 999"},
        {{"print", image_, "-n", "1000"}, "option --copies needs a number from 1 to 999"},
        {{"print", image_, "-n1000"}, "option --copies needs a number from 1 to 999"},
        {{"print", image_, "--preview", "p.png", "-o", "x.prn"}, "not both"},
        {{"status", "-z"}, "unknown option -z"},
        {{"printer", "list", "-v"}, "unknown option -v"},
        {{"favourites", "list", "--all"}, "unknown option --all"},
        {{"maintain", "cleaning", "-y"}, "unknown option -y"},
        {{"settings", "--set", "copies=1000"}, "copies must be a number from 1 to 999"},
        {{"settings", "--set", "copies=0"}, "copies must be a number from 1 to 999"},
        {{"settings", "--set", "cyan=51"}, "cyan must be a number from -50 to 50"},
        {{"settings", "--set", "cut-count=0"}, "cut-count must be a number from 1 to 9999"},
        {{"settings", "--set", "tone=8"}, "tone is black, 1, 2, 3, 4, 5, 6 or 7"},
        {{"settings", "--set", "grayscale=yes"}, "grayscale is on or off"},
        {{"settings", "--set", "copies=2", "orientation=sideways"}, "orientation is portrait or landscape"},
        {{"settings", "--set", "size=3"}, "unknown setting 'size'"},
        {{"printer", "modify", "Label"}, "give --port PORT, --name NEW-NAME or both"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Join(c.args));
        const auto run = Ktr(c.args);
        // Exit code 2 marks a wrong command line, as opposed to 1 for a well-formed command that
        // could not be carried out.
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // One line end means one message: neither the help text nor a second error may follow it.
        EXPECT_EQ(Count(run.err, "\n"), 1u) << run.err;
    }
    EXPECT_EQ(Jobs(), "no jobs\n") << "no job was started";
    EXPECT_FALSE(std::filesystem::exists(port_));
    // This also covers "copies=2 orientation=sideways", where the first word is good: it must not
    // be stored when a later one is wrong.
    EXPECT_EQ(Ok({"settings"}), settings) << "no setting was changed";
}

TEST_F(CommandLine, PrintTakesLpsLettersAndQuietSaysNothing) {
    EXPECT_EQ(Ok({"print", "-q", "-d", "Label", "-n", "2", image_}), "");
    EXPECT_TRUE(std::filesystem::exists(port_));
    const std::string jobs = Jobs();
    EXPECT_NE(jobs.find("printed"), std::string::npos) << jobs;
    // -n 2 is the copies: the same stream as --copies 2.
    const std::string quiet = ReadFileText(port_);
    const std::string loud = Ok({"print", image_, "--copies=2"});
    EXPECT_NE(loud.find("printed 1 page as job 2 on 'Label'"), std::string::npos) << loud;
    // Equal contents show two things: both spellings give the same copies, and the second job
    // replaced the file's contents instead of being added to them.
    EXPECT_EQ(ReadFileText(port_), quiet);
}

TEST_F(CommandLine, EveryPrinterCommandUsesTheDefaultPrinter) {
    const auto other = Ktr({"printer", "add", "Other", "--port", (folder_ / "other.prn").string()});
    EXPECT_EQ(other.out.find("default"), std::string::npos) << "only the first printer becomes the default";
    // Seven copies make the settings of Other differ from Label's, so that a command reading the
    // wrong printer can be told apart.
    ASSERT_EQ(Ok({"settings", "Other", "--set", "copies=7", "-q"}), "");
    const std::string record = (folder_ / "d.dm").string();
    struct Case {
        std::vector<std::string> leftOut, named;
    };
    const Case cases[] = {
        {{"settings"}, {"settings", "Label"}},
        {{"paper", "list"}, {"paper", "list", "Label"}},
        {{"media", "list"}, {"media", "list", "Label"}},
        {{"favourites", "list"}, {"favourites", "list", "Label"}},
        {{"caps", "papers"}, {"caps", "Label", "papers"}},
        {{"data", "list"}, {"data", "list", "Label"}},
        {{"devmode", "default", "-o", record}, {"devmode", "default", "Label", "-o", record}},
    };
    // Each command is run without a printer and with the default one named, which must agree, then
    // with Other chosen in three ways, which must agree with each other.
    for (const auto& c : cases) {
        SCOPED_TRACE(Join(c.leftOut));
        const std::string left = Ok(c.leftOut);
        EXPECT_EQ(left, Ok(c.named));
        // --printer and -d name another one; so does KTR_PRINTER.
        auto given = c.leftOut;
        given.insert(given.end(), {"--printer", "Other"});
        auto letter = c.leftOut;
        letter.insert(letter.end(), {"-d", "Other"});
        const std::string onOther = Ok(given);
        EXPECT_EQ(Ok(letter), onOther);
        // The variable is set in the test's own process and reaches ktr by inheritance. It must be
        // removed again at once, or the next case without a printer would use Other.
        setenv("KTR_PRINTER", "Other", 1);
        EXPECT_EQ(Ok(c.leftOut), onOther);
        unsetenv("KTR_PRINTER");
    }
    // Agreement between the three ways would also hold if all of them read Label; the 7 copies
    // prove that Other was read.
    EXPECT_NE(Ok({"settings", "-d", "Other"}).find("\nCopies : 7\n"), std::string::npos);
    // ktr jobs: the default printer's, unless told otherwise.
    Ok({"print", image_, "-q"});
    Ok({"print", image_, "-d", "Other", "-q"});
    EXPECT_EQ(Count(Ok({"jobs"}), " Label "), 1u);
    EXPECT_EQ(Count(Ok({"jobs"}), " Other "), 0u);
    EXPECT_EQ(Count(Ok({"jobs", "-d", "Other"}), " Other "), 1u);
    const std::string all = Ok({"jobs", "--all"});
    // One job was printed on each printer, so the full list must name the two printers twice in
    // all.
    EXPECT_EQ(Count(all, " Label ") + Count(all, " Other "), 2u) << all;
    EXPECT_EQ(Ktr({"settings", "Label", "--printer", "Other"}).code, 2) << "a printer given twice";

    // Without a default, a command that needs a printer says how to name one.
    Ok({"printer", "default", "--clear", "-q"});
    // With the default cleared, the commands stop as wrong usage and name the command that sets
    // one.
    for (const auto& command : std::vector<std::vector<std::string>>{{"settings"}, {"status"}, {"maintain", "feed"}}) {
        const auto run = Ktr(command);
        EXPECT_EQ(run.code, 2) << command[0];
        EXPECT_NE(run.err.find("'ktr printer default NAME'"), std::string::npos) << run.err;
    }
}

TEST_F(CommandLine, PrintersAreListedAndChangedInPlace) {
    // Leaves a setting, a favourite and a job under the old name, to be looked for under the new
    // one.
    Ok({"settings", "--set", "copies=3", "-q"});
    Ok({"favourites", "save", "Three up", "-q"});
    Ok({"print", image_, "-q"});
    const auto moved = folder_ / "moved.prn";
    EXPECT_EQ(Ok({"printer", "modify", "Label", "--port", moved.string(), "--name", "Shelf"}),
              "printer 'Label' is now 'Shelf' with port " + moved.string() + "\n");
    // Its settings, favourites, jobs and the default mark went with it.
    EXPECT_NE(Ok({"settings"}).find("\nPrinter : Shelf\n"), std::string::npos);
    EXPECT_NE(Ok({"settings"}).find("\nCopies : 3\n"), std::string::npos);
    EXPECT_NE(Ok({"favourites", "list"}).find("Three up"), std::string::npos);
    EXPECT_NE(Jobs().find("Shelf"), std::string::npos);
    const std::string list = Ok({"printer", "list"});
    // The asterisk marks the default printer, so this line proves at once the mark, the new name
    // and the new port.
    EXPECT_NE(LineOf(list, "*  Shelf").find(moved.string() + "  idle"), std::string::npos) << list;
    EXPECT_EQ(LineOf(list, "default printer: "), "default printer: Shelf");
    Ok({"print", image_, "-q"});
    EXPECT_TRUE(std::filesystem::exists(moved)) << "the next job goes to the new port";

    // Ports of a printer application's kind are named as such.
    for (const std::string port : {"ipp://printer.local/ipp/print", "usb://Prismalane/KTR-9100E"}) {
        SCOPED_TRACE(port);
        for (const auto& args : std::vector<std::vector<std::string>>{{"printer", "add", "Net", "--port", port},
                                                                      {"printer", "modify", "Shelf", "--port", port}}) {
            const auto run = Ktr(args);
            // The command line is well formed and the port is what cannot be used, so the exit
            // code is 1 and not 2.
            EXPECT_EQ(run.code, 1);
            EXPECT_NE(run.err.find(port.substr(0, port.find("//") + 2) +
                                   " is not supported by this port; see the printer application"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(run.err.find("does not exist"), std::string::npos) << run.err;
        }
    }
    const auto taken = Ktr({"printer", "add", "Other", "-q"});
    ASSERT_EQ(taken.code, 0) << taken.err;
    // The names differ only in case, so this shows that printer names are compared without regard
    // to it.
    const auto clash = Ktr({"printer", "modify", "Shelf", "--name", "other"});
    EXPECT_EQ(clash.code, 1);
    EXPECT_NE(clash.err.find("exists already"), std::string::npos) << clash.err;

    // printer show names a driver file only when it is there.
    const std::string show = Ok({"printer", "show", "Shelf"});
    for (const std::string field : {"Driver folder: ", "Driver file:   ", "Help file:     "}) {
        const std::string value = LineOf(show, field).substr(field.size());
        ASSERT_FALSE(value.empty()) << field << show;
        // A value that starts with a parenthesis is a remark and not a path, so only the others
        // must exist on disk.
        if (value.front() != '(') {
            EXPECT_TRUE(std::filesystem::exists(value)) << value;
        }
    }
}

TEST_F(CommandLine, SettingsReachEveryPageAndKeepTheirRules) {
    // A label long enough for any cut count.
    Ok({"settings", "--set", "paper=301", "-q"});
    struct Case {
        std::vector<std::string> set;
        std::vector<std::string> lines; // of the settings list afterwards
    };
    // The cases run in order on the same printer and build on each other: the C:10 and K:-5 set by
    // one case are still expected in the next, which changes only magenta and yellow.
    const Case cases[] = {
        {{"resolution=1200"}, {"Print quality : Fine (1200 dpi)"}},
        {{"grayscale=on", "tone=black"}, {"Grayscale : On"}},
        {{"grayscale=off"}, {"Grayscale : Off", "Gray tone : -"}},
        {{"colour-mode=1"}, {"Color mode : Driver Matching"}},
        {{"cyan=10", "black=-5", "density=3", "contrast=-2"},
         {"Color balance : C:10, M:0, Y:0, K:-5", "Density : 3", "Contrast : -2"}},
        // Numbers reach the 3-character edit boxes in decimals.
        {{"magenta=-050", "yellow=0x10"}, {"Color balance : C:10, M:-50, Y:16, K:-5"}},
        {{"sharpness=high", "halftoning=dither", "vivid=on"},
         {"Sharpness : 3", "Halftoning : Ordered dither", "Vivid colors : On"}},
        {{"cut=on", "cut-during=on", "cut-timing=labels", "cut-count=4"},
         {"Auto cutter : On", "Cut during printing : On", "Cut count : 4"}},
        {{"cut-timing=page", "cut-within-page=on", "cut-count=2"}, {"Cut timing : End of each page", "Cut count : 2"}},
        {{"page-order=reverse"}, {"Page order : Reverse"}},
        {{"speed-auto=off", "speed=3"}, {"Print speed : 8 cm/s "}},
        {{"speed-auto=on"}, {"Print speed : Automatic"}},
        {{"stored-form=on", "form-mode=register", "form-register-file=" + (folder_ / "box.ofe").string(),
          "form-name=Box"},
         {"Stored form : On", "Stored form mode : Register", "Form name : Box"}},
        {{"stored-form=off"}, {"Stored form : Off"}},
    };
    for (const auto& c : cases) {
        auto args = std::vector<std::string>{"settings", "--set"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        SCOPED_TRACE(Join(args));
        Ok(args);
        const std::string list = Ok({"settings"});
        // The line ends on both sides make this a match of whole lines, so "Density : 3" is not
        // satisfied by "Density : 30". Trailing blanks count too, as in the print speed line.
        for (const auto& line : c.lines) EXPECT_NE(list.find("\n" + line + "\n"), std::string::npos) << list;
    }
    // What a page does not offer with these settings is refused, and then
    // nothing is stored.
    const std::string before = Ok({"settings"});
    // In these cases `lines` holds the expected error message and not lines of the settings list.
    const Case refused[] = {
        {{"grayscale=off", "tone=3"},
         {"tone cannot be set with these settings (it is unavailable on the colour page)"}},
        {{"cut=off", "cut-before=on"}, {"cut-before cannot be set with these settings"}},
        {{"colour-mode=9"}, {"colour-mode is one of 1 'Driver Matching'"}},
        // The stored form page's own check on apply, with its message.
        {{"stored-form=on", "form-mode=print", "form-file=" + (folder_ / "none.ofe").string()},
         {"the page refuses these settings: The stored form settings cannot be applied."}},
        // Pages per sheet only where the printer offers the layout.
        {{"pages-per-sheet=2"}, {"pages-per-sheet cannot be set with these settings"}},
    };
    for (const auto& c : refused) {
        auto args = std::vector<std::string>{"settings", "--set"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        SCOPED_TRACE(Join(args));
        const auto run = Ktr(args);
        // The words have a valid form and it is the pages that refuse them, hence 1 and not the 2
        // of a usage error.
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(c.lines[0]), std::string::npos) << run.err;
        // Some cases start with a word the pages accept, such as cut=off before cut-before=on. The
        // cutter was switched on earlier, so this comparison would show it if the first word were
        // stored alone.
        EXPECT_EQ(Ok({"settings"}), before);
    }
}

TEST_F(CommandLine, AFavouriteServesOneJobAndTheListMarksTheOneInUse) {
    Ok({"settings", "--set", "copies=2", "resolution=1200", "-q"});
    EXPECT_EQ(Ok({"favourites", "save", "Two fine"}), "saved favourite 'Two fine' at position 2\n");
    // Sets the printer to values that differ from the favourite's, so that the jobs and lists
    // below can tell the two apart.
    Ok({"settings", "--set", "copies=1", "resolution=600", "-q"});
    const std::string settings = Ok({"settings"});
    const std::string list = Ok({"favourites", "list"});
    // Settings changed by hand are the current settings.
    EXPECT_NE(LineOf(list, "*").find("Current Settings"), std::string::npos) << list;
    // A line without the mark starts with blanks in its place, so this also checks that the saved
    // favourite is not the one in use.
    EXPECT_NE(LineOf(list, "   2").find("Two fine"), std::string::npos) << list;

    Ok({"print", image_, "--favourite", "Two fine", "-q"});
    const std::string forOneJob = ReadFileText(port_);
    // The favourite was meant for one job, so the stored settings must read exactly as before it.
    EXPECT_EQ(Ok({"settings"}), settings) << "the printer's settings stay";
    Ok({"favourites", "apply", "Two fine", "-q"});
    EXPECT_NE(LineOf(Ok({"favourites", "list"}), "*").find("Two fine"), std::string::npos);
    Ok({"print", image_, "-q"});
    // The first stream was printed with the favourite given for the job, the second with it
    // applied to the printer. Equal bytes mean that both took the same settings.
    EXPECT_EQ(ReadFileText(port_), forOneJob) << "the job printed as with the favourite applied";

    const auto missing = Ktr({"print", image_, "--favourite", "Nothing"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("'Nothing' is not a favourite"), std::string::npos) << missing.err;
}

TEST_F(CommandLine, APreviewDrawsWhatThePrinterWouldPrintAndPrintsNothing) {
    // The printer's own paper and grey: the preview has them as a job would.
    Ok({"settings", "--set", "grayscale=on", "-q"});
    const auto picture = folder_ / "look.png";
    // The picture is given twice to get two pages: the first goes to the named file and the second
    // to the same name with "-2" added.
    const std::string out = Ok({"print", image_, image_, "--preview", picture.string()});
    EXPECT_NE(out.find("page 1: 448 x 213 pixels to " + picture.string()), std::string::npos) << out;
    EXPECT_NE(out.find("previewed 2 pages with the printer's settings; nothing was printed"), std::string::npos) << out;
    EXPECT_EQ(Jobs(), "no jobs\n");
    // The port file is created by the first job, so its absence confirms that the preview sent
    // nothing.
    EXPECT_FALSE(std::filesystem::exists(port_));
    ASSERT_TRUE(std::filesystem::exists(folder_ / "look-2.png"));
    // The same picture as 'ktr preview' draws of the printed stream.
    Ok({"print", image_, "-q"});
    const auto drawn = folder_ / "drawn.png";
    Ok({"preview", port_.string(), "-o", drawn.string()});
    // The pictures are compared byte for byte: the first previewed page against the one drawn from
    // a real job with the same picture and settings.
    EXPECT_EQ(ReadFileText(picture), ReadFileText(drawn));
}

// Runs ktr on a terminal of its own, typing `typed`; what the terminal
// showed, and the exit code.
std::pair<std::string, int> OnTerminal(const std::vector<std::string>& args, const std::string& typed) {
    const auto program = BinDir() / "ktr";
    int master = -1;
    // forkpty gives the child a new terminal as its standard input, output and error, so ktr
    // behaves as it does for a person. The parent keeps the other end in `master`.
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv needs a null pointer after the last argument. Its parameter type is not const for
        // historical compatibility only, and the strings are not changed, so the casts above do no
        // harm.
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit ends the child without running the exit handlers or
        // flushing the buffers copied from the test process.
        _exit(127);
    }
    if (child < 0) return {"forkpty failed", -1};
    std::string shown;
    bool sent = false;
    // Bounds the wait, so a ktr that hangs fails the test instead of stopping the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buffer[512];
            const auto n = read(master, buffer, sizeof buffer);
            // Once the child has closed its terminal, read on this end gives an error on Linux
            // instead of an end of file, so both results end the loop.
            if (n <= 0) break;
            shown.append(buffer, static_cast<std::size_t>(n));
        }
        // The answer is typed only when the whole prompt has arrived, and only once. The prompt is
        // looked for in all the text so far because it may come in pieces.
        if (!sent && shown.find("[y/N] ") != std::string::npos) {
            sent = write(master, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
        }
    }
    // Closed before the wait: closing this end hangs up the terminal, which normally ends a child
    // that is still running after the deadline, so waitpid can return.
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and is reported as -1, which none of the tests
    // expects.
    return {shown, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST_F(CommandLine, MaintenanceAsksOnATerminalAndAlwaysEndsWithItsResult) {
    // Head alignment needs a label large enough for its pattern.
    Ok({"settings", "--set", "paper=301", "-q"});
    const std::string done =
        "cleaning: done (sent to " + port_.string() + "; a file port gives no answer, so nothing was waited for)\n";
    const std::string yes = Ok({"maintain", "cleaning", "--yes"});
    // With --yes the question is still shown, with the answer given for it, and the result must
    // follow directly on the next line.
    EXPECT_NE(yes.find("[Yes]\n" + done), std::string::npos) << yes;
    // The other operations that wait for the printer end with their result too.
    const std::string sent = " (sent to " + port_.string() + "; a file port gives no answer";
    for (const auto& [args, line] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"align", "--print", "--yes"}, "printed the alignment pattern" + sent},
             {{"printer", "set", "sleep-timer=5,off", "--yes"}, "sent sleep-timer\n"},
             {{"maintain", "feed", "--yes"}, "feed: done" + sent}}) {
        EXPECT_NE(Ok(args).find(line), std::string::npos) << Join(args);
    }
    // Run without a terminal there is nobody to ask, so the command must fail and name the option
    // that confirms it.
    const auto script = Ktr({"maintain", "cleaning"});
    EXPECT_EQ(script.code, 1);
    EXPECT_NE(script.err.find("(give --yes to confirm)"), std::string::npos) << script.err;

    auto [shown, code] = OnTerminal({"maintain", "cleaning"}, "y\n");
    EXPECT_EQ(code, 0) << shown;
    EXPECT_NE(shown.find("Clean the print head?"), std::string::npos) << shown;
    EXPECT_NE(shown.find("cleaning: done"), std::string::npos) << shown;
    // std::tie assigns both results to the variables already declared above.
    std::tie(shown, code) = OnTerminal({"maintain", "cleaning"}, "n\n");
    EXPECT_EQ(code, 1) << shown;
    EXPECT_NE(shown.find("cleaning was not carried out"), std::string::npos) << shown;
    // The advice about --yes is for scripts. Someone who has just answered no on a terminal must
    // not be given it.
    EXPECT_EQ(shown.find("--yes to confirm"), std::string::npos) << "the person said no: " << shown;
}

TEST_F(CommandLine, TheSimulatorSaysWhereItsPagesGo) {
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "with --output" : "without --output");
        const auto pages = folder_ / "pages";
        // Cyan at 87 %, which the status monitor's gauge shows as 90 %.
        const auto state = folder_ / (kept ? "state-kept" : "state");
        // The folder must exist before the state file is written, as the stream does not create
        // it. Each round has a folder of its own, so the second does not start from the first
        // one's state.
        std::filesystem::create_directories(state);
        std::ofstream(state / "printer-state.txt") << "ink 3480000000 4000000000 4000000000 4000000000\n";
        // Port 0 lets the system choose a free port, so the address is known only from what the
        // simulator prints.
        std::vector<std::string> args = {"printer", "simulate", "--listen", "127.0.0.1:0", "--state", state.string()};
        if (kept) args.insert(args.end(), {"--output", pages.string()});
        auto simulator = StartKtr(folder_, kept ? "kept" : "lost", args);
        std::string said;
        // Waits at most 200 times 50 ms, which is 10 seconds. The text ends in "p" because both
        // possible messages, "page pictures" and "printed pages", start with it.
        for (int i = 0; i < 200 && said.find("ktr printer simulate: p") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            said = ReadFileText(simulator.errFile);
        }
        EXPECT_NE(said.find(kept ? "page pictures and jobs.log go to " + pages.string()
                                 : "printed pages are not kept (give --output DIR"),
                  std::string::npos)
            << said;
        const auto at = said.find("listening on ");
        ASSERT_NE(at, std::string::npos) << said;
        // "listening on " has 13 characters, so the address starts at `at` + 13 and runs to the
        // end of the line.
        const std::string address = said.substr(at + 13, said.find('\n', at) - at - 13);
        // The status is checked in the first round only, as where the pages go has no bearing on
        // the ink.
        if (!kept) {
            Ok({"printer", "add", "Sim", "--port", "socket://" + address, "-q"});
            const auto status = Ktr({"status", "Sim"});
            EXPECT_EQ(status.code, 0) << status.err;
            EXPECT_NE(status.out.find("\n  ink: cyan 90%, magenta 100%, yellow 100%, black 100%\n"), std::string::npos)
                << status.out;
            EXPECT_NE(status.out.find("\n  printer's job: none\n"), std::string::npos) << status.out;
        }
        InterruptKtr(simulator);
    }
}

TEST_F(CommandLine, ManualPagesAndCompletionComeFromTheHelpTexts) {
    const auto man = folder_ / "man";
    Ok({"help", "--man", man.string()});
    const std::string groups = Ok({"help", "--words"});
    ASSERT_NE(groups.find("printer\n"), std::string::npos) << groups;
    std::vector<std::string> pages = {"ktr"};
    // The output holds one name to a line. Each pass cuts out a name and moves past its line end,
    // and the inner loop does the same for the sub-commands. A group that lists none adds only its
    // own page.
    for (std::size_t at = 0; at < groups.size();) {
        const auto end = groups.find('\n', at);
        const std::string group = groups.substr(at, end - at);
        at = end + 1;
        // The help command is in the list of words, but no page is expected for it.
        if (group == "help") continue;
        pages.push_back("ktr-" + group);
        const std::string subs = Ok({"help", "--words", group});
        for (std::size_t s = 0; s < subs.size();) {
            const auto e = subs.find('\n', s);
            pages.push_back("ktr-" + group + "-" + subs.substr(s, e - s));
            s = e + 1;
        }
    }
    // Guards the loop below: if the sub-commands were not listed, it would check fewer pages and
    // still pass.
    EXPECT_NE(std::find(pages.begin(), pages.end(), "ktr-printer-modify"), pages.end());
    for (const auto& page : pages) {
        EXPECT_TRUE(std::filesystem::exists(man / (page + ".1"))) << page;
    }
    // A page holds the help's own words.
    const std::string page = ReadFileText(man / "ktr-print.1");
    // In the manual's source each hyphen of an option is written as "\-", so the expected text has
    // the escaped form.
    EXPECT_NE(page.find(".SH SYNOPSIS\n.nf\nktr print FILE... [\\-\\-printer NAME | \\-o FILE] [OPTIONS]\n"),
              std::string::npos)
        << page.substr(0, 400);
    // Each usage line a line of the synopsis, without "usage:" or its indent.
    const std::string settings = ReadFileText(man / "ktr-settings.1");
    EXPECT_NE(settings.find(".SH SYNOPSIS\n.nf\nktr settings [PRINTER]\nktr settings [PRINTER] \\-\\-set"),
              std::string::npos)
        << settings.substr(0, 400);
    EXPECT_EQ(Ok({"help", "print"}), Ok({"print", "--help"}));
    // And renders as a manual page.
    if (std::system("command -v man >/dev/null 2>&1") == 0) {
        const auto rendered = folder_ / "rendered.txt";
        // The fixed width keeps the line breaks the same on every machine, and -l makes man read
        // the given file instead of searching its own folders.
        const std::string command =
            "MANWIDTH=80 man -l " + (man / "ktr-printer-add.1").string() + " > " + rendered.string() + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string text = ReadFileText(rendered);
        EXPECT_NE(text.find("ktr-printer-add - add a printer"), std::string::npos) << text;
        EXPECT_NE(text.find("SYNOPSIS\n       ktr printer add NAME [--port PORT]"), std::string::npos) << text;
    }

    // The completion offers the commands, the sub-commands and the printers.
    const auto script = std::filesystem::path(KTR_SOURCE_DIR) / "tools/ktr/ktr-completion.bash";
    // Runs the completion without an interactive shell: it fills COMP_WORDS as bash would, points
    // COMP_CWORD at the last word, calls _ktr and prints each offer on a line. For `ktr status ""`
    // there are three words, so the index is 2. The line stands inside single quotes and so must
    // not contain one; an empty last word is written as two double quotes.
    const auto complete = [&](const std::string& line) {
        const auto out = folder_ / "complete.txt";
        // PATH puts the ktr under test first and KTR_STORE names the test's own store, so the
        // printers offered are those of this test.
        const std::string command = "PATH=\"" + BinDirText() + ":$PATH\" KTR_STORE=\"" + store_.database().string() +
                                    "\" bash -c 'source \"" + script.string() + "\"; COMP_WORDS=(" + line +
                                    "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _ktr; printf \"%s\\n\" "
                                    "\"${COMPREPLY[@]}\"' > " +
                                    out.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << line;
        return ReadFileText(out);
    };
    EXPECT_EQ(complete("ktr pri"), "printer\nprint\n");
    EXPECT_EQ(complete("ktr printer mo"), "modify\n");
    // An empty word matches everything, so this must give the store's only printer and nothing
    // else.
    EXPECT_EQ(complete("ktr status \"\""), "Label\n");
    EXPECT_EQ(complete("ktr print --printer L"), "Label\n");
    EXPECT_NE(complete("ktr print --paper \"\"").find("301\n"), std::string::npos);
}

} // namespace
} // namespace ktr::test
