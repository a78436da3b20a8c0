// Pictures of the resource library on this machine: ZRT45RD exports one
// table of the files it carries (".bmp" bitmaps, ".ico" icons, raw data),
// each by type and number.
#include "platform/resources.h"

#include <cstring>

#include "platform/icon_file.h"
#include "platform/resource_table.h"

namespace ktr::port {

namespace {

// Finds pictures and raw data in the table a resource library exports. Each loader goes through
// Find, which gives a view of the library's own bytes, and then parses or copies what it found. An
// icon handle is a heap-allocated Icon that the caller gives back through DestroyIcon. A missing
// library, table or entry comes back as nullopt or a null handle.
struct Icon {
    Dib image; // 24-bit colour bitmap at the loaded size
};

std::optional<std::span<const std::uint8_t>> Find(LibraryHandle library, const char* type, std::uint32_t id) {
    if (!library) return std::nullopt;
    auto table = reinterpret_cast<ResourceTableFunction>(FindEntryPoint(library, kResourceTableEntry));
    if (!table) return std::nullopt;
    std::size_t count = 0;
    const ResourceEntry* entries = table(&count);
    for (std::size_t i = 0; i < count; ++i) {
        // Number and type must both match, as one number can stand under several types; the first
        // match wins.
        if (entries[i].id == id && std::strcmp(entries[i].type, type) == 0) {
            return std::span<const std::uint8_t>(entries[i].data, entries[i].size);
        }
    }
    return std::nullopt;
}

Dib Scaled(const Dib& source, Size size) {
    Dib out = MakeDib(size.width, size.height);
    for (std::int32_t y = 0; y < size.height; ++y) {
        for (std::int32_t x = 0; x < size.width; ++x) {
            // Takes one source pixel by integer division, without blending: from 32 to 16 wide, x
            // = 5 reads column 10 and x = 15 reads column 30.
            out.SetPixel(x, y, source.Pixel(x * source.width / size.width, y * source.height / size.height));
        }
    }
    return out;
}

} // namespace

std::optional<Dib> LoadBitmapResource(LibraryHandle library, std::uint32_t id) {
    auto bytes = Find(library, kResourceBitmap, id);
    return bytes ? ParseBmp(*bytes) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> LoadDataResource(LibraryHandle library, const char* type, std::uint32_t id) {
    auto bytes = Find(library, type, id);
    if (!bytes) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

IconHandle LoadIconResource(LibraryHandle library, std::uint32_t id, Size size) {
    auto bytes = Find(library, kResourceIcon, id);
    if (!bytes) return nullptr;
    auto image = ParseIconImage(*bytes);
    if (!image) return nullptr;
    // A size with a zero or negative side keeps the image as stored.
    auto* icon = new Icon{size.width > 0 && size.height > 0 ? Scaled(*image, size) : std::move(*image)};
    return icon;
}

Size IconSize(IconHandle icon) {
    if (!icon) return {};
    const auto* i = static_cast<const Icon*>(icon);
    return {i->image.width, i->image.height};
}

void DestroyIcon(IconHandle icon) { delete static_cast<Icon*>(icon); }

} // namespace ktr::port
