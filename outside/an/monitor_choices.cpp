/*
 * Keeps each printer's choices and window position together in one text file. Loading reads the
 * whole file and hands out one part; saving reads it, replaces one part and writes it all back, so
 * the other part survives. A missing folder travels as an empty path from ChoicesFolder through
 * FileOf, which makes loads return nothing and saves return false.
 */
#include "outside/an/monitor_choices.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace ktr::an {

namespace {

// The first line has to match this exactly; a file with another one is read as if nothing were
// saved, and the next save replaces it.
constexpr char kFileHeader[] = "ktr-monitor 1";
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// The file of a printer: its name's FNV-1a hash, so that any name makes a
// plain file name.
std::filesystem::path FileOf(std::u16string_view printer) {
    std::uint64_t hash = kFnvOffset;
    for (char16_t c : printer) {
        // The low byte goes in before the high one whatever the machine's byte order, so a name
        // leads to the same file everywhere.
        for (int shift : {0, 8}) {
            hash ^= static_cast<std::uint8_t>(c >> shift);
            hash *= kFnvPrime;
        }
    }
    // Holds 16 hex digits, ".txt" and the ending zero, 21 characters in all.
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.txt", static_cast<unsigned long long>(hash));
    const std::filesystem::path folder = ChoicesFolder();
    return folder.empty() ? folder : folder / name;
}

struct Saved {
    std::optional<WakeUpChoices> choices;
    std::optional<WindowPoint> point;
};

Saved Read(std::u16string_view printer) {
    Saved saved;
    const std::filesystem::path file = FileOf(printer);
    if (file.empty()) return saved;
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line) || line != kFileHeader) return saved;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "choices") {
            WakeUpChoices c{};
            // Taken only when both numbers can be read, so a damaged line counts as not saved.
            // Lines with other keys are skipped.
            if (words >> c.displayMode >> c.autoStart) saved.choices = c;
        } else if (key == "window") {
            WindowPoint p{};
            if (words >> p.left >> p.top >> p.right >> p.bottom) saved.point = p;
        }
    }
    return saved;
}

bool Write(std::u16string_view printer, const Saved& saved) {
    const std::filesystem::path file = FileOf(printer);
    if (file.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // The new text goes to a file beside the old one and is then renamed over it, so a write that
    // fails halfway leaves the old file whole.
    const std::filesystem::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << kFileHeader << '\n';
        if (saved.choices) out << "choices " << saved.choices->displayMode << ' ' << saved.choices->autoStart << '\n';
        if (saved.point) {
            out << "window " << saved.point->left << ' ' << saved.point->top << ' ' << saved.point->right << ' '
                << saved.point->bottom << '\n';
        }
        // Catches a file that could not be opened as well as a failed write. The block ends before
        // the rename so that the file is closed by then, which Windows needs.
        if (!out.flush()) return false;
    }
    std::filesystem::rename(temporary, file, ec);
    return !ec;
}

} // namespace

std::filesystem::path ChoicesFolder() {
#if defined(_WIN32)
    if (const char* appData = std::getenv("APPDATA"); appData && *appData) {
        return std::filesystem::path(appData) / "ZRT45SM";
    }
#else
    // A relative path is passed over, as it would depend on the folder the program was started in.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return std::filesystem::path(config) / "ktr" / "monitor";
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return std::filesystem::path(home) / ".config" / "ktr" / "monitor";
    }
#endif
    return {};
}

std::optional<WakeUpChoices> LoadChoices(std::u16string_view printer) { return Read(printer).choices; }

bool SaveChoices(std::u16string_view printer, const WakeUpChoices& choices) {
    Saved saved = Read(printer);
    saved.choices = choices;
    return Write(printer, saved);
}

std::optional<WindowPoint> LoadWindowPoint(std::u16string_view printer) { return Read(printer).point; }

bool SaveWindowPoint(std::u16string_view printer, const WindowPoint& point) {
    // Read first, because Write puts down only what saved holds and the choices would be lost
    // otherwise.
    Saved saved = Read(printer);
    saved.point = point;
    return Write(printer, saved);
}

} // namespace ktr::an
