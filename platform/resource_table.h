// The table the resource library exports on platforms without resources
// in their executable format: every picture as its file, by type and number.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ktr::port {

struct ResourceEntry {
    const char* type; // kResourceBitmap, kResourceIcon or a named type ("BIN")
    std::uint32_t id;
    const std::uint8_t* data;
    std::size_t size;
};

inline constexpr char kResourceBitmap[] = "BITMAP";
inline constexpr char kResourceIcon[] = "ICON";
inline constexpr char kResourceTableEntry[] = "KtrResourceTable";

using ResourceTableFunction = const ResourceEntry* (*)(std::size_t* count);

} // namespace ktr::port
