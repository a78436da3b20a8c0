// The installer's settings file (setting.ini) as it may be found beside
// the program: any bytes parse, a file whose names pass the check gives
// folders inside the ones they belong in, and nothing throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "installer/settings_file.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ktr::installer;
    const Settings s = ParseSettings({reinterpret_cast<const char*>(data), size});
    for (const std::string* value : {&s.companyName, &s.printer, &s.install, &s.exe, &s.ini, &s.msgReboot}) {
        if (value->size() > kMaxValueChars) std::abort();
    }
    (void)MessageText(s.msgFinishInstall);
    if (!CheckNames(s).empty()) return 0;
    Folders f;
    f.programFiles = "/pf";
    f.windowsDriveRoot = "/c";
    f.programs = "/programs";
    f.desktop = "/desktop";
    const Layout l = MakeLayout(s, f);
    const auto inside = [](const std::filesystem::path& path, const std::filesystem::path& folder) {
        const std::string p = path.lexically_normal().string(), base = folder.string();
        return p.compare(0, base.size(), base) == 0;
    };
    if (!inside(l.installFolder, s.installPoint.empty() ? f.windowsDriveRoot : f.programFiles) ||
        !inside(l.startMenuFolder, f.programs) || !inside(l.desktopFolder, f.desktop)) {
        std::abort();
    }
    return 0;
}
