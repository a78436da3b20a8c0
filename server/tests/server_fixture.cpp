/*
 * Runs programs as child processes, makes small print files, and drives a whole printing setup for
 * a test: simulated printers, the server under test and a private cupsd, all on loopback. A test
 * adds its printers, which enters them in the store, then starts the server, and prints through
 * ipptool to addresses built from the port the server was given. The parts meet only through files
 * in the test's folder and through ports, so readiness is found by polling logs, folders and
 * sockets against a deadline. Teardown stops whatever was started, and shows the server's log when
 * the test has failed.
 */
#include "server/tests/server_fixture.h"

#include <arpa/inet.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "outside/render/sample_label.h"
#include "tests/support/hand_pdf.h"

namespace ktr::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Forks, sends the child's output to two files in the folder, and polls for its end. With files
// instead of pipes, a child that writes a lot cannot block on a parent that is not reading. If the
// fork fails, the wait loop is skipped and the code stays -1.
ProgramRun RunProgram(const std::vector<std::string>& args, const fs::path& folder, std::chrono::seconds limit,
                      const std::vector<std::string>& environment) {
    static int serial = 0;
    const std::string stem = "run-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    const auto outFile = folder / (stem + ".stdout"), errFile = folder / (stem + ".stderr");
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        // Exit code 126 means the child's files or folder could not be set up; 127, further down,
        // that the program could not be run. _exit leaves without flushing stdio buffers or
        // running exit handlers copied from the test process.
        if (out < 0 || err < 0 || in < 0 || chdir(folder.c_str()) != 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        // putenv keeps the pointer instead of copying the string. That holds here because the
        // strings live until execvp replaces the process, and it changes the child's environment
        // only.
        for (const auto& e : environment) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ProgramRun run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    bool exited = false;
    while (child > 0) {
        // WNOHANG makes this return 0 while the child still runs, so the deadline is looked at
        // about every 20 ms.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            exited = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // SIGKILL cannot be ignored, so this wait ends and leaves no zombie. `exited` stays
            // false, which keeps the code at -1 for a run stopped at its limit.
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    if (exited && WIFEXITED(status)) run.code = WEXITSTATUS(status);
    run.out = ReadFileText(outFile);
    run.err = ReadFileText(errFile);
    return run;
}

// Returns right after the fork, before the program is known to run: a failed exec shows only as an
// early exit with code 127. The file names are fixed by `name`, so a second start under the same
// name in the same folder overwrites the first one's output. The caller ends the process with
// StopProgram.
RunningProgram StartProgram(const std::vector<std::string>& args, const fs::path& folder, const std::string& name) {
    RunningProgram program;
    program.outFile = folder / (name + ".stdout");
    program.errFile = folder / (name + ".stderr");
    program.pid = fork();
    if (program.pid == 0) {
        const int out = open(program.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(program.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || chdir(folder.c_str()) != 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return program;
}

void StopProgram(RunningProgram& program, std::chrono::seconds limit) {
    // kill() takes 0 and negative numbers as process groups or as every process it may signal, so
    // a program that was never started must not get that far.
    if (program.pid <= 0) return;
    kill(program.pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // 0 means still running. The child's pid, once it is reaped, and -1 on an error both end the
    // loop.
    while (waitpid(program.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(program.pid, SIGKILL);
            waitpid(program.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    // Makes a second stop do nothing, where the old number might by then belong to another
    // process.
    program.pid = -1;
}

// The address is zeroed, so it asks for port 0 and the kernel picks a free one, which getsockname
// reads back. Returns 0 when either call fails.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

bool WaitForPort(int port, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Each try takes a new socket, because one whose connect failed cannot portably be used
        // again.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (up) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// An output folder that cannot be opened gives an empty list instead of an exception. Directory
// order is unspecified, so the paths are sorted, as text: "job-10.png" comes before "job-2.png".
std::vector<fs::path> Simulator::Pages() const {
    std::vector<fs::path> pages;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(output, ec)) {
        const auto name = entry.path().filename().string();
        if (name.rfind("job-", 0) == 0 && entry.path().extension() == ".png") pages.push_back(entry.path());
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

std::string Simulator::Log() const { return ReadFileText(output / "jobs.log"); }

// Under the sanitizers a page costs many times its release time, and more
// on a busy machine; the bounds the tests give are for a release build.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KTR_FIXTURE_SANITIZED 1
#endif
#endif
#ifdef KTR_FIXTURE_SANITIZED
constexpr int kSlowerBy = 4;
#else
constexpr int kSlowerBy = 1;
#endif

// `count` is a minimum: further pages pass too, so a test that wants an exact number must check
// Pages() itself afterwards. The limit is stretched by kSlowerBy: 10 seconds become 40 under the
// address sanitizer. The pages are counted before the clock is read, so even a limit of zero gets
// one look.
bool Simulator::WaitForPages(std::size_t count, std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit * kSlowerBy;
    while (Pages().size() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Returns void because ASSERT_ macros need it. A failed one leaves this function only, and the
// caller goes on. The image must have at least three channels, red, green and blue first; a fourth
// is passed over.
void WriteJpeg(const fs::path& path, const port::Image& image, bool gray) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after, or the
    // defaults would replace it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(std::size_t{image.width} * 3);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* source = image.pixels.data() + std::size_t{y} * image.width * image.channels;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = source + std::size_t{x} * image.channels;
            if (gray) {
                // The weights add up to 100, so white stays 255 and pure red becomes 255 * 30 /
                // 100 = 76.
                row[x] = static_cast<std::uint8_t>((p[0] * 30 + p[1] * 59 + p[2] * 11) / 100);
            } else {
                std::memcpy(&row[std::size_t{x} * 3], p, 3);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Needs all image_height rows written before it. It flushes the last bytes to the file, so
    // fclose must come later.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

void WritePdf(const fs::path& path, double width, double height, int pages) {
    std::vector<std::string> contents;
    char box[256];
    for (int page = 0; page < pages; ++page) {
        // PDF measures from the bottom left. On a page of 100 x 200 points the black box is 30 x
        // 60 at (10, 100) and the red one 40 x 60 at (50, 20). The red box moves up one point with
        // each page, so no two pages have the same content.
        std::snprintf(box, sizeof box, "0 0 0 rg %g %g %g %g re f 1 0 0 rg %g %g %g %g re f", width * 0.1, height * 0.5,
                      width * 0.3, height * 0.3, width * 0.5, height * 0.1 + page, width * 0.4, height * 0.3);
        contents.emplace_back(box);
    }
    std::ofstream(path, std::ios::binary) << MakePdf(contents, width, height);
}

// The header worked out from the media, resolution and type rules everything after it: line
// length, number of lines and bytes per pixel. Like WriteJpeg it uses ASSERT_, so a failure ends
// this function but not the calling test.
void WritePwgRaster(const fs::path& path, const std::string& media, int dpi, const std::string& type) {
    pwg_media_t* size = pwgMediaForPWG(media.c_str());
    ASSERT_NE(size, nullptr) << media;
    cups_page_header2_t header;
    ASSERT_TRUE(cupsRasterInitPWGHeader(&header, size, type.c_str(), dpi, dpi, "one-sided", nullptr));
    header.cupsInteger[0] = 1; // total page count
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
    ASSERT_NE(raster, nullptr);
    ASSERT_TRUE(cupsRasterWriteHeader2(raster, &header));
    // A white page with the sample label in its top-left corner, a quarter
    // of the page wide.
    const std::uint32_t labelWidth = std::max(64u, header.cupsWidth / 4), labelHeight = std::max(64u, labelWidth / 2);
    const port::Image label = render::DrawSampleLabel(labelWidth, labelHeight);
    // 8 bits per pixel give 1 channel for gray, 24 give 3 for RGB.
    const unsigned channels = header.cupsBitsPerPixel / 8;
    std::vector<std::uint8_t> line(header.cupsBytesPerLine);
    // The margins are a sixteenth of the page. At 2480 pixels wide the label is 620 x 310 and
    // starts at column 155.
    const std::uint32_t left = header.cupsWidth / 16, top = header.cupsHeight / 16;
    for (std::uint32_t y = 0; y < header.cupsHeight; ++y) {
        std::fill(line.begin(), line.end(), 0xFF);
        // The numbers are unsigned: above the label y - top would wrap round to a huge value, so y
        // >= top is tested first. The inner loop also stops at the page's right edge, as the
        // 64-pixel minimum may not fit a very narrow page.
        if (y >= top && y - top < label.height) {
            for (std::uint32_t x = 0; x < label.width && left + x < header.cupsWidth; ++x) {
                const std::uint8_t* p = &label.pixels[(std::size_t{y - top} * label.width + x) * label.channels];
                if (channels == 1) {
                    line[left + x] = static_cast<std::uint8_t>((p[0] * 30 + p[1] * 59 + p[2] * 11) / 100);
                } else {
                    std::memcpy(&line[std::size_t{left + x} * 3], p, 3);
                }
            }
        }
        // The reader expects cupsHeight lines, so blank ones are written too.
        cupsRasterWritePixels(raster, line.data(), header.cupsBytesPerLine);
    }
    cupsRasterClose(raster);
    // cupsRasterClose frees the stream but leaves the descriptor to whoever opened it.
    close(fd);
}

// Builds cupsd's folders, then their permissions, then both configuration files, and only then
// starts it. Each ofstream is a temporary that closes at the end of its statement, so the files
// are complete by the time cupsd reads them.
bool ServerTest::StartCupsd() {
    const fs::path root = folder() / "cups";
    for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp"}) fs::create_directories(root / sub);
    // cupsd runs its filters as "lp" when started by root: they must reach
    // their spool and temporary folders.
    fs::permissions(folder(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // Writable by everyone, with the sticky bit, as /tmp is: users can add files but not remove
    // each other's.
    fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
    // The empty name stands for the root folder itself.
    for (const char* sub : {"", "conf", "spool", "cache", "state", "log"}) {
        fs::permissions(root / sub, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    }
    cupsPort_ = FreeLoopbackPort();
    std::ofstream(root / "conf" / "cupsd.conf") << "Listen 127.0.0.1:" << cupsPort_ << R"(
LogLevel warn
Browsing No
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)";
    const std::string r = root.string();
    std::ofstream(root / "conf" / "cups-files.conf")
        << "ServerRoot " << r << "/conf\nRequestRoot " << r << "/spool\nCacheDir " << r << "/cache\nStateDir " << r
        << "/state\nTempDir " << r << "/tmp\nAccessLog " << r << "/log/access_log\nErrorLog " << r
        << "/log/error_log\nPageLog " << r << "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
        << "FileDevice No\nUser lp\nGroup lp\nSystemGroup root\n";
    // -f keeps cupsd in the foreground. Otherwise it would detach, and the pid kept for
    // StopProgram would be that of a parent already gone.
    cupsd_ = StartProgram({"/usr/sbin/cupsd", "-f", "-c", r + "/conf/cupsd.conf", "-s", r + "/conf/cups-files.conf"},
                          folder(), "cupsd");
    return WaitForPort(cupsPort_, 10s);
}

// Clients stop before the server, and the server before its printers, so none loses the side it
// talks to while still running. StopServer comes before HasFailure because a bad exit is itself a
// failure and should bring out the log.
void ServerTest::TearDown() {
    StopProgram(cupsd_);
    StopServer();
    if (HasFailure()) {
        // The server's own account of what happened, without the DNS-SD noise.
        std::istringstream log(ReadFileText(server_.errFile));
        std::string line, kept;
        while (std::getline(log, line)) {
            if (line.find("DNS-SD") == std::string::npos) kept += line + "\n";
        }
        // Keeps the last 6000 characters: of 7000, those from 1000 on.
        std::cerr << "--- server log (last lines) ---\n" << kept.substr(kept.size() > 6000 ? kept.size() - 6000 : 0);
    }
    for (auto& s : simulators_) {
        if (s->process.pid > 0) InterruptKtr(s->process);
    }
}

// The printer's address must be known before `printer add`. A running simulator reports its own;
// for one left off, a port is chosen now and StartSimulator listens there later. A failure is
// recorded with EXPECT_, as ASSERT_ cannot be used in a function that returns a value.
Simulator& ServerTest::AddSimulatedPrinter(const std::string& name, bool switchedOn) {
    auto simulator = std::make_unique<Simulator>();
    simulator->output = folder() / ("printer-" + name);
    fs::create_directories(simulator->output / "state");
    if (switchedOn) {
        StartSimulator(*simulator);
    } else {
        simulator->address = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    }
    const auto added = RunKtr(folder(), {"printer", "add", name, "--port", "socket://" + simulator->address});
    EXPECT_EQ(added.code, 0) << added.err;
    // The vector holds pointers, so the returned reference stays good when more printers are
    // added. Tests keep such addresses for their whole run.
    simulators_.push_back(std::move(simulator));
    return *simulators_.back();
}

// The first start asks for port 0 and learns the real one from the simulator's log. A later start
// uses the address already known, so the printer's entry in the store still leads to it.
void ServerTest::StartSimulator(Simulator& simulator) {
    const std::string listen = simulator.address.empty() ? "127.0.0.1:0" : simulator.address;
    const std::string name = "simulator-" + simulator.output.filename().string();
    simulator.process = StartKtr(folder(), name,
                                 {"printer", "simulate", "--listen", listen, "--output", simulator.output.string(),
                                  "--state", (simulator.output / "state").string()});
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::string address;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string log = ReadFileText(simulator.process.errFile);
        const auto at = log.find("listening on ");
        if (at != std::string::npos && log.find('\n', at) != std::string::npos) {
            address = log.substr(at + 13, log.find('\n', at) - at - 13);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(address.empty()) << ReadFileText(simulator.process.errFile);
    simulator.address = address;
}

void ServerTest::Fault(const Simulator& simulator, const std::string& kind) {
    const auto run = RunKtr(folder(), {"printer", "fault", simulator.address, kind});
    EXPECT_EQ(run.code, 0) << run.err;
}

// Each start takes a new port, so a PrinterUri from before a restart no longer leads to the
// server, and one built before the first start has port 0.
bool ServerTest::StartServer(const std::vector<std::string>& extra) {
    port_ = FreeLoopbackPort();
    std::vector<std::string> args = {"server", "--listen", "127.0.0.1:" + std::to_string(port_)};
    args.insert(args.end(), extra.begin(), extra.end());
    server_ = StartKtr(folder(), "server", args);
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < deadline) {
        // Both signs are needed: the log line comes from this very process, and the connection
        // shows that the port accepts clients.
        if (ReadFileText(server_.errFile).find("ktr server: serving") != std::string::npos && WaitForPort(port_, 100ms))
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Does nothing when no server was started, so TearDown can call it after every test.
void ServerTest::StopServer() {
    if (server_.pid <= 0) return;
    // A clean stop: under the sanitizers a leak or a fault at exit fails
    // the exit code.
    const auto run = InterruptKtr(server_);
    EXPECT_EQ(run.code, 0) << "the server did not stop cleanly:\n"
                           << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
}

std::string ServerTest::PrinterUri(const std::string& name) const {
    return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print/" + name;
}

// -T 30 is ipptool's own network timeout, while `limit` bounds the whole run and kills it. The
// program runs in the test's folder, so plain names such as "label.png" are found there.
ProgramRun ServerTest::Ipptool(const std::vector<std::string>& args, std::chrono::seconds limit) {
    std::vector<std::string> command = {"ipptool", "-T", "30"};
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram(command, folder(), limit);
}

// The test file is written once per folder and takes its values from the command line, so it
// serves any format and state. The first part sends the job, again while the server is busy; the
// second asks about the job-id just returned. States above 6 are final (7 canceled, 8 aborted, 9
// completed): it repeats until one is reached, then compares it with `state`. A job that completes
// when 8 was expected thus fails at once instead of waiting on. The default limit of Ipptool, 60
// seconds, covers it all.
ProgramRun ServerTest::PrintAndWait(const std::string& printer, const std::string& file, const std::string& format,
                                    int state) {
    const fs::path test = folder() / "print-and-wait.test";
    if (!fs::exists(test)) {
        std::ofstream(test) << R"({
    NAME "Print-Job"
    OPERATION Print-Job
    GROUP operation-attributes-tag
    ATTR charset attributes-charset utf-8
    ATTR naturalLanguage attributes-natural-language en
    ATTR uri printer-uri $uri
    ATTR name requesting-user-name $user
    ATTR mimeMediaType document-format $filetype
    FILE $filename
    STATUS successful-ok
    STATUS server-error-busy REPEAT-MATCH REPEAT-LIMIT 100
    EXPECT job-id OF-TYPE integer
}
{
    NAME "the job reaches its end"
    OPERATION Get-Job-Attributes
    GROUP operation-attributes-tag
    ATTR charset attributes-charset utf-8
    ATTR naturalLanguage attributes-natural-language en
    ATTR uri printer-uri $uri
    ATTR integer job-id $job-id
    STATUS successful-ok
    EXPECT job-state WITH-VALUE >6 REPEAT-NO-MATCH REPEAT-LIMIT 300
    EXPECT job-state WITH-VALUE $state
    DISPLAY job-state-message
}
)";
    }
    return Ipptool({"-tv", "-d", "filetype=" + format, "-d", "state=" + std::to_string(state), "-f", file,
                    PrinterUri(printer), test.string()});
}

std::string ServerTest::PrinterAttribute(const std::string& printer, const std::string& name) {
    const auto run = Ipptool({"-tv", PrinterUri(printer), "get-printer-attributes.test"});
    // The indent and the " (" hold the name at both ends, so "media" matches neither "media-ready"
    // nor the tail of a longer name. From "        printer-state (enum) = idle" the result is
    // "idle".
    const std::string key = "        " + name + " (";
    const auto at = run.out.find(key);
    if (at == std::string::npos) return {};
    const auto eq = run.out.find(" = ", at);
    const auto end = run.out.find('\n', eq);
    return run.out.substr(eq + 3, end - eq - 3);
}

} // namespace ktr::test
