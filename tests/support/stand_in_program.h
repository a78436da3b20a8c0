// A process that stands in for one of the package's programs in the
// process list: a copy of the shell under the program's file name, started
// with the given arguments and environment changes, waiting until the
// test ends it.
#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ktr::test {

class StandInProgram {
public:
    // `environment` entries are NAME=VALUE, put over this process's own.
    StandInProgram(const std::filesystem::path& folder, const std::string& fileName,
                   const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
    ~StandInProgram(); // stops it and waits for it
    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;

    // -1 when it could not be started (or was not seen running under its
    // name within a few seconds).
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

} // namespace ktr::test
