// The texts the command library shows to people (the stored-form mismatch
// message) are the user-interface library's: it lends them through its
// LoadOneString2 export, which this library imports.
#pragma once

#include <cstdint>
#include <string>

namespace ktr::gd {

// UI text `id` of the model behind `model`; empty when there is none.
std::u16string LoadUiText(std::uint64_t model, std::uint32_t id);

} // namespace ktr::gd
