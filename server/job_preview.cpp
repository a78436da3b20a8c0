/*
 * Copies the bytes a job sends to its printer into a file, and turns that file into PNG pictures
 * of the pages on request. KeepSentStream makes an entry in the kept list and hangs a Sink on the
 * printer handle; when the Sink is destroyed, the entry becomes complete. The first PreviewOf
 * after that draws the pages, stores the result in the entry and deletes the stream, and
 * PreviewPicture then reads the pictures back. SetSentStreamFolder has to come first, as nothing
 * is kept without a folder.
 */
#include "server/job_preview.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "gd/stream/label_preview.h"
#include "gd/stream/page_planes.h"
#include "platform/image_codec.h"
#include "platform/posix/document_copy.h"

namespace ktr::server {

namespace {

struct Kept {
    std::filesystem::path stream;
    std::uint64_t bytes = 0;
    bool complete = false;
    bool tooLarge = false;
    // Means the preview is settled, not that pictures exist: it is also set for a stream marked
    // too large, where none are made.
    bool drawn = false;
    JobPreview preview;
    std::uint64_t generation = 0; // which copy of the job is writing
};

std::mutex keptMutex;
std::string keptFolder;
std::map<int, Kept> kept;
std::deque<int> keptOrder; // oldest first

std::filesystem::path StreamFile(int jobId) {
    return std::filesystem::path(keptFolder) / ("job-" + std::to_string(jobId) + ".ktr");
}
std::filesystem::path PictureFile(int jobId, std::uint32_t page) {
    return std::filesystem::path(keptFolder) / ("job-" + std::to_string(jobId) + "-" + std::to_string(page) + ".png");
}

// Called with keptMutex held, before an entry is erased or reset, because k.preview.drawn is the
// record of how many pictures there are. Missing files are passed over through ec.
void RemoveFiles(int jobId, const Kept& k) {
    std::error_code ec;
    std::filesystem::remove(k.stream, ec);
    for (std::uint32_t page = 1; page <= k.preview.drawn; ++page) std::filesystem::remove(PictureFile(jobId, page), ec);
}

// The copy of one job's bytes: written as they pass, closed when the
// handle lets go of it.
class Sink {
public:
    Sink(int jobId, std::uint64_t generation, std::FILE* file) : jobId_(jobId), generation_(generation), file_(file) {}
    ~Sink() {
        // Closing flushes what stdio still buffers, so it comes before the entry is marked
        // complete: from then on PreviewOf may read the file.
        const bool written = std::fclose(file_) == 0 && !failed_;
        std::lock_guard lock(keptMutex);
        const auto it = kept.find(jobId_);
        // A job started again has a new generation in its entry, and a late Sink of the earlier
        // run must not mark the new stream complete.
        if (it == kept.end() || it->second.generation != generation_) return;
        it->second.complete = true;
        it->second.bytes = bytes_;
        it->second.tooLarge = tooLarge_;
        if (!written) it->second.tooLarge = true;
    }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    void Write(std::span<const std::uint8_t> data) {
        if (tooLarge_ || failed_) return;
        // A block that would cross the limit is refused whole, and so is everything after it; a
        // stream of exactly the limit still fits.
        if (bytes_ + data.size() > kMaxKeptStreamBytes) {
            tooLarge_ = true;
            return;
        }
        failed_ = std::fwrite(data.data(), 1, data.size(), file_) != data.size();
        bytes_ += data.size();
    }

private:
    int jobId_;
    std::uint64_t generation_;
    std::FILE* file_;
    std::uint64_t bytes_ = 0;
    bool tooLarge_ = false;
    bool failed_ = false;
};

// One picture per cell is as wide as the page in dots; the page shows it
// shrunk by a whole factor, each pixel the mean of its cells.
port::Image Shrunk(const port::Image& image) {
    // Rounded up, so the result is never wider than kPreviewWidth: 960 dots give (960 + 799) / 800
    // = 2 and a picture 480 wide, while 800 give 1 and stay as they are.
    const std::uint32_t factor = (image.width + kPreviewWidth - 1) / kPreviewWidth;
    if (factor <= 1 || image.channels != 3) return image;
    port::Image out;
    // Columns and rows that do not fill a whole cell are dropped: a width of 2401 has factor 4 and
    // gives 600, leaving out the last column.
    out.width = image.width / factor;
    out.height = image.height / factor;
    out.channels = 3;
    out.pixels.resize(std::size_t{out.width} * out.height * 3);
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                std::uint32_t sum = 0;
                for (std::uint32_t dy = 0; dy < factor; ++dy) {
                    const std::uint8_t* row = image.pixels.data() + (std::size_t{y * factor + dy} * image.width) * 3;
                    for (std::uint32_t dx = 0; dx < factor; ++dx) sum += row[(x * factor + dx) * 3 + c];
                }
                out.pixels[(std::size_t{y} * out.width + x) * 3 + c] =
                    static_cast<std::uint8_t>(sum / (factor * factor));
            }
        }
    }
    return out;
}

JobPreview Draw(int jobId, const std::filesystem::path& file) {
    JobPreview preview;
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    preview.bytes = bytes.size();
    // A file that cannot be opened also reads as empty and ends here.
    if (bytes.empty()) {
        preview.problem = "the job sent no printer commands";
        return preview;
    }
    stream::Error fault;
    std::string error;
    const bool ok = stream::ReadPages(
        bytes,
        [&](stream::PageBitmaps& page) {
            preview.pages = page.number;
            // Pages past the limit are counted but not drawn, and reading goes on: a stream of 12
            // pages ends with pages 12 and drawn 10.
            if (page.number > kMaxPreviewPages) return true;
            port::Image image;
            if (!stream::RenderLabelPreview(page, image, error) ||
                !port::EncodePng(PictureFile(jobId, page.number).string(), Shrunk(image), error)) {
                return false;
            }
            preview.drawn = page.number;
            return true;
        },
        fault);
    // A drawing or encoding error is told ahead of a stream fault. The failed page is the one
    // after the last drawn: with 3 pictures made, it is page 4.
    if (!error.empty()) {
        preview.problem = "page " + std::to_string(preview.drawn + 1) + " cannot be drawn";
    } else if (!ok) {
        preview.problem = "the stream is cut short or malformed after page " + std::to_string(preview.pages) + " (" +
                          fault.Text() + ")";
    }
    return preview;
}

} // namespace

void SetSentStreamFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    // The path is set only after the folder's set-up, since a non-empty keptFolder is what turns
    // keeping on.
    std::lock_guard lock(keptMutex);
    keptFolder = folder;
}

void KeepSentStream(pappl_job_t* job, port::PrinterHandle handle) {
    const int jobId = papplJobGetID(job);
    std::unique_lock lock(keptMutex);
    if (keptFolder.empty()) return;
    // Counted under keptMutex and from 1, so the 0 of a fresh Kept matches no Sink.
    static std::uint64_t generations = 0;
    const std::uint64_t generation = ++generations;
    auto it = kept.find(jobId);
    if (it == kept.end()) {
        // The oldest kept stream makes room.
        while (keptOrder.size() >= kKeptStreams) {
            const int oldest = keptOrder.front();
            keptOrder.pop_front();
            const auto old = kept.find(oldest);
            // An id can be in the order without an entry, because a failed open below erases only
            // the entry.
            if (old == kept.end()) continue;
            RemoveFiles(oldest, old->second);
            kept.erase(old);
        }
        it = kept.emplace(jobId, Kept{}).first;
        keptOrder.push_back(jobId);
    } else {
        // A job started again keeps its place in keptOrder. Its old files go first, as the fresh
        // Kept no longer knows how many pictures there were.
        RemoveFiles(jobId, it->second);
        it->second = Kept{};
    }
    it->second.stream = StreamFile(jobId);
    it->second.generation = generation;
    std::FILE* file = std::fopen(it->second.stream.c_str(), "wb");
    if (file == nullptr) {
        kept.erase(it);
        return;
    }
    // Sink's destructor takes keptMutex, which is not recursive, so the lock must be free in case
    // setting the new copy function lets go of an earlier Sink.
    lock.unlock();
    // Shared, because the function that holds it may be copied while a Sink may not; the file is
    // closed once, when the last copy goes.
    auto sink = std::make_shared<Sink>(jobId, generation, file);
    port::posix::SetDocumentCopy(handle, [sink](std::span<const std::uint8_t> bytes) { sink->Write(bytes); });
}

JobPreview PreviewOf(int jobId) {
    // Drawing takes a while: one drawing at a time, outside the list's lock.
    static std::mutex drawing;
    // Taken before keptMutex and held throughout: a second caller for the same job waits here,
    // then finds the entry drawn and does not draw again.
    std::lock_guard draw(drawing);
    std::filesystem::path file;
    {
        std::lock_guard lock(keptMutex);
        const auto it = kept.find(jobId);
        if (it == kept.end()) return {};
        Kept& k = it->second;
        if (k.drawn || !k.complete) {
            JobPreview preview = k.preview;
            preview.kept = true;
            preview.complete = k.complete;
            return preview;
        }
        if (k.tooLarge) {
            k.drawn = true;
            k.preview.problem = "the stream is larger than the " + std::to_string(kMaxKeptStreamBytes >> 20) +
                                " MiB kept for a preview";
            JobPreview preview = k.preview;
            preview.kept = preview.complete = true;
            return preview;
        }
        file = k.stream;
    }
    JobPreview preview = Draw(jobId, file);
    // The list was unlocked during the drawing and newer jobs may have pushed this entry out, so
    // it is looked up afresh.
    std::lock_guard lock(keptMutex);
    const auto it = kept.find(jobId);
    if (it == kept.end() || it->second.stream != file) return {};
    it->second.drawn = true;
    it->second.preview = preview;
    // The pictures are what the page shows; the stream itself goes.
    std::error_code ec;
    // The entry still names this path; RemoveFiles later finds nothing there and goes on to the
    // pictures.
    std::filesystem::remove(file, ec);
    preview.kept = preview.complete = true;
    return preview;
}

std::vector<std::uint8_t> PreviewPicture(int jobId, std::uint32_t page) {
    std::filesystem::path file;
    {
        std::lock_guard lock(keptMutex);
        const auto it = kept.find(jobId);
        // Pages count from 1, and the stored drawn count bounds them, so a page beyond the drawing
        // limit gives an empty result.
        if (it == kept.end() || !it->second.drawn || page == 0 || page > it->second.preview.drawn) return {};
        file = PictureFile(jobId, page);
    }
    // Read without the lock; if the picture has been removed in between, the result is empty.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace ktr::server
