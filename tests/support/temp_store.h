// A fresh embedded store for one test: a temporary folder holding the
// database, selected for this process through KTR_STORE and removed after.
#pragma once

#include <filesystem>
#include <string>

namespace ktr::test {

class TempStore {
public:
    TempStore();
    ~TempStore();
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path database() const { return folder_ / "store.db"; }

private:
    std::filesystem::path folder_;
    std::string previous_;
    bool hadPrevious_ = false;
};

} // namespace ktr::test
