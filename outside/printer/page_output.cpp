/*
 * Turns page bitmaps into PNG files and job summaries into log lines. WritePage frames a rendered
 * preview between two white strips and marks the cuts in them, while WriteUtilityPage draws its
 * pattern from the mode alone. Both fill an RGB image in memory, then encode it under the name
 * PageFileName gives; with an empty folder they report success and write nothing. LogJob only
 * builds text and hands it to LogLine, which holds the mutex so that lines from several
 * connections do not mix.
 */
#include "outside/printer/page_output.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "gd/stream/page_preview.h"
#include "platform/image_codec.h"

namespace ktr::printer {

namespace {

constexpr std::uint8_t kCutRed[3] = {255, 0, 0};
constexpr std::string_view kLogFile = "jobs.log";
// Utility prints: a picture of this size with bars of the four inks.
constexpr std::uint32_t kUtilityWidth = 1024;
constexpr std::uint32_t kUtilityHeight = 256;

// Dashes are runs of 16 pixels: x 0-15 is painted, 16-31 keeps what was there. The image must have
// three channels and `row` must lie below its height; neither is checked here.
void FillRow(port::Image& image, std::uint32_t row, const std::uint8_t (&colour)[3], bool dashed) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
        if (dashed && (x / 16) % 2 == 1) continue;
        std::uint8_t* p = image.pixels.data() + (std::size_t{row} * image.width + x) * 3;
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
    }
}

} // namespace

JobOutput::JobOutput(std::filesystem::path folder, bool quiet) : folder_(std::move(folder)), quiet_(quiet) {}

std::string JobOutput::PageFileName(std::uint32_t job, std::uint32_t page) {
    char name[48];
    // The widths are minimums: job 7, page 2 gives job-0007-page-002.png, and two ten-digit
    // numbers still fit the buffer.
    std::snprintf(name, sizeof name, "job-%04u-page-%03u.png", job, page);
    return name;
}

bool JobOutput::WritePage(std::uint32_t job, std::uint32_t page, const stream::PageBitmaps& bitmaps, bool cutBefore,
                          bool cutAfter, std::string& error) {
    if (folder_.empty()) return true;
    port::Image preview;
    if (!stream::RenderPreview(bitmaps, preview, error)) return false;
    port::Image picture;
    picture.width = preview.width;
    picture.height = preview.height + 2 * kCutStripRows;
    picture.channels = 3;
    picture.pixels.assign(std::size_t{picture.width} * picture.height * 3, 255);
    // A preview of 1000 rows gives a picture of 1016, with the preview starting at row 8. One copy
    // is enough because both images have the same width; it relies on the preview having three
    // bytes per pixel too.
    std::copy(preview.pixels.begin(), preview.pixels.end(),
              picture.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{kCutStripRows} * picture.width * 3));
    if (cutBefore) FillRow(picture, kCutStripRows / 2, kCutRed, true);
    // Mirrors the upper line: with 1016 rows it is row 1011, four rows from the bottom edge, as
    // row 4 is from the top.
    if (cutAfter) FillRow(picture, picture.height - kCutStripRows / 2 - 1, kCutRed, true);
    return port::EncodePng((folder_ / PageFileName(job, page)).string(), picture, error);
}

bool JobOutput::WriteUtilityPage(std::uint32_t job, std::uint8_t mode, std::string& error) {
    if (folder_.empty()) return true;
    static constexpr std::uint8_t kInks[4][3] = {{0, 200, 255}, {255, 0, 128}, {255, 255, 0}, {0, 0, 0}};
    port::Image picture;
    picture.width = kUtilityWidth;
    picture.height = kUtilityHeight;
    picture.channels = 3;
    picture.pixels.assign(std::size_t{picture.width} * picture.height * 3, 255);
    // One band per ink; the mode sets the pattern's pitch, so each kind of
    // utility print looks different.
    const std::uint32_t pitch = 2u + mode % 8u;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        // Rows 0-63 take the first ink and 64-127 the second; row 255 gives 3, so the index stays
        // inside the table.
        const auto& ink = kInks[y * 4 / picture.height];
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            // Leaves every other square white, as on a chessboard. Mode 3 gives squares of 5
            // pixels; modes 0 and 8 share the pitch 2.
            if ((x / pitch + y / pitch) % 2 != 0) continue;
            std::uint8_t* p = picture.pixels.data() + (std::size_t{y} * picture.width + x) * 3;
            std::copy(ink, ink + 3, p);
        }
    }
    return port::EncodePng((folder_ / PageFileName(job, 1)).string(), picture, error);
}

void JobOutput::LogJob(std::uint32_t job, const JobLog& log, const std::string& ending) {
    std::string line = "job " + std::to_string(job) + " (" + log.kind + "): " + std::to_string(log.pages) +
                       (log.pages == 1 ? " page" : " pages") + ", dots";
    static constexpr const char* kNames[6] = {"C", "M", "Y", "K", "c", "m"};
    for (std::size_t s = 0; s < log.dots.size(); ++s) {
        // The first four slots are listed even at zero, the last two only when they were used.
        if (s < 4 || log.dots[s] != 0) line += std::string(" ") + kNames[s] + " " + std::to_string(log.dots[s]);
    }
    line += ", cuts";
    if (log.cuts.empty()) line += " none";
    for (std::size_t i = 0; i < log.cuts.size(); ++i) line += (i ? ", " : " ") + log.cuts[i];
    line += "; " + ending;
    LogLine(line);
}

void JobOutput::LogLine(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (!quiet_) std::cerr << "ktr printer simulate: " << line << std::endl;
    if (folder_.empty()) return;
    std::ofstream out(folder_ / kLogFile, std::ios::app);
    out << line << "\n";
}

} // namespace ktr::printer
