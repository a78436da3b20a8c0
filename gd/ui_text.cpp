#include "gd/ui_text.h"

#include <vector>

#include "outside/di/di_text.h"

// On Windows the import comes from ZRT45UI's import library (the two
// libraries link with each other). Elsewhere the symbol is weak: it binds to
// the user-interface library when the process has loaded it, and a process
// with the command library alone (the rendering stand-in, its tests) reads
// the same text from the device-information library directly.
#if defined(_WIN32)
extern "C" int LoadOneString2(std::uint64_t model, std::uint32_t id, char16_t* buffer, std::uint32_t bytes);
#else
extern "C" __attribute__((weak, visibility("default"))) int LoadOneString2(std::uint64_t model, std::uint32_t id,
                                                                           char16_t* buffer, std::uint32_t bytes);
#endif

namespace ktr::gd {

namespace {
// Room for the longest message with its terminator.
constexpr std::size_t kTextChars = 2048;
} // namespace

std::u16string LoadUiText(std::uint64_t model, std::uint32_t id) {
#if !defined(_WIN32)
    if (LoadOneString2 == nullptr) return difm::ReadText(model, id);
#endif
    std::vector<char16_t> buffer(kTextChars, u'\0');
    if (!LoadOneString2(model, id, buffer.data(), static_cast<std::uint32_t>(buffer.size() * sizeof(char16_t)))) {
        return {};
    }
    return std::u16string(buffer.data());
}

} // namespace ktr::gd
