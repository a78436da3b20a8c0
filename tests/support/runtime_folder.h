// A private runtime folder for one test, so that its pipes and mailslots
// meet no other test's.
#pragma once

#include <filesystem>

namespace ktr::test {

// Makes the folder "runtime" below `folder`, open to this user only, and
// points XDG_RUNTIME_DIR at it; returns it. The caller unsets the variable
// when the test ends.
std::filesystem::path UsePrivateRuntimeFolder(const std::filesystem::path& folder);

} // namespace ktr::test
