// The process list on this machine: each process of /proc whose program can
// be read (another user's cannot, unless this one is root), kept when it
// runs against this process's store. A program's store is found from its
// environment by the rule every program of the package follows, so that a
// test's fresh store does not see the status monitor of a person's own
// store, or of another test's.
#include "platform/posix/machine_programs.h"

#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/posix/store_database.h"
#include "platform/text.h"

namespace ktr::port::posix {

namespace {

// The NUL-separated strings of a /proc file; nullopt when it cannot be read.
std::optional<std::vector<std::string>> ReadStrings(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\0', start);
        out.push_back(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::string Value(const std::vector<std::string>& environment, std::string_view name) {
    for (const std::string& entry : environment) {
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
            return entry.substr(name.size() + 1);
    }
    return {};
}

std::filesystem::path Normal(const std::filesystem::path& path) {
    std::error_code error;
    const auto normal = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : normal;
}

// Whether the process of `folder` (/proc/PID) uses the store `ours`; a
// process whose environment cannot be read counts as using it.
bool UsesStore(const std::filesystem::path& folder, const std::filesystem::path& ours) {
    const auto environment = ReadStrings(folder / "environ");
    struct stat info {};
    if (!environment || ::stat(folder.c_str(), &info) != 0) return true;
    const auto theirs = StorePathFor({Value(*environment, "KTR_STORE"), Value(*environment, "XDG_DATA_HOME"),
                                      Value(*environment, "HOME"), info.st_uid});
    return theirs.empty() || Normal(theirs) == ours;
}

} // namespace

std::optional<std::vector<RunningProgram>> MachinePrograms() {
    const std::filesystem::path storePath = StorePath();
    const std::filesystem::path ours = storePath.empty() ? storePath : Normal(storePath);
    std::vector<RunningProgram> programs;
    std::error_code ec;
    bool any = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string id = entry.path().filename().string();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
        any = true;
        std::error_code unreadable;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", unreadable);
        if (unreadable) continue;
        if (!ours.empty() && !UsesStore(entry.path(), ours)) continue;
        RunningProgram program;
        program.processId = static_cast<std::uint32_t>(std::strtoul(id.c_str(), nullptr, 10));
        program.name = FromUtf8(exe.filename().string());
        if (auto line = ReadStrings(entry.path() / "cmdline"); line && !line->empty()) {
            program.arguments.assign(line->begin() + 1, line->end());
        }
        programs.push_back(std::move(program));
    }
    if (ec && !any) return std::nullopt;
    return programs;
}

} // namespace ktr::port::posix
