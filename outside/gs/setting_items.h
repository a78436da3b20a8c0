// GetSettingStatus's items: which data block of the printer each is read
// from, and how its value is taken out of the block's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "outside/printer/printer_replies.h"

namespace ktr::gs {

struct SettingItemSource {
    printer::DataBlock block;
    std::size_t atLeast; // bytes the block's data must hold
    std::size_t bytes;   // bytes the value takes in the caller's buffer
};

// Nullopt for an item the library does not know.
std::optional<SettingItemSource> SourceOfSettingItem(std::int32_t item);

// Puts the item's value, taken from its block's data (at least `atLeast`
// bytes), into `buffer` (`bytes` bytes).
void DecodeSettingItem(std::int32_t item, std::span<const std::uint8_t> data, void* buffer);

} // namespace ktr::gs
