// Pictures of the resource library on Windows: its own resources.
#include "platform/win32/windows_api.h" // first: see there

#include "platform/resources.h"

#include <cstring>

#include "platform/win32/wide.h"

namespace ktr::port {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;

// The span points into the module's own resource memory: nothing is to be freed, and it holds only
// while the library stays loaded.
std::optional<std::span<const std::uint8_t>> Find(LibraryHandle library, const wchar_t* type, std::uint32_t id) {
    auto module = static_cast<HMODULE>(library);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!found) return std::nullopt;
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) return std::nullopt;
    return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), ::SizeofResource(module, found));
}

} // namespace

std::optional<Dib> LoadBitmapResource(LibraryHandle library, std::uint32_t id) {
    auto packed = Find(library, MAKEINTRESOURCEW(2) /* RT_BITMAP */, id);
    // 40 bytes is a BITMAPINFOHEADER; the fixed offsets read below, up to byte 36, need it.
    if (!packed || packed->size() < 40) return std::nullopt;
    // A bitmap resource is the file without its file header: put one back
    // so the portable reader takes it.
    std::uint32_t colours = 0;
    std::memcpy(&colours, packed->data() + 32, 4);
    std::uint16_t bpp = 0;
    std::memcpy(&bpp, packed->data() + 14, 2);
    // Zero colours in a palette bitmap means the full palette: 8 bits per pixel give 1 << 8 = 256
    // entries.
    if (colours == 0 && bpp <= 8) colours = 1u << bpp;
    std::uint32_t header = 0;
    std::memcpy(&header, packed->data(), 4);
    // The pixels follow both headers and the palette of 4-byte entries: a 40-byte header with 256
    // colours gives 14 + 40 + 1024 = 1078.
    const std::uint32_t offset = static_cast<std::uint32_t>(kFileHeaderBytes) + header + colours * 4;
    std::vector<std::uint8_t> file(kFileHeaderBytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    const auto total = static_cast<std::uint32_t>(kFileHeaderBytes + packed->size());
    std::memcpy(&file[2], &total, 4);
    std::memcpy(&file[10], &offset, 4);
    file.insert(file.end(), packed->begin(), packed->end());
    return ParseBmp(file);
}

// Returns a copy, so the bytes outlive the library. The type name is widened character by
// character, which suits plain ASCII names.
std::optional<std::vector<std::uint8_t>> LoadDataResource(LibraryHandle library, const char* type, std::uint32_t id) {
    std::wstring wideType(type, type + std::strlen(type));
    auto bytes = Find(library, wideType.c_str(), id);
    if (!bytes) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

IconHandle LoadIconResource(LibraryHandle library, std::uint32_t id, Size size) {
    return ::LoadImageW(static_cast<HMODULE>(library), MAKEINTRESOURCEW(id), IMAGE_ICON, size.width, size.height,
                        0); // a zero size is the natural size
}

Size IconSize(IconHandle icon) {
    ICONINFO info{};
    if (!icon || !::GetIconInfo(static_cast<HICON>(icon), &info)) return {};
    BITMAP bitmap{};
    Size size;
    HBITMAP colour = info.hbmColor ? info.hbmColor : info.hbmMask;
    if (::GetObjectW(colour, sizeof bitmap, &bitmap)) {
        // An icon without a colour bitmap keeps two masks stacked in one bitmap, so a 32 by 64
        // mask is a 32 by 32 icon.
        size = {bitmap.bmWidth, info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2};
    }
    // GetIconInfo makes new bitmaps for the caller; without these deletes each call would leak
    // them.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    return size;
}

void DestroyIcon(IconHandle icon) {
    // The leading :: picks the Windows function; without it the name would mean this function.
    if (icon) ::DestroyIcon(static_cast<HICON>(icon));
}

} // namespace ktr::port
