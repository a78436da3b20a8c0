// Stands in for the status monitor in a test driver folder: appends the one
// argument it was started with to the file KTR_TEST_MONITOR_LOG, one line
// per start, so a test can see how often and how it was started.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* log = std::getenv("KTR_TEST_MONITOR_LOG");
    if (log == nullptr) return 2;
    std::string line = argc == 2 ? argv[1] : "arguments: " + std::to_string(argc - 1);
    line += '\n';
    std::FILE* f = std::fopen(log, "a");
    if (f == nullptr) return 3;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
    return 0;
}
