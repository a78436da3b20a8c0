// A whole text of the device-information library, by number, through its
// exported DifmGetRealDataStr (a size query, then the text).
#pragma once

#include <cstdint>
#include <string>

#include "outside/di/zrt45di.h"

namespace ktr::difm {

// Text `id` of the model behind `model`; empty when the number or the handle
// is unknown.
inline std::u16string ReadText(std::uint64_t model, std::uint32_t id) {
    std::uint32_t bytes = 0;
    if (!DifmGetRealDataStr(model, id, nullptr, &bytes)) return {};
    std::u16string text(bytes / 2 + 1, u'\0');
    auto size = static_cast<std::uint32_t>(text.size() * 2);
    if (!DifmGetRealDataStr(model, id, text.data(), &size)) return {};
    text.resize(size / 2);
    return text;
}

} // namespace ktr::difm
