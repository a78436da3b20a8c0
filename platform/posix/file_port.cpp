// The file port: a document becomes one file. It is written beside its
// target under a temporary name and renamed over the target when the
// document ends, so a reader sees the previous output or the whole new one,
// and a document that never ends leaves the previous output in place.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/last_error.h"
#include "platform/posix/ports.h"

namespace ktr::port::posix {

namespace {

constexpr std::string_view kFilePrefix = "FILE:";
// Output of a bare "FILE:" port goes to this folder beside the store.
constexpr const char* kDefaultOutputFolder = "output";
constexpr const char* kDefaultOutputExtension = ".prn";
constexpr std::size_t kBufferSize = 64 * 1024;

bool HasFilePrefix(std::string_view port) {
    if (port.size() < kFilePrefix.size()) return false;
    for (std::size_t i = 0; i < kFilePrefix.size(); ++i) {
        char c = port[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != kFilePrefix[i]) return false;
    }
    return true;
}

// A printer name as a file name: anything but letters, digits, '-', '_'
// and '.' becomes '_', and no leading dot.
std::string SafeFileName(std::string_view printerName) {
    std::string out;
    for (char c : printerName) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        out += keep ? c : '_';
    }
    if (out.empty() || out.front() == '.') out.insert(out.begin(), '_');
    return out;
}

std::string ErrnoText() { return std::strerror(errno); }

class FilePortWriter final : public PortWriter {
public:
    FilePortWriter(std::filesystem::path target, std::filesystem::path temp, int fd)
        : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {
        buffer_.reserve(kBufferSize);
    }
    ~FilePortWriter() override { Abandon(); }

    bool Write(std::span<const std::uint8_t> bytes) override {
        if (fd_ < 0) return Fail("output file " + target_.string() + " is closed");
        if (buffer_.size() + bytes.size() > kBufferSize && !Flush()) return false;
        if (bytes.size() >= kBufferSize) return WriteAll(bytes);
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return true;
    }

    bool Finish() override {
        if (fd_ < 0) return Fail("output file " + target_.string() + " is closed");
        if (!Flush()) return false;
        // On disk before the rename, so the new name never shows a file
        // that is not all there.
        if (::fsync(fd_) != 0) return Fail("cannot write " + temp_.string() + ": " + ErrnoText());
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            const auto text = ErrnoText();
            ::unlink(temp_.c_str());
            return Fail("cannot write " + temp_.string() + ": " + text);
        }
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            const auto text = ErrnoText();
            ::unlink(temp_.c_str());
            return Fail("cannot replace " + target_.string() + ": " + text);
        }
        return true;
    }

    void Abandon() override {
        if (fd_ < 0) return;
        ::close(fd_);
        fd_ = -1;
        ::unlink(temp_.c_str());
    }

private:
    bool Flush() {
        if (buffer_.empty()) return true;
        const bool ok = WriteAll(buffer_);
        buffer_.clear();
        return ok;
    }

    bool WriteAll(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const auto n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return Fail("cannot write " + temp_.string() + ": " + ErrnoText());
            }
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
        return true;
    }

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_;
    std::vector<std::uint8_t> buffer_;
};

} // namespace

bool IsFilePort(std::string_view port) { return HasFilePrefix(port) || port.find('/') != std::string_view::npos; }

std::unique_ptr<PortWriter> OpenFilePort(const PortTarget& target) {
    std::filesystem::path file;
    if (HasFilePrefix(target.port) && target.port.size() == kFilePrefix.size()) {
        const auto folder = target.storeFolder / kDefaultOutputFolder;
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            Fail("cannot create the output folder " + folder.string() + ": " + ErrnoText());
            return nullptr;
        }
        file = folder / (SafeFileName(target.printerName) + kDefaultOutputExtension);
    } else {
        file = HasFilePrefix(target.port) ? target.port.substr(kFilePrefix.size()) : target.port;
    }
    if (!file.has_filename()) {
        Fail("port " + Quoted(target.port) + " names a folder, not a file");
        return nullptr;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        Fail("output file " + file.string() + " is a folder");
        return nullptr;
    }
    // A name no other writer uses: this process's id and a counter.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto temp = file;
        temp.replace_filename("." + file.filename().string() + ".ktr-" + std::to_string(::getpid()) + "-" +
                              std::to_string(counter++) + ".tmp");
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return std::make_unique<FilePortWriter>(file, std::move(temp), fd);
        if (errno != EEXIST) {
            Fail("cannot create output file beside " + file.string() + ": " + ErrnoText());
            return nullptr;
        }
    }
    Fail("cannot find a free temporary name beside " + file.string());
    return nullptr;
}

} // namespace ktr::port::posix
