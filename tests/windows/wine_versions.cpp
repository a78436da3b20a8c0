// The versions step of the test host (Windows only): every library and
// program of the package carries a version resource, and each holds the
// package's one version, the one `ktr --version` gives.
#include "platform/win32/windows_api.h" // first: see there

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The resource's string `name` of the first translation, empty when the
// file has no version resource.
std::wstring VersionString(const std::wstring& path, const wchar_t* name) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};
    struct Translation {
        WORD language, codePage;
    }* translations = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                          &length) ||
        length < sizeof(Translation)) {
        return {};
    }
    wchar_t query[64] = {};
    std::swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language, translations[0].codePage,
                  name);
    wchar_t* value = nullptr;
    if (!::VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&value), &length) || !value) return {};
    return value;
}

} // namespace

int RunVersions(const std::string& folder, const std::string& version) {
    const std::wstring base(folder.begin(), folder.end());
    const std::wstring want(version.begin(), version.end());
    bool ok = true;
    for (const wchar_t* file :
         {L"ZRT45UI.dll", L"ZRT45GD.dll", L"ZRT45CC.dll", L"ZRT45DI.dll", L"ZRT45RD.dll", L"ZRT45CP.dll",
          L"ZRT45GS.dll", L"ZRT45PC.dll", L"ZRT45AN.dll", L"ZRT45RS.dll", L"ZRT45SM.exe", L"installer.exe"}) {
        const std::wstring path = base + L"\\" + file;
        const std::wstring fileVersion = VersionString(path, L"FileVersion");
        const std::wstring productVersion = VersionString(path, L"ProductVersion");
        const std::wstring original = VersionString(path, L"OriginalFilename");
        if (fileVersion != want || productVersion != want || ::lstrcmpiW(original.c_str(), file) != 0) {
            std::fprintf(stderr, "ktr_wine_host: %ls: version \"%ls\", product \"%ls\", file \"%ls\"; want %ls\n", file,
                         fileVersion.c_str(), productVersion.c_str(), original.c_str(), want.c_str());
            ok = false;
        }
    }
    if (ok) std::printf("versions: every library and program is version %s\n", version.c_str());
    return ok ? 0 : 1;
}
