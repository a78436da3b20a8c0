// Each job's pages as they will look on the label, drawn from the command
// stream the job actually sent: the spooler hands the server a copy of the
// bytes on their way to the port, kept per job beside the spool files
// (bounded), and the pages are drawn from it with the stream reader and the
// label preview that `ktr preview` uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <pappl/pappl.h>

#include "platform/spooler.h"

namespace ktr::server {

// The jobs whose streams are kept (the newest), a stream's largest size,
// and the pages drawn of one job.
inline constexpr std::size_t kKeptStreams = 16;
inline constexpr std::uint64_t kMaxKeptStreamBytes = std::uint64_t{64} << 20;
inline constexpr std::uint32_t kMaxPreviewPages = 10;
// Pictures wider than this are shrunk by a whole factor for the page.
inline constexpr std::uint32_t kPreviewWidth = 800;

// The folder the streams and pictures are kept in (made private); before
// the first job.
void SetSentStreamFolder(const std::string& folder);
// Keeps what the documents of `handle` send from now on as job `job`'s
// stream (a job started again starts its stream again).
void KeepSentStream(pappl_job_t* job, port::PrinterHandle handle);

struct JobPreview {
    bool kept = false;     // a stream was kept for the job
    bool complete = false; // its sending has ended
    std::uint32_t pages = 0;
    std::uint32_t drawn = 0; // pictures made (at most kMaxPreviewPages)
    std::string problem;     // why the stream cannot be drawn whole
    std::uint64_t bytes = 0;
};
// Draws the pages of a job whose stream is complete (once; later calls
// give the same).
JobPreview PreviewOf(int jobId);
// The PNG of a drawn page (from 1); empty when there is none.
std::vector<std::uint8_t> PreviewPicture(int jobId, std::uint32_t page);

} // namespace ktr::server
