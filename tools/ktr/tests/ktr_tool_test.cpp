// The built ktr program, run as a person runs it, against a fresh store:
// its main paths, its exit codes and messages, and that a failing command
// changes nothing.
#include <gtest/gtest.h>
#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"
#include "tests/support/run_ktr.h"
#include "tests/support/temp_store.h"

namespace ktr::test {
namespace {

// Binary mode keeps bytes such as \r\n and 0x1A as given. The stream is a temporary that closes at
// the end of the statement, so the file is complete before the next ktr run opens it.
void WriteText(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Fixture of all the tests here. GoogleTest builds a new one for each TEST_F, so printers, values
// and files made by one test are not there in the next, and a test must add the printers it needs
// itself.
class KtrTool : public ::testing::Test {
protected:
    // The space in the name checks that it travels as one argument. Its 15 characters also set the
    // width of the name column expected from "printer list", so another name would need other
    // padding there.
    static constexpr char kPrinter[] = "KTR-9100E Label";

    ToolRun Ktr(const std::vector<std::string>& args) { return RunKtr(store_.folder(), args); }

    // For set-up steps that must succeed without a word on stderr. A failed ASSERT_EQ returns from
    // this helper only, not from the calling test, which goes on with its next line.
    void Ok(const std::vector<std::string>& args) {
        const auto run = Ktr(args);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }

    // Every value of the printer with its type and bytes, to compare before
    // and after a failing command.
    std::string Snapshot() {
        // Reads the store through the port calls inside the test process and not through ktr, so a
        // fault in the tool's own listing cannot hide a change. Failures come back as text because
        // GoogleTest's ASSERT macros cannot be used in a function that returns a value.
        std::string all;
        const auto names = port::ListPrinters();
        if (!names) return "no store: " + port::LastError();
        for (const auto& printer : *names) {
            all += ToUtf8(printer) + ":";
            auto handle = port::OpenPrinter(printer, port::PrinterAccess::Use);
            const auto values = port::ListPrinterData(handle);
            if (!values) return "cannot list: " + port::LastError();
            for (const auto& name : *values) {
                std::uint32_t needed = 0;
                port::DataType type{};
                // The first call passes no buffer and only learns the size; the second fetches the
                // bytes into a buffer of just that size. A value of no bytes leaves needed at 0
                // and the vector empty.
                port::GetPrinterData(handle, name, &type, nullptr, 0, &needed);
                std::vector<std::uint8_t> bytes(needed);
                port::GetPrinterData(handle, name, &type, bytes.data(), needed, &needed);
                // The type number goes in beside the bytes because the bytes alone can be equal:
                // dword 1 and binary 01 00 00 00 hold the same four. The string is built by
                // length, so zero bytes inside a value are kept.
                all += " " + ToUtf8(name) + "=" + std::to_string(static_cast<int>(type)) + "/" +
                       std::string(bytes.begin(), bytes.end());
            }
            port::ClosePrinter(handle);
            all += "\n";
        }
        return all;
    }

    // Holds the folder and database of this test. The tests also put their input and output files
    // in this folder.
    TempStore store_;
};

// True when the first newline is also the last character: "a\n" passes, "a" and "a\nb\n" do not.
// The test for empty is needed because size() - 1 would wrap round to npos, which is also what
// find returns for an empty text.
bool OneLine(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

// Help must win over missing arguments: "printer" or "data get" alone is a usage error with exit
// code 2, but with --help or -h it answers with code 0. The empty entry stands for ktr with the
// help option only.
TEST_F(KtrTool, EveryCommandAnswersHelp) {
    const std::vector<std::vector<std::string>> commands = {
        {},
        {"printer"},
        {"printer", "add"},
        {"printer", "list"},
        {"printer", "show"},
        {"printer", "remove"},
        {"printer", "default"},
        {"data"},
        {"data", "list"},
        {"data", "get"},
        {"data", "set"},
        {"data", "delete"},
        {"caps"},
        {"devmode"},
        {"devmode", "default"},
        {"devmode", "validate"},
        {"devmode", "show"},
        {"print"},
        {"jobs"},
        {"cancel"},
        {"dump"},
        {"preview"},
        {"colour-preview"},
        {"job"},
        {"form"},
        {"form", "register"},
        {"form", "info"},
        {"form", "preview"},
    };
    for (const char* help : {"--help", "-h"}) {
        // A copy, because the help option is appended to it and the table is used again for the
        // second spelling.
        for (auto args : commands) {
            args.push_back(help);
            const auto run = Ktr(args);
            // After the push_back args holds at least one word, so args[0] is there even for the
            // empty entry, where it is the help option itself.
            SCOPED_TRACE((args.size() > 1 ? args[0] + " " + args[1] : args[0]) + " " + help);
            EXPECT_EQ(run.code, 0);
            // rfind with position 0 can only match at the very start, so this checks how the
            // output begins and not whether the words occur somewhere in it.
            EXPECT_EQ(run.out.rfind("usage: ktr", 0), 0u) << run.out;
            EXPECT_EQ(run.err, "");
        }
    }
    const auto top = Ktr({"--help"});
    EXPECT_NE(top.out.find("printer"), std::string::npos);
    EXPECT_NE(top.out.find("data"), std::string::npos);
    const auto version = Ktr({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("ktr ", 0), 0u);
}

// Exit code 2 stands for a command line that does not parse, code 1 for one that was understood
// but failed. The lines cover unknown words and options, missing and surplus arguments, options
// without their value, two sources for one value, and a value given to a plain switch.
TEST_F(KtrTool, CommandLinesItCannotUnderstandExitWithTwo) {
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"bogus"},
        {"--bogus", "printer", "list"},
        {"--store"},
        {"printer"},
        {"printer", "rename", "x"},
        {"printer", "add"},
        {"printer", "add", "a", "b"},
        {"printer", "add", "a", "--port"},
        {"printer", "add", "a", "--colour", "red"},
        {"printer", "list", "extra"},
        {"data", "get"},
        {"data", "set", "p", "n", "1"},
        {"data", "set", "p", "n", "--type", "qword", "1"},
        {"data", "set", "p", "n", "--type", "dword"},
        {"data", "set", "p", "n", "--type", "binary", "00", "--from", "f"},
        {"data", "get", "p", "n", "--raw=yes"},
    };
    for (const auto& args : lines) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        SCOPED_TRACE(shown);
        const auto run = Ktr(args);
        EXPECT_EQ(run.code, 2);
        // The complaint belongs on stderr alone, so that a script reading stdout gets nothing it
        // could take for an answer.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("ktr"), std::string::npos);
    }
    // Nothing was created by any of them.
    if (std::filesystem::exists(store_.database())) {
        const auto printers = port::ListPrinters();
        ASSERT_TRUE(printers.has_value());
        EXPECT_TRUE(printers->empty());
    }
}

TEST_F(KtrTool, PrinterAddListShowRemove) {
    // One printer for each kind of line: a port to a file, a shared one on a server, and one with
    // no options, which gets the port FILE:.
    Ok({"printer", "add", kPrinter, "--port", (store_.folder() / "label.prn").string()});
    Ok({"printer", "add", "Shared", "--share", "labels", "--server", "printhost"});
    Ok({"printer", "add", "Plain"});

    auto run = Ktr({"printer", "list", "--names"});
    EXPECT_EQ(run.code, 0);
    // Shared was added before Plain but comes after it, so the list is in order of name and not of
    // adding.
    EXPECT_EQ(run.out, std::string(kPrinter) + "\nPlain\nShared\n");
    // As lpstat -p -d: the port, the state and the default (the first
    // printer added) marked.
    run = Ktr({"printer", "list"});
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string port = (store_.folder() / "label.prn").string();
    // The port column is as wide as its longest entry, the file path. FILE: has 5 characters and
    // is filled up by size - 5 spaces. The heading PORT has 4 and is followed by the 2 spaces
    // between columns, which makes size - 2. For a path of 20 characters that is 15 and 18 spaces.
    const std::string pad(port.size() - 5, ' ');
    // The name column is 15 characters wide, the length of kPrinter, plus 2 spaces; Plain is
    // therefore followed by 12. The first three places of a line hold the mark of the default
    // printer.
    EXPECT_EQ(run.out, "   NAME             PORT" + std::string(port.size() - 2, ' ') + "STATE\n*  " + kPrinter + "  " +
                           port + "  idle\n   Plain            FILE:" + pad +
                           "  idle\n   Shared           FILE:" + pad + "  idle\ndefault printer: " + kPrinter + "\n");

    run = Ktr({"printer", "show", "Shared"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Name:          Shared\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Server:        printhost\n"), std::string::npos);
    EXPECT_NE(run.out.find("Share:         labels\n"), std::string::npos);
    // Two bits are set, 0x10 and 0x08, and two words are printed after the number.
    EXPECT_NE(run.out.find("Attributes:    0x00000018 shared network\n"), std::string::npos);
    // Adding runs the driver's installation: the printer has its default record.
    EXPECT_NE(run.out.find("Device mode:   1384 bytes\n"), std::string::npos);
    EXPECT_NE(run.out.find("Help file:     "), std::string::npos);
    run = Ktr({"printer", "show", "Plain"});
    EXPECT_NE(run.out.find("Ports:         FILE:\n"), std::string::npos) << run.out;

    // Differs from Plain only in case, so it is refused as the same printer: names are compared
    // without regard to case.
    run = Ktr({"printer", "add", "plain"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(OneLine(run.err)) << run.err;
    EXPECT_NE(run.err.find("exists already"), std::string::npos);

    // The second removal must fail, which shows that the first one really took the printer away.
    Ok({"printer", "remove", "Plain"});
    run = Ktr({"printer", "remove", "Plain"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("'Plain'"), std::string::npos);
    run = Ktr({"printer", "show", "Plain"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(OneLine(run.err));
    EXPECT_EQ(Ktr({"printer", "list", "--names"}).out, std::string(kPrinter) + "\nShared\n");
}

TEST_F(KtrTool, DataSetGetListDelete) {
    Ok({"printer", "add", kPrinter});
    // Hexadecimal on input, decimal on output: 0x1E is read back below as 30.
    Ok({"data", "set", kPrinter, "APUI_DWSLEEPTIMER", "--type", "dword", "0x1E"});
    // The largest dword, 2^32 - 1. It must come back unsigned and not as -1.
    Ok({"data", "set", kPrinter, "APUI_DWCUTPOS", "--type", "dword", "4294967295"});
    // 17 bytes, one more than the 16 that fit on a line of "data get". The last byte must
    // therefore start a second line there, and "printer show" must cut the value after 16 bytes.
    Ok({"data", "set", kPrinter, "APGD_HSDATA", "--type", "binary",
        "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"});
    Ok({"data", "set", kPrinter, "APUI_DRVHELPNAME", "--type", "sz", "ZRT45SH.chm"});
    // The "--" ends the options; without it the value, which begins with two dashes, would be read
    // as an option. The last letter takes two bytes in UTF-8, so this also checks the way through
    // the store and back.
    Ok({"data", "set", kPrinter, "APUI_NOTE", "--type", "sz", "--", "--caf\xC3\xA9"});

    EXPECT_EQ(Ktr({"data", "get", kPrinter, "APUI_DWSLEEPTIMER"}).out, "30\n");
    // The name is given in lower case and still finds the value, as with printer names.
    EXPECT_EQ(Ktr({"data", "get", kPrinter, "apui_dwcutpos"}).out, "4294967295\n");
    EXPECT_EQ(Ktr({"data", "get", kPrinter, "APGD_HSDATA"}).out,
              "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10\n");
    EXPECT_EQ(Ktr({"data", "get", kPrinter, "APUI_DRVHELPNAME"}).out, "ZRT45SH.chm\n");
    EXPECT_EQ(Ktr({"data", "get", kPrinter, "APUI_NOTE"}).out, "--caf\xC3\xA9\n");

    // The installed values are there too; the name column fits the longest.
    const auto list = Ktr({"data", "list", kPrinter});
    EXPECT_EQ(list.code, 0);
    // Finds the line that starts with the name and tests how it ends, so the padding between the
    // columns does not matter. The newline before the name and the space after it keep a longer
    // name from matching. The first line of the list has no newline before it and is never found.
    auto listed = [&](const std::string& name, const std::string& rest) {
        const auto at = list.out.find("\n" + name + " ");
        if (at == std::string::npos) return false;
        const auto end = list.out.find('\n', at + 1);
        const auto line = list.out.substr(at + 1, end - at - 1);
        return line.size() >= rest.size() && line.compare(line.size() - rest.size(), rest.size(), rest) == 0;
    };
    EXPECT_TRUE(listed("APGD_HSDATA", "BINARY  17")) << list.out;
    // Strings are counted in UTF-16, two bytes a character and no terminator: the 11 characters of
    // ZRT45SH.chm make 22 bytes. The note below has 6 characters, its accented letter being one
    // unit, and makes 12.
    EXPECT_TRUE(listed("APUI_DRVHELPNAME", "SZ      22"));
    EXPECT_TRUE(listed("APUI_DWSLEEPTIMER", "DWORD   4"));
    EXPECT_TRUE(listed("APUI_NOTE", "SZ      12"));
    // Each value takes one line and there is no heading, so the newlines give the number of
    // values. "printer show" has to report the same number, whatever the installation put there.
    const auto values = std::count(list.out.begin(), list.out.end(), '\n');

    const auto show = Ktr({"printer", "show", kPrinter});
    EXPECT_NE(show.out.find("Printer data:  " + std::to_string(values) + " values\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("DWORD   30 (0x0000001E)\n"), std::string::npos);
    EXPECT_NE(show.out.find("BINARY  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ... (17 bytes)\n"),
              std::string::npos);
    EXPECT_NE(show.out.find("SZ      ZRT45SH.chm\n"), std::string::npos);

    // Replacing changes type and size together.
    Ok({"data", "set", kPrinter, "APGD_HSDATA", "--type", "dword", "7"});
    EXPECT_EQ(Ktr({"data", "get", kPrinter, "APGD_HSDATA"}).out, "7\n");

    Ok({"data", "delete", kPrinter, "APGD_HSDATA"});
    const auto gone = Ktr({"data", "get", kPrinter, "APGD_HSDATA"});
    EXPECT_EQ(gone.code, 1);
    EXPECT_TRUE(OneLine(gone.err));
    EXPECT_NE(gone.err.find("'APGD_HSDATA'"), std::string::npos);
}

TEST_F(KtrTool, FailingCommandsReportOneLineAndChangeNothing) {
    Ok({"printer", "add", kPrinter});
    Ok({"data", "set", kPrinter, "APUI_BSCALING", "--type", "dword", "1"});
    // Three bytes, one short of a dword, for the case that reads a dword from a file.
    WriteText(store_.folder() / "three.bin", "abc");
    // Taken after the set-up, so that it holds the value APUI_BSCALING = 1 which the cases below
    // try to overwrite.
    const auto before = Snapshot();
    // code is 2 where the words of the command line are at fault and 1 where carrying out the
    // command fails. mentions is a piece of the message that must name what was wrong.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string mentions;
    };
    const std::string three = (store_.folder() / "three.bin").string();
    // The number 4294967296 is 2^32, one more than a dword can hold; it must be refused and not
    // wrap round to 0. In "0 1" the bytes have one digit each where two are required.
    const Case cases[] = {
        {{"data", "set", kPrinter, "APUI_BSCALING", "--type", "binary", "0 1"}, 2, "two digits"},
        {{"data", "set", kPrinter, "APUI_BSCALING", "--type", "binary", "zz"}, 2, "'z'"},
        {{"data", "set", kPrinter, "APUI_BSCALING", "--type", "dword", "4294967296"}, 2, "4294967296"},
        {{"data", "set", kPrinter, "APUI_BSCALING", "--type", "dword", "1x"}, 2, "'1x'"},
        {{"data", "set", kPrinter, "APUI_BSCALING", "--from", "/no/such/file"}, 1, "/no/such/file"},
        {{"data", "set", kPrinter, "APUI_BSCALING", "--type", "dword", "--from", three}, 1, "4 bytes"},
        {{"data", "set", "No Printer", "APUI_BSCALING", "--type", "dword", "2"}, 1, "'No Printer'"},
        {{"data", "get", "No Printer", "APUI_BSCALING"}, 1, "'No Printer'"},
        {{"data", "list", "No Printer"}, 1, "'No Printer'"},
        {{"data", "get", kPrinter, "APUI_MISSING"}, 1, "'APUI_MISSING'"},
        {{"data", "delete", kPrinter, "APUI_MISSING"}, 1, "'APUI_MISSING'"},
        {{"printer", "add", "a,b"}, 1, "','"},
        {{"printer", "remove", "No Printer"}, 1, "'No Printer'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
        const auto run = Ktr(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_TRUE(OneLine(run.err)) << run.err;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // Compared after each case and not once at the end, so that a failure points to the
        // command that changed the store.
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(KtrTool, RawValuesAreByteExact) {
    Ok({"printer", "add", kPrinter});
    // All 256 byte values, then line ends in several orders and 0x1A, which a stream in text mode
    // could translate or take for the end of the file. The zero comes first, so handling the value
    // as a C string would lose everything.
    std::string every;
    for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
    every += "\r\n\n\r\x1A";
    WriteText(store_.folder() / "in.bin", every);
    Ok({"data", "set", kPrinter, "APUI_ENTRYSET", "--from", (store_.folder() / "in.bin").string()});
    auto run = Ktr({"data", "get", kPrinter, "APUI_ENTRYSET", "--raw"});
    EXPECT_EQ(run.code, 0);
    // Equal to the last byte: --raw adds no newline of its own, unlike the plain form of "data
    // get".
    EXPECT_EQ(run.out, every);

    // A value read raw and written back is the same value.
    WriteText(store_.folder() / "help.bin", Ktr({"data", "get", kPrinter, "APUI_ENTRYSET", "--raw"}).out);
    Ok({"data", "set", kPrinter, "APUI_SECOND", "--from", (store_.folder() / "help.bin").string()});
    EXPECT_EQ(Ktr({"data", "get", kPrinter, "APUI_SECOND", "--raw"}).out, every);

    Ok({"data", "set", kPrinter, "APUI_DWSLEEPTIMER", "--type", "dword", "0x0A0D0A00"});
    // A dword is stored lowest byte first, so 0x0A0D0A00 comes out as 00 0A 0D 0A. The length 4
    // must be given, or the string would end at its leading zero and be empty.
    EXPECT_EQ(Ktr({"data", "get", kPrinter, "APUI_DWSLEEPTIMER", "--raw"}).out, std::string("\x00\x0A\x0D\x0A", 4));
    // An empty value is still a value: reading it succeeds with no output, where a missing one
    // gives exit code 1.
    Ok({"data", "set", kPrinter, "APUI_EMPTY", "--type", "binary", ""});
    run = Ktr({"data", "get", kPrinter, "APUI_EMPTY", "--raw"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "");
}

TEST_F(KtrTool, StoreOptionChoosesTheStore) {
    // The folder "elsewhere" is not made here, so adding the printer has to create it along with
    // the database.
    const auto other = store_.folder() / "elsewhere" / "other.db";
    Ok({"--store", other.string(), "printer", "add", "Away"});
    // The same option written with an equals sign instead of a separate argument; both spellings
    // must reach the same store.
    Ok({"--store=" + other.string(), "data", "set", "Away", "N", "--type", "dword", "5"});
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(Ktr({"--store", other.string(), "printer", "list", "--names"}).out, "Away\n");
    // The store of KTR_STORE was not touched.
    EXPECT_EQ(Ktr({"printer", "list", "--names"}).out, "");
}

TEST_F(KtrTool, CapsShowsTheResultThenTheEntries) {
    Ok({"printer", "add", kPrinter});
    // After the result line comes one line for each entry. With --raw the entries are bare
    // figures, and without it they carry units or names, as the resolutions below show.
    auto run = Ktr({"caps", kPrinter, "6", "--raw"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "result: 1\n7\n");
    run = Ktr({"caps", kPrinter, "13", "--raw"});
    EXPECT_EQ(run.out, "result: 2\n600 x 600\n1200 x 1200\n");
    // Names instead of numbers, and the lists decoded.
    run = Ktr({"caps", kPrinter, "resolutions"});
    EXPECT_EQ(run.out, "result: 2\n600 x 600 dpi\n1200 x 1200 dpi\n");
    // Two names for capability 13, and both must give the same answer as the short one.
    EXPECT_EQ(Ktr({"caps", kPrinter, "DC_ENUMRESOLUTIONS"}).out, run.out);
    run = Ktr({"caps", kPrinter, "bins"});
    EXPECT_EQ(run.out.rfind("result: 1\n7  ", 0), 0u) << run.out;
    run = Ktr({"caps", kPrinter, "papers"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find(" mm\n"), std::string::npos) << run.out;
    // Shows that a name is matched without regard to case and that "papers" is capability 2.
    EXPECT_EQ(Ktr({"caps", kPrinter, "Papers", "--raw"}).out, Ktr({"caps", kPrinter, "2", "--raw"}).out);
    run = Ktr({"caps", kPrinter, "9"});
    // The record of 1384 bytes less the 220 of the public Windows DEVMODEW leaves 1164 bytes of
    // driver data.
    EXPECT_EQ(run.out, "result: 1164\n");
    // A capability that is not answered still prints its result line on stdout, but the exit code
    // of 1 lets a script tell it from a real answer.
    run = Ktr({"caps", kPrinter, "19"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "result: 0xFFFFFFFF (not answered)\n");
    run = Ktr({"caps", kPrinter, "2", "--raw"});
    const auto lines = std::count(run.out.begin(), run.out.end(), '\n');
    EXPECT_EQ(run.out.substr(0, 8), "result: ");
    // The number in the result line must equal the entries printed, which are all lines but the
    // first. It starts at position 8, after the 8 characters of "result: ".
    EXPECT_EQ(std::to_string(lines - 1), run.out.substr(8, run.out.find('\n') - 8));
    // An unknown capability name is a usage error, code 2; an unknown printer is a failure, code
    // 1.
    EXPECT_EQ(Ktr({"caps", kPrinter, "six"}).code, 2);
    EXPECT_EQ(Ktr({"caps", "No printer", "6"}).code, 1);
}

TEST_F(KtrTool, DevModeDefaultValidateShow) {
    Ok({"printer", "add", kPrinter});
    const auto record = store_.folder() / "default.dm";
    Ok({"devmode", "default", kPrinter, "-o", record.string()});
    std::string bytes = ReadFileText(record);
    // Must stop the test here if the size is wrong, because the lines below write to fixed offsets
    // up to 230.
    ASSERT_EQ(bytes.size(), 1384u);

    auto run = Ktr({"devmode", "show", record.string()});
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("this driver's record"), std::string::npos) << run.out;
    // The newline in front and the space behind make sure that the whole field name stands at the
    // start of a line, not a part of some longer name.
    EXPECT_NE(run.out.find("\ndmCopies "), std::string::npos);
    EXPECT_NE(run.out.find("\nsignature "), std::string::npos);
    EXPECT_NE(run.out.find("\ncurrentPaper.labelGap "), std::string::npos);
    EXPECT_NE(run.out.find("\ncolourBlock.toneSelect "), std::string::npos);
    EXPECT_NE(run.out.find("\norientationFlags "), std::string::npos);
    // The installed printer offers scaling (APUI_BSCALING 1): DM_SCALE joins the fields.
    const auto fields = run.out.find("\ndmFields ");
    ASSERT_NE(fields, std::string::npos) << run.out;
    const std::string fieldsLine = run.out.substr(fields + 1, run.out.find('\n', fields + 1) - fields - 1);
    // The value is the last word of the line. DM_SCALE is the bit 0x10; without it the number
    // would be 0x800D0F.
    EXPECT_EQ(fieldsLine.substr(fieldsLine.find_last_of(' ') + 1), "0x800D1F") << fieldsLine;

    // Copies 0 and quality code -3 are repaired into OUT.
    bytes[86] = 0;
    bytes[87] = 0;
    // 0xFFFD, low byte first, is -3 as a signed 16-bit number: 65533 - 65536. In the Windows
    // DEVMODEW dmCopies lies at offset 86 and dmPrintQuality at 90, two bytes each.
    bytes[90] = static_cast<char>(0xFD);
    bytes[91] = static_cast<char>(0xFF);
    const auto spoiled = store_.folder() / "spoiled.dm";
    const auto repaired = store_.folder() / "repaired.dm";
    WriteText(spoiled, bytes);
    run = Ktr({"devmode", "validate", kPrinter, spoiled.string(), "-o", repaired.string()});
    EXPECT_EQ(run.code, 0) << run.err;
    // Each repaired field, old and new.
    EXPECT_EQ(run.out.rfind("usable, repaired:\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\n  dmCopies: 0 -> 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  dmPrintQuality: -3 -> 1200\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("wrote the repaired record to " + repaired.string() + "\n"), std::string::npos);
    // A repaired record must pass a second time with nothing left to repair.
    run = Ktr({"devmode", "validate", kPrinter, repaired.string()});
    EXPECT_EQ(run.out, "usable, nothing repaired\n");
    const std::string fixed = ReadFileText(repaired);
    ASSERT_EQ(fixed.size(), 1384u);
    EXPECT_EQ(fixed[86], 1);
    // 1200 is 0x04B0, stored as B0 04: 176 + 4 * 256. The casts are needed because char may be
    // signed, and B0 would then turn negative and spoil the sum.
    EXPECT_EQ(static_cast<unsigned char>(fixed[90]) | static_cast<unsigned char>(fixed[91]) << 8, 1200);

    // Another driver's record is not usable and nothing is written.
    bytes[230] = 'X';
    WriteText(spoiled, bytes);
    // No command may create this file. The refusals further down name it as their output too, so
    // its absence is checked after each of them.
    const auto none = store_.folder() / "none.dm";
    run = Ktr({"devmode", "validate", kPrinter, spoiled.string(), "-o", none.string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(OneLine(run.err));
    EXPECT_NE(run.err.find("is not usable on '" + std::string(kPrinter) + "'"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(none));
    // Has to be undone, or the renamed record below would be refused for this byte and not for its
    // device name. Copies 0 and quality -3 stay in, since validation repairs those.
    bytes[230] = 0;

    // What validation accepts must print: a device name the model does not
    // answer to, or a record cut short, is not usable; nor is an empty file.
    struct Spoiled {
        const char* what;
        std::string bytes;
        // The text expected right after the file's path in the message on stderr; stdout must stay
        // empty.
        const char* out;
    };
    std::string renamed = bytes;
    // The device name opens the record with two bytes a character, so offset 2 is its second
    // character.
    renamed[2] = 'X';
    const Spoiled spoilt[] = {
        {"device name", renamed, " is not usable on '"},
        {"cut to 300 bytes", bytes.substr(0, 300), " is not usable: it holds 300 of the record's 1384 bytes\n"},
        {"empty", "", " is not usable: it holds 0 of the record's 1384 bytes\n"},
    };
    for (const auto& s : spoilt) {
        WriteText(spoiled, s.bytes);
        run = Ktr({"devmode", "validate", kPrinter, spoiled.string(), "-o", none.string()});
        EXPECT_EQ(run.code, 1) << s.what;
        EXPECT_EQ(run.out, "") << s.what;
        EXPECT_TRUE(OneLine(run.err)) << run.err;
        EXPECT_NE(run.err.find(spoiled.string() + s.out), std::string::npos) << s.what << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(none)) << s.what;
    }
    WriteText(spoiled, "");
    // "devmode show" describes what it is given and does not judge it, so the empty file that
    // validation refuses is shown here with exit code 0.
    run = Ktr({"devmode", "show", spoiled.string()});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("not this driver's record"), std::string::npos) << run.out;

    EXPECT_EQ(Ktr({"devmode", "default", kPrinter}).code, 2) << "-o is needed";
    EXPECT_EQ(Ktr({"devmode", "show", (store_.folder() / "missing").string()}).code, 1);
}

// Every file as it was: the bytes of each file in the folder, by name.
std::map<std::string, std::string> FilesOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const auto name = entry.path().lexically_relative(folder).string();
        // The name is relative to the folder, so these two are skipped only at its top level;
        // files of the same name deeper down are compared.
        if (name == "ktr.stdout" || name == "ktr.stderr") continue;
        // Folders get an entry as well, so a command that creates an empty folder is noticed.
        files[name] = entry.is_regular_file() ? ReadFileText(entry.path()) : "(folder)";
    }
    return files;
}

TEST_F(KtrTool, ReadCommandsNeverCreateOrChangeAStore) {
    const auto folder = store_.folder() / "cases";
    std::filesystem::create_directory(folder);
    // (Another program's database: the store's own tests.)
    const auto empty = folder / "empty.db";
    WriteText(empty, "");
    WriteText(folder / "label.png", "\x89PNG\r\n\x1A\n not a store");
    struct Case {
        std::filesystem::path store;
        std::string message;
    };
    // A store missing along with its folder, an empty file, a file of another kind, and a folder
    // in place of a file. For the first, comparing the files afterwards also proves that the
    // folder "missing" was not made.
    const Case cases[] = {
        {folder / "missing" / "store.db", "there is no store at " + (folder / "missing" / "store.db").string() +
                                              " (adding a printer creates it: ktr printer add NAME)"},
        {empty, "empty file, not a store of this package"},
        {folder / "label.png", "not a store of this package"},
        {folder, "is a folder"},
    };
    const std::vector<std::vector<std::string>> reads = {
        {"printer", "list"},   {"printer", "show", "P"},  {"printer", "default"},
        {"data", "list", "P"}, {"data", "get", "P", "N"}, {"jobs"},
        {"jobs", "P"},         {"caps", "P", "1"},        {"print", "x.png"},
    };
    const auto before = FilesOf(folder);
    for (const auto& c : cases) {
        for (auto args : reads) {
            // Puts the option in front of the command, which moves the command word from args[0]
            // to args[2]; the lines below rely on that. args is a copy, so the table stays as it
            // is for the next store.
            args.insert(args.begin(), {"--store", c.store.string()});
            SCOPED_TRACE(c.store.string() + " " + args[2]);
            const auto run = Ktr(args);
            EXPECT_NE(run.code, 0);
            EXPECT_TRUE(OneLine(run.err)) << run.err;
            // For these two the test asks only for a failure told in one line and leaves the
            // wording open.
            if (args[2] != "caps" && args[2] != "print") {
                EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            }
            EXPECT_EQ(FilesOf(folder), before);
        }
        // Adding a printer refuses a file that is not a store as well.
        if (c.store.parent_path() == folder && c.store != folder) {
            // Reached for empty.db and label.png only. The missing store has another parent folder
            // and would rightly be created by this command, and the folder itself is left out by
            // name.
            const auto run = Ktr({"--store", c.store.string(), "printer", "add", "P"});
            EXPECT_EQ(run.code, 1);
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_EQ(FilesOf(folder), before);
        }
    }
    // A real store: reading it leaves its bytes alone.
    Ok({"printer", "add", kPrinter, "-q"});
    Ok({"data", "set", kPrinter, "N", "--type", "dword", "1", "-q"});
    // Taken after the last change; each read command below must leave the database file equal to
    // it, byte for byte.
    const auto store = ReadFileText(store_.database());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"printer", "list"},
                                                                                      {"printer", "show", kPrinter},
                                                                                      {"data", "list", kPrinter},
                                                                                      {"data", "get", kPrinter, "N"},
                                                                                      {"jobs"},
                                                                                      {"printer", "default"}}) {
        const auto run = Ktr(args);
        EXPECT_EQ(run.code, 0) << args[0] << ": " << run.err;
        EXPECT_EQ(ReadFileText(store_.database()), store) << args[0];
    }
}

TEST_F(KtrTool, ChangesAreReportedInOneLineUnlessQuiet) {
    auto run = Ktr({"printer", "add", kPrinter, "--port", (store_.folder() / "label.prn").string()});
    // The first printer added to a store becomes its default, so here a second line says so.
    EXPECT_EQ(run.out, "added printer '" + std::string(kPrinter) + "' with port " +
                           (store_.folder() / "label.prn").string() + "\n'" + kPrinter + "' is the default printer\n");
    run = Ktr({"data", "set", kPrinter, "APUI_DWSLEEPTIMER", "--type", "dword", "30"});
    EXPECT_EQ(run.out, "set APUI_DWSLEEPTIMER of '" + std::string(kPrinter) + "' to DWORD 30 (0x0000001E) (4 bytes)\n");
    run = Ktr({"data", "delete", kPrinter, "APUI_DWSLEEPTIMER"});
    EXPECT_EQ(run.out, "deleted APUI_DWSLEEPTIMER of '" + std::string(kPrinter) + "'\n");
    run = Ktr({"printer", "default", kPrinter});
    EXPECT_EQ(run.out, "the default printer is now '" + std::string(kPrinter) + "'\n");
    const auto record = (store_.folder() / "d.dm").string();
    run = Ktr({"devmode", "default", kPrinter, "-o", record});
    EXPECT_EQ(run.out,
              "wrote the default device mode of '" + std::string(kPrinter) + "' (1384 bytes) to " + record + "\n");
    // The order matters: the printer Quiet must be added before its value is set and deleted, and
    // its removal comes last.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"printer", "add", "Quiet", "-q"},
                                               {"data", "set", "Quiet", "N", "--type", "sz", "x", "-q"},
                                               {"data", "delete", "Quiet", "N", "--quiet"},
                                               {"printer", "default", "--clear", "-q"},
                                               {"devmode", "default", "Quiet", "-o", record, "-q"},
                                               {"printer", "remove", "Quiet", "-q"}}) {
        run = Ktr(args);
        EXPECT_EQ(run.code, 0) << args[0] << " " << args[1] << ": " << run.err;
        EXPECT_EQ(run.out, "") << args[0] << " " << args[1];
    }
    // A relative port is kept absolute; a port in a missing folder is refused.
    const auto cwd = std::filesystem::current_path();
    // A relative port is resolved against the working directory, which the program inherits from
    // the test. It is put back straight after the run, before any check, so the rest of the test
    // does not depend on it.
    std::filesystem::current_path(store_.folder());
    run = Ktr({"printer", "add", "Relative", "--port", "./sub/../rel.prn"});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(run.code, 0) << run.err;
    // "./sub/../rel.prn" ends up as rel.prn in the store's folder. The folder "sub" is never made,
    // so the path must be tidied without it.
    EXPECT_NE(Ktr({"printer", "show", "Relative"}).out.find("Ports:         " + (store_.folder() / "rel.prn").string()),
              std::string::npos);
    run = Ktr({"printer", "add", "Nowhere", "--port", (store_.folder() / "no" / "x.prn").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("the folder " + (store_.folder() / "no").string() + " does not exist"), std::string::npos)
        << run.err;
    // The refused printer must not have been left behind half added.
    EXPECT_EQ(Ktr({"printer", "show", "Nowhere"}).code, 1);
}

TEST_F(KtrTool, BadNamesAndOversizedValuesAreRefused) {
    Ok({"printer", "add", kPrinter, "-q"});
    // A valid name, the letter U+00FF as two UTF-8 bytes. Taking the lone byte FF of the cases
    // below for that letter would hit this value, and the snapshot would show it.
    Ok({"data", "set", kPrinter, "v\xC3\xBF", "--type", "dword", "1", "-q"});
    const auto before = Snapshot();
    // 1048577 bytes, one more than the limit of 1048576 named in the message.
    WriteText(store_.folder() / "big.bin", std::string(1024 * 1024 + 1, 'x'));
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string mentions;
    };
    // Besides stray bytes, the names hold C0 80, an overlong form of the zero character, and ED A0
    // 80, a surrogate; UTF-8 forbids both. /dev/zero has no end, so reading has to stop at the
    // limit and cannot wait for the end of the file.
    const Case cases[] = {
        // Two different invalid names would both become "v\uFFFD".
        {{"data", "set", kPrinter, "v\xFF", "--type", "dword", "2"}, 2, "not valid UTF-8"},
        {{"data", "set", kPrinter, "v\xFE", "--type", "dword", "3"}, 2, "not valid UTF-8"},
        {{"data", "set", kPrinter, "v\xC0\x80", "--type", "dword", "3"}, 2, "not valid UTF-8"},
        {{"data", "get", kPrinter, "v\xFF"}, 2, "not valid UTF-8"},
        {{"data", "delete", kPrinter, "v\xFF"}, 2, "not valid UTF-8"},
        {{"printer", "add", "P\xFF"}, 2, "not valid UTF-8"},
        {{"printer", "remove", "P\xED\xA0\x80"}, 2, "not valid UTF-8"},
        {{"data", "set", kPrinter, "N", "--from", "/dev/zero"}, 1, "larger than a value may be (1048576 bytes)"},
        {{"data", "set", kPrinter, "N", "--from", (store_.folder() / "big.bin").string()}, 1, "1048576 bytes"},
        {{"data", "set", kPrinter, "N", "--from", store_.folder().string()}, 1, "is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
        const auto run = Ktr(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_TRUE(OneLine(run.err)) << run.err;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
        EXPECT_EQ(Snapshot(), before);
    }
}

} // namespace
} // namespace ktr::test

namespace ktr::test {
namespace {

TEST_F(KtrTool, JobRunsOneChannelAndListsThemAll) {
    const auto port = store_.folder() / "label.prn";
    Ok({"printer", "add", kPrinter, "--port", port.string()});
    auto run = Ktr({"job", kPrinter, "10"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The job start, then the utility command with code 2.
    const std::string sent = ReadFileText(port);
    // Must stop the test if too little was sent, because substr throws when it starts beyond the
    // end of the string.
    ASSERT_GE(sent.size(), 16u);
    EXPECT_EQ(sent.substr(0, 2), "\x1bK");
    // Written as two literals because c is a hexadecimal digit: in one piece, \x1bc would be read
    // as a single escape. K and m are not, so the other commands need no split.
    EXPECT_EQ(sent.substr(8, 2),
              "\x1b"
              "c");
    // The code is a 32-bit number with the highest byte first, unlike the dwords of the store. The
    // length must be given because the text begins with zeros.
    EXPECT_EQ(sent.substr(12, 4), std::string("\0\0\0\2", 4));

    run = Ktr({"job", kPrinter, "20", "--param", "7"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(ReadFileText(port).find("\x1bm"), std::string::npos);

    // 25 is not a channel: running it fails with code 1, and the list checked below must not show
    // it.
    run = Ktr({"job", kPrinter, "25"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(OneLine(run.err)) << run.err;
    // A parameter of 256 is refused as a usage error, code 2, while the unknown printer on the
    // next line is a failure, code 1.
    EXPECT_EQ(Ktr({"job", kPrinter, "20", "--param", "256"}).code, 2);
    EXPECT_EQ(Ktr({"job", "Nobody", "10"}).code, 1);

    run = Ktr({"job", "--list"});
    ASSERT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("42       setting"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("48       utility print"), std::string::npos);
    // The newline ties the number to the start of a line, so a 25 elsewhere in the list does no
    // harm.
    EXPECT_EQ(run.out.find("\n25 "), std::string::npos);
}

} // namespace
} // namespace ktr::test

namespace ktr::test {
namespace {

// A 16 x 16 picture: a black square on white, as binary PPM.
std::string SamplePpm() {
    // The header gives width, height and the largest sample value; after it come 3 bytes a pixel,
    // 16 * 16 * 3 = 768 in all.
    std::string ppm = "P6\n16 16\n255\n";
    for (int y = 0; y < 16; ++y) {
        // Columns and rows 4 to 11 are black, a square of 8 x 8. The black pixel needs a string
        // built by count, because a literal of zeros would end at the first one.
        for (int x = 0; x < 16; ++x)
            ppm += (x > 3 && x < 12 && y > 3 && y < 12) ? std::string(3, '\0') : "\xff\xff\xff";
    }
    return ppm;
}

TEST_F(KtrTool, FormRegisterInfoPreviewAndPrintOver) {
    const auto image = store_.folder() / "box.ppm";
    WriteText(image, SamplePpm());
    const auto form = store_.folder() / "box.ofe";
    // The same picture twice gives a form of two pages, stored under the numbers 0000 and 0001.
    auto run = Ktr({"form", "register", image.string(), image.string(), "--name", "Box", "-o", form.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("registered 2 pages as form \"Box\""), std::string::npos) << run.out;

    run = Ktr({"form", "info", form.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("form: Box\nstored pages: 0000 0001\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Stored page: 0000\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" mm\n"), std::string::npos) << run.out;

    const auto png = store_.folder() / "form.png";
    run = Ktr({"form", "preview", form.string(), "-o", png.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(png));

    const auto out = store_.folder() / "over.prn";
    run = Ktr({"print", image.string(), "--form", form.string(), "--knock-out", "-o", out.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    // The printed stream is binary, so the test has "dump" put it into words and looks for the
    // stored page there.
    run = Ktr({"dump", out.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("stored page 0001"), std::string::npos) << "the form's second page is sent first";

    // A form file cut short is refused with the offset where reading
    // stopped, and a job over it sends nothing.
    std::filesystem::resize_file(form, std::filesystem::file_size(form) - 5);
    run = Ktr({"form", "info", form.string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("offset "), std::string::npos) << run.err;
    EXPECT_TRUE(OneLine(run.err)) << run.err;
    // The output of the earlier job must go first, or the check below would find that file and
    // blame this run for it.
    std::filesystem::remove(out);
    run = Ktr({"print", image.string(), "--form", form.string(), "-o", out.string()});
    EXPECT_EQ(run.code, 1);
    // Either outcome counts as sending nothing: no output file at all, or one opened and left
    // empty.
    EXPECT_TRUE(!std::filesystem::exists(out) || std::filesystem::file_size(out) == 0);

    // Here "form register" has no --name, and the print below has --mask but no --form; both are
    // usage errors with code 2.
    EXPECT_EQ(Ktr({"form", "register", image.string(), "-o", form.string()}).code, 2);
    EXPECT_EQ(Ktr({"print", image.string(), "--mask", "-o", out.string()}).code, 2);
}

} // namespace
} // namespace ktr::test
