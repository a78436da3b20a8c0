// What the printer application's tests share: a fresh store with simulated
// printers on loopback ports, `ktr server` on a free loopback port, and the
// clients a person would use (ipptool, CUPS), run as programs.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image_codec.h"
#include "tests/support/run_ktr.h"
#include "tests/support/temp_store.h"

namespace ktr::test {

// A program's run: its exit code (-1 when it did not exit, or was stopped
// at its time limit) and output.
struct ProgramRun {
    int code = -1;
    std::string out, err;
};
ProgramRun RunProgram(const std::vector<std::string>& args, const std::filesystem::path& folder,
                      std::chrono::seconds limit, const std::vector<std::string>& environment = {});

// A program left running, its output in NAME.stdout and NAME.stderr.
struct RunningProgram {
    int pid = -1;
    std::filesystem::path outFile, errFile;
};
RunningProgram StartProgram(const std::vector<std::string>& args, const std::filesystem::path& folder,
                            const std::string& name);
// SIGTERM, then waits for it (SIGKILL after `limit`).
void StopProgram(RunningProgram& program, std::chrono::seconds limit = std::chrono::seconds(10));

// A free TCP port on 127.0.0.1 (bound and released).
int FreeLoopbackPort();
// Waits until something accepts connections on 127.0.0.1:port.
bool WaitForPort(int port, std::chrono::milliseconds limit);

// A simulated printer run by `ktr printer simulate`.
struct Simulator {
    RunningKtr process;
    std::string address; // 127.0.0.1:PORT
    std::filesystem::path output;
    // Pages printed so far (its page pictures).
    std::vector<std::filesystem::path> Pages() const;
    std::string Log() const;
    bool WaitForPages(std::size_t count, std::chrono::seconds limit) const;
};

// Files for print jobs.
void WriteJpeg(const std::filesystem::path& path, const port::Image& image, bool gray);
// A PDF of `pages` pages of `width` x `height` points, each with a black box
// and a red one.
void WritePdf(const std::filesystem::path& path, double width, double height, int pages);
// One page of PWG raster ("srgb_8" or "sgray_8") of PWG media `media`.
void WritePwgRaster(const std::filesystem::path& path, const std::string& media, int dpi, const std::string& type);

class ServerTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Adds a printer on a simulator to the store; the simulator is started
    // unless `switchedOn` is false (then on a free port, by StartSimulator).
    Simulator& AddSimulatedPrinter(const std::string& name, bool switchedOn = true);
    void StartSimulator(Simulator& simulator);
    // `ktr printer fault ADDRESS KIND` on the simulator.
    void Fault(const Simulator& simulator, const std::string& kind);
    // Starts `ktr server` on a free port; false when it did not come up.
    bool StartServer(const std::vector<std::string>& extra = {});
    void StopServer();
    std::string PrinterUri(const std::string& name) const;
    // ipptool with its own test files (found in its data folder).
    ProgramRun Ipptool(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(60));
    // Prints `file` as `format` and waits until the job has the IPP job
    // state `state` (9 completed, 8 aborted).
    ProgramRun PrintAndWait(const std::string& printer, const std::string& file, const std::string& format,
                            int state = 9);
    // A private cupsd on a free loopback port, its configuration and spool
    // in the test's folder; false when it did not come up.
    bool StartCupsd();
    // The environment that points CUPS's commands at it.
    std::string CupsServer() const { return "CUPS_SERVER=127.0.0.1:" + std::to_string(cupsPort_); }
    // One attribute of the printer's, as ipptool prints it ("" when absent).
    std::string PrinterAttribute(const std::string& printer, const std::string& name);

    const std::filesystem::path& folder() const { return store_.folder(); }

    TempStore store_;
    std::vector<std::unique_ptr<Simulator>> simulators_;
    RunningKtr server_;
    int port_ = 0;
    RunningProgram cupsd_;
    int cupsPort_ = 0;
};

} // namespace ktr::test
