// The file port: a document becomes one file. It is written beside its
// target under a temporary name and renamed over the target when the
// document ends, so a reader sees the previous output or the whole new one,
// and a document that never ends leaves the previous output in place.
// A bare "FILE:" port keeps every job: output/PRINTER/job-ID.prn beside the
// store. A port that names a character device (a printer's device node,
// such as the kernel's /dev/usb/lp0) or a FIFO is opened and written in
// place: renaming over it would replace the device with a file.
#include <dirent.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/last_error.h"
#include "platform/posix/ports.h"
#include "platform/posix/process_identity.h"

namespace ktr::port::posix {

namespace {

constexpr std::string_view kFilePrefix = "FILE:";
// Output of a bare "FILE:" port goes to this folder beside the store, one
// folder per printer, one file per job.
constexpr const char* kDefaultOutputFolder = "output";
constexpr const char* kDefaultOutputPrefix = "job-";
constexpr const char* kDefaultOutputExtension = ".prn";
// A printer's folder is its name when that is a plain file name no longer
// than this many bytes (well within the usual 255-byte limit).
constexpr std::size_t kMaxVerbatimFolderBytes = 120;
// Otherwise the name's safe characters, cut to this many bytes, and a hash.
constexpr std::size_t kSafeFolderPrefixBytes = 40;
// Temporary output files: ".NAME.ktr-PID-N.tmp" beside the target.
constexpr std::string_view kTempMarker = ".ktr-";
constexpr std::string_view kTempExtension = ".tmp";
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

// A printer's output folder: the name itself when it is usable as one file
// name (no '/', no leading '.', not too long), else its letters, digits,
// '-' and '_' followed by a hash of the whole name, so two printers never
// share a folder and the name stays within the file-name limit.
std::string OutputFolderName(std::string_view printerName) {
    const bool verbatim = !printerName.empty() && printerName.size() <= kMaxVerbatimFolderBytes &&
                          printerName.front() != '.' && printerName.find('/') == std::string_view::npos;
    if (verbatim) return std::string(printerName);
    std::string out;
    for (char c : printerName) {
        if (out.size() >= kSafeFolderPrefixBytes) break;
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += keep ? c : '_';
    }
    // 64-bit FNV-1a
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (unsigned char c : printerName) hash = (hash ^ c) * 0x100000001B3ULL;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return out + "~" + hex;
}

// A write that failed on a file: a full disk is named as such.
bool FailFileWrite(const std::filesystem::path& shown, const std::filesystem::path& file, int error) {
    if (error == ENOSPC || error == EDQUOT) {
        const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
        return FailPort(PortFault::DiskFull,
                        "the disk holding " + folder.string() + " is full (" + shown.string() + " was not written)");
    }
    return Fail("cannot write " + file.string() + ": " + ErrnoText(error));
}

// A write that failed on a device or FIFO: full, or no printer behind it.
bool FailDeviceWrite(const std::filesystem::path& device, int error) {
    switch (error) {
    case ENOSPC: return FailPort(PortFault::DeviceFull, "the device " + device.string() + " is full");
    case ENXIO:
    case ENODEV:
    case EIO: return FailPort(PortFault::NotConnected, "the printer at " + device.string() + " is not connected");
    case EPIPE: return FailPort(PortFault::ConnectionClosed, "the reader of " + device.string() + " closed it");
    default: return FailPort(PortFault::Other, "cannot write to " + device.string() + ": " + ErrnoText(error));
    }
}

// A device or FIFO, written as the document comes. Writes that block (a
// printer that takes no data) ask the wait hook, as the socket port does.
class DevicePortWriter final : public PortWriter {
public:
    DevicePortWriter(std::filesystem::path device, int fd, PortWaitHook wait)
        : device_(std::move(device)), fd_(fd), wait_(std::move(wait)) {}
    ~DevicePortWriter() override { Abandon(); }

    bool Write(std::span<const std::uint8_t> bytes) override {
        using Clock = std::chrono::steady_clock;
        if (fd_ < 0) return Fail("the device " + device_.string() + " is closed");
        auto since = Clock::now();
        while (!bytes.empty()) {
            const auto n = ::write(fd_, bytes.data(), bytes.size());
            if (n > 0) {
                bytes = bytes.subspan(static_cast<std::size_t>(n));
                since = Clock::now();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                const int error = errno;
                Abandon();
                return FailDeviceWrite(device_, error);
            }
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(kDeviceWaitStep.count())) > 0) continue;
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
            std::string reason;
            PortFault fault = PortFault::None;
            if (wait_)
                fault = wait_({true, waited, kDeviceWriteBound}, reason);
            else if (waited >= kDeviceWriteBound)
                fault = PortFault::NoAnswer;
            if (fault != PortFault::None) {
                Abandon();
                return FailPort(fault,
                                reason.empty() ? "the printer at " + device_.string() + " took no data" : reason);
            }
        }
        return true;
    }

    bool Finish() override {
        if (fd_ < 0) return Fail("the device " + device_.string() + " is closed");
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) return FailDeviceWrite(device_, errno);
        return true;
    }

    std::string Destination() const override { return device_.string(); }

    // What reached a device cannot be taken back.
    void Abandon() override {
        if (fd_ < 0) return;
        ::close(fd_);
        fd_ = -1;
    }

private:
    static constexpr std::chrono::milliseconds kDeviceWaitStep{250};
    static constexpr std::chrono::milliseconds kDeviceWriteBound{30000};

    std::filesystem::path device_;
    int fd_;
    PortWaitHook wait_;
};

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
        if (::fsync(fd_) != 0) {
            const int error = errno;
            Abandon();
            return FailFileWrite(target_, temp_, error);
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlink(temp_.c_str());
            return FailFileWrite(target_, temp_, error);
        }
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            const auto text = ErrnoText();
            ::unlink(temp_.c_str());
            return Fail("cannot replace " + target_.string() + ": " + text);
        }
        return true;
    }

    std::string Destination() const override { return target_.string(); }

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
                return FailFileWrite(target_, temp_, errno);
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

bool NormalizeFilePort(std::string& port) {
    const bool prefixed = HasFilePrefix(port);
    if (prefixed && port.size() == kFilePrefix.size()) return true; // the default output
    const std::filesystem::path given(prefixed ? port.substr(kFilePrefix.size()) : port);
    std::error_code ec;
    const auto file = std::filesystem::absolute(given, ec).lexically_normal();
    if (ec) return Fail("port " + Quoted(port) + ": " + ec.message());
    if (!file.has_filename()) return Fail("port " + Quoted(port) + " names a folder, not a file");
    if (std::filesystem::is_directory(file, ec)) return Fail("port " + Quoted(port) + " names a folder, not a file");
    const auto folder = file.parent_path();
    if (!std::filesystem::is_directory(folder, ec)) {
        return Fail("port " + Quoted(port) + ": the folder " + folder.string() + " does not exist");
    }
    port = (prefixed ? std::string(port.substr(0, kFilePrefix.size())) : std::string()) + file.string();
    return true;
}

void RemoveStaleTemporaryFiles(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name.front() != '.' || name.size() <= kTempExtension.size() ||
            name.substr(name.size() - kTempExtension.size()) != kTempExtension) {
            continue;
        }
        const auto marker = name.rfind(kTempMarker);
        if (marker == std::string_view::npos) continue;
        const auto pidText = name.substr(marker + kTempMarker.size());
        long long pid = 0;
        const auto [end, ec] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
        if (ec != std::errc() || end == pidText.data() || *end != '-' || pid <= 0) continue;
        if (ProcessIdIsGone(static_cast<pid_t>(pid))) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

std::unique_ptr<PortWriter> OpenFilePort(const PortTarget& target) {
    std::filesystem::path file;
    if (HasFilePrefix(target.port) && target.port.size() == kFilePrefix.size()) {
        const auto outputs = target.storeFolder / kDefaultOutputFolder;
        const auto folder = outputs / OutputFolderName(target.printerName);
        for (const auto& f : {outputs, folder}) {
            if (::mkdir(f.c_str(), 0777) != 0 && errno != EEXIST) {
                Fail("cannot create the output folder " + f.string() + ": " + ErrnoText());
                return nullptr;
            }
        }
        file = folder / (kDefaultOutputPrefix + std::to_string(target.jobId) + kDefaultOutputExtension);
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
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
        // Not blocking on open: a FIFO without a reader, or a device without
        // its printer, fails at once instead of hanging.
        const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            const int error = errno;
            if (error == ENXIO || error == ENODEV || error == EIO) {
                FailPort(PortFault::NotConnected, "the printer at " + file.string() + " is not connected");
            } else {
                FailPort(PortFault::Other, "cannot open " + file.string() + ": " + ErrnoText(error));
            }
            return nullptr;
        }
        return std::make_unique<DevicePortWriter>(file, fd, target.wait);
    }
    RemoveStaleTemporaryFiles(file.has_parent_path() ? file.parent_path() : std::filesystem::path("."));
    // A name no other writer uses: this process's id and a counter.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto temp = file;
        temp.replace_filename("." + file.filename().string() + std::string(kTempMarker) + std::to_string(::getpid()) +
                              "-" + std::to_string(counter++) + std::string(kTempExtension));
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
