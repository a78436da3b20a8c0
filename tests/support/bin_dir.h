// Where the build puts the package's programs and libraries, for tests
// that run or load them. The build records the folder when it compiles the
// test support; KTR_BIN_DIR, when set, names another one (a copy of the
// package, say). Tests find the programs from any working folder.
#pragma once

#include <filesystem>
#include <string>

namespace ktr::test {

std::filesystem::path BinDir();
// The same folder as text, for the ports that take one.
std::string BinDirText();

} // namespace ktr::test
