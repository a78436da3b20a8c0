/*
 * Creates a temporary folder under a random name, points KTR_STORE at a database path inside it,
 * and on destruction restores the variable before deleting the folder.
 */
#include "tests/support/temp_store.h"

#include <cstdlib>
#include <random>
#include <stdexcept>

namespace ktr::test {

TempStore::TempStore() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("ktr-test-" + std::to_string(rd()));
        // False when the name is already taken, in which case another number is tried.
        if (std::filesystem::create_directory(candidate)) {
            folder_ = candidate;
            break;
        }
    }
    if (folder_.empty()) throw std::runtime_error("cannot create a temporary store folder");
    if (const char* old = std::getenv("KTR_STORE")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    setenv("KTR_STORE", database().c_str(), 1);
}

TempStore::~TempStore() {
    if (hadPrevious_) {
        setenv("KTR_STORE", previous_.c_str(), 1);
    } else {
        unsetenv("KTR_STORE");
    }
    // With an error code remove_all reports a failed deletion instead of throwing, which in a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

} // namespace ktr::test
