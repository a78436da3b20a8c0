/*
 * Condenses the stored-form fields into one flag word. CheckStoredForm adds mode, on/off state and
 * option, each in its own bits, then tests the path with the helper that suits the mode. An
 * unknown or unusable part leaves the valid bit clear and adds a low code. On, mode 2, option 1
 * and a usable path give 0x11210000; a bad path turns that into 0x01210004.
 */
#include "ui/paper/stored_form_check.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/text.h"

namespace ktr {

namespace {

constexpr char16_t kFormFileExtension[] = u".ofe";

// Paths may come from either kind of machine: both separators count.
std::u16string_view::size_type LastSeparator(std::u16string_view path) { return path.find_last_of(u"\\/"); }

// The comparison is exact, so "a.OFE" is refused, and only the last dot counts, so "a.ofe.bak"
// fails too.
bool HasFormExtension(std::u16string_view fileName) {
    const auto dot = fileName.rfind(u'.');
    return dot != std::u16string_view::npos && fileName.substr(dot) == kFormFileExtension;
}

// Registration writes the file: its folder must exist and the name must
// be a form file's name.
bool CanRegisterAt(std::u16string_view path) {
    const auto cut = LastSeparator(path);
    if (cut == std::u16string_view::npos) return false;
    const auto fileName = path.substr(cut + 1);
    if (fileName.empty() || !HasFormExtension(fileName)) return false;
    std::error_code ec;
    // A separator at position 0 is itself the folder: "/a.ofe" gives "/", where an empty string
    // would name no directory.
    const auto folder = cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
    return std::filesystem::is_directory(std::filesystem::path(std::u16string(folder)), ec);
}

// Printing reads the file: it must exist and be a form file.
bool CanPrintFrom(std::u16string_view path) {
    const auto cut = LastSeparator(path);
    const auto fileName = cut == std::u16string_view::npos ? path : path.substr(cut + 1);
    if (!HasFormExtension(fileName)) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(std::u16string(path)), ec);
}

} // namespace

std::uint32_t CheckStoredForm(const DevMode& dm) {
    const std::uint32_t mode = dm.formMode & kFormKindMask;
    std::uint32_t word = 0;
    if (mode == kFormRegister || mode == kFormPrint || mode == kFormPrintOver) {
        word = kFormCheckValid + mode * kFormCheckModeUnit;
    } else {
        word = kFormCheckUnknownMode;
    }
    word += (dm.formMode & kFormOn) != 0 ? kFormCheckOn : kFormCheckOff;
    if (dm.formOption == 1 || dm.formOption == 2) {
        word += dm.formOption * kFormCheckOptionUnit;
    } else {
        word &= ~kFormCheckValid;
        word += kFormCheckUnknownOption;
    }
    const std::u16string_view path = FieldText(dm.formPath);
    bool pathOk = true;
    // Mode times unit sets this bit for 1 and 3 but not for 2, so the odd modes need an existing
    // folder, not an existing file. An unknown mode adds no mode bits and its path is not
    // examined.
    if ((word & kFormCheckModeUnit) != 0) {
        pathOk = CanRegisterAt(path);
    } else if (mode == kFormPrint) {
        pathOk = CanPrintFrom(path);
    }
    if (!pathOk) {
        word &= ~kFormCheckValid;
        word += kFormCheckBadPath;
    }
    return word;
}

} // namespace ktr
