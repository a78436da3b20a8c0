// The printer's side of one connection: takes the bytes as they arrive,
// cuts them into commands, and carries the commands out: print jobs become
// pages, setting and utility jobs change the device, status and data
// requests are answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "outside/printer/device_model.h"
#include "outside/printer/page_output.h"

namespace ktr::printer {

// The largest command the printer accepts (a raster record of a full-width
// 1200 dpi band is far smaller).
inline constexpr std::size_t kMaxCommandBytes = std::size_t{64} << 20;

// The length of the command at the start of `bytes`: 0 when more bytes are
// needed, nullopt when the bytes cannot start a command.
std::optional<std::size_t> CommandLength(std::span<const std::uint8_t> bytes);

class CommandExecutor {
public:
    CommandExecutor(DeviceModel& device, JobOutput& output);

    // Takes the next bytes of the connection; replies are appended to
    // `replies`. False when the connection must be closed (the stream is
    // not the printer's language); `error` says why.
    bool Feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& replies, std::string& error);

    // A page waits for the printer to be able to print it (a stop fault or
    // maintenance); the connection is not read meanwhile, so the sender's
    // writes block as against a full buffer.
    bool Holding() const { return held_; }
    // Prints the held page once the printer can, and goes on with the bytes
    // that came after it. True while the connection stays open.
    bool Resume(std::vector<std::uint8_t>& replies, std::string& error);

    // The connection closed: a job still open is logged as cut short.
    void Closed();

    // Exposed for the fuzzer: one whole command.
    bool Execute(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& replies, std::string& error);

private:
    void OpenJob();
    void CloseJob(const char* how);
    bool PrintPage(std::string& error);
    bool RunCommands(std::span<const std::uint8_t> rest, std::vector<std::uint8_t>& replies, std::string& error);

    DeviceModel& device_;
    JobOutput& output_;
    std::vector<std::uint8_t> pending_; // the start of a command cut by the end of a read

    bool jobOpen_ = false;
    std::uint32_t jobId_ = 0;
    std::vector<std::uint8_t> printSetup_; // the job's "b" record
    std::vector<std::uint8_t> page_;       // the open page's records
    bool pageOpen_ = false;
    bool held_ = false;           // page_ is complete and waits to be printed
    std::string heldReason_;      // why, as last logged
    std::uint32_t discarded_ = 0; // pages of a cancelled job thrown away
    std::optional<std::uint8_t> utilityMode_;
    JobLog log_;
};

} // namespace ktr::printer
