/*
 * Reads a list in two calls, first for the count and then for the entries, and cuts each
 * fixed-size entry into a string.
 */
#include "ui/colour/colour_lists.h"

#include "outside/di/zrt45di.h"

namespace ktr {

std::vector<std::u16string> ReadColourList(std::uint64_t model, ColourListFunction list) {
    const std::int32_t count = list(model, nullptr);
    if (count <= 0) return {};
    constexpr std::size_t kChars = difm::kColourListEntryBytes / sizeof(char16_t);
    std::vector<char16_t> buffer(static_cast<std::size_t>(count) * kChars, u'\0');
    // A different count on the second call means the buffer cannot be relied on, so nothing is
    // returned.
    if (list(model, buffer.data()) != count) return {};
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        const char16_t* entry = buffer.data() + i * kChars;
        // An entry that fills its whole slot needs no terminator.
        std::size_t length = 0;
        while (length < kChars && entry[length] != u'\0') ++length;
        names.emplace_back(entry, length);
    }
    return names;
}

} // namespace ktr
