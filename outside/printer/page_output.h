// Where the simulated printer's paper goes: every page of a job becomes a
// PNG picture in the output folder, laid as `ktr preview` lays it, with a
// strip above and below it that is red where the printer cut; and every
// job one line in the log (standard error and jobs.log in the folder).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "gd/stream/page_planes.h"

namespace ktr::printer {

// Rows of the cut strips above and below every page picture.
inline constexpr std::uint32_t kCutStripRows = 8;

// What a job did, for its log line.
struct JobLog {
    std::uint32_t pages = 0;
    std::array<std::uint64_t, 6> dots = {}; // per ink slot: C M Y K c m
    std::vector<std::string> cuts;          // "before 1", "after 2", ...
    std::string kind = "print";
};

class JobOutput {
public:
    // An empty folder keeps no pictures (the log still goes to stderr).
    // `quiet` keeps the log off standard error.
    explicit JobOutput(std::filesystem::path folder, bool quiet = false);

    // job-JJJJ-page-PPP.png; the page picture with its cut strips.
    bool WritePage(std::uint32_t job, std::uint32_t page, const stream::PageBitmaps& bitmaps, bool cutBefore,
                   bool cutAfter, std::string& error);
    // A utility print (nozzle check, patterns, information) as one page.
    bool WriteUtilityPage(std::uint32_t job, std::uint8_t mode, std::string& error);
    void LogJob(std::uint32_t job, const JobLog& log, const std::string& ending);
    void LogLine(const std::string& line);

    static std::string PageFileName(std::uint32_t job, std::uint32_t page);

private:
    std::filesystem::path folder_;
    bool quiet_;
    std::mutex mutex_;
};

} // namespace ktr::printer
