/*
 * Writes diagnostic images of the colour stages to disk. DumpRgbPlanes saves one line's planes as
 * raw files, while BitmapLog gathers rows in memory as blue, green, red bytes and saves them as
 * one BMP. Both store methods get their destination from Row, which grows the buffer on demand;
 * Write then saves the log and empties it. An empty root turns file output off, and file errors
 * end the writing without a report.
 */
#include "cc/dump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace ktr::cc {

namespace {

namespace fs = std::filesystem;

// The log keeps its byte count in 28 bits and its count of 5000-row chunks
// in 4; a log never grows beyond either.
constexpr std::uint32_t kMaxLogChunks = 15;
constexpr std::uint64_t kMaxLogBytes = (1u << 28) - 1;
constexpr int kMaxLogFileNumber = 999;

constexpr std::uint32_t kBmpHeaderBytes = 14 + 40 + 8; // file and info headers, two palette entries
constexpr std::int32_t kPixelsPerMetre = 2834;

// Stored byte by byte, low byte first, so the header comes out little-endian on any host.
void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

std::string DiagnosticRoot() {
    if (const char* dir = std::getenv(kDumpDirVariable); dir && *dir) return dir;
#if defined(_WIN32)
    return "c:\\";
#else
    return {};
#endif
}

// The files are truncated on each call, so they hold only the line dumped last.
void DumpRgbPlanes(const std::string& root, const std::uint8_t* rgb, std::uint32_t width) {
    if (root.empty()) return;
    std::error_code ec;
    const fs::path folder = fs::path(root) / kRgbDumpFolder;
    fs::create_directories(folder, ec);
    static constexpr const char* kNames[3] = {"RGBData_R.txt", "RGBData_G.txt", "RGBData_B.txt"};
    for (int plane = 0; plane < 3; ++plane) {
        std::ofstream out(folder / kNames[plane], std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(reinterpret_cast<const char*>(rgb + plane * std::size_t(width)), width);
        if (!out) return;
    }
}

// Returns null when the log would pass its limits or memory runs out; the rows already held stay
// intact. Growing moves the buffer, so a pointer from an earlier call must not be kept.
std::uint8_t* BitmapLog::Row(std::uint32_t row) {
    const std::uint32_t rowBytes = LogRowBytes(width_);
    if (row >= capacity_) {
        std::uint32_t capacity = capacity_;
        while (row >= capacity) capacity += kLogChunkRows;
        // The product is taken in 64 bits, since it can pass 32 bits before it is refused. With
        // 5000-row chunks and 15372 bytes a row, three chunks fit (230,580,000 bytes) and a fourth
        // does not.
        if (capacity / kLogChunkRows > kMaxLogChunks || std::uint64_t(capacity) * rowBytes > kMaxLogBytes)
            return nullptr;
        Buffer<std::uint8_t> grown;
        if (!grown.Allocate(std::size_t(capacity) * rowBytes)) return nullptr;
        if (buffer_) std::memcpy(grown.data(), buffer_.data(), std::size_t(capacity_) * rowBytes);
        buffer_ = std::move(grown);
        capacity_ = capacity;
    }
    // This is the highest row touched plus one, not a count of stores. Rows skipped on the way
    // stay zero, which shows as black.
    if (row >= rows_) rows_ = row + 1;
    return buffer_.data() + std::size_t(row) * rowBytes;
}

void BitmapLog::StoreRgb(std::uint32_t row, const std::uint8_t* rgb) {
    std::uint8_t* out = Row(row);
    if (!out) return;
    const std::uint8_t* r = rgb;
    const std::uint8_t* g = rgb + width_;
    const std::uint8_t* b = rgb + 2 * std::size_t(width_);
    for (std::uint32_t x = 0; x < width_; ++x) {
        out[3 * x] = b[x];
        out[3 * x + 1] = g[x];
        out[3 * x + 2] = r[x];
    }
}

void BitmapLog::StoreInk(std::uint32_t row, const std::uint8_t* ink, int planes) {
    std::uint8_t* out = Row(row);
    if (!out) return;
    // Ink to light, floored at 0: colour 100 with black 50 gives 105, and 200 with 100 gives 0.
    auto light = [](int colour, int black) { return static_cast<std::uint8_t>(std::max(0, 255 - colour - black)); };
    if (planes == 1) {
        for (std::uint32_t x = 0; x < width_; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = light(0, ink[x]);
        return;
    }
    const std::uint8_t* c = ink;
    const std::uint8_t* m = ink + width_;
    const std::uint8_t* y = ink + 2 * std::size_t(width_);
    const std::uint8_t* k = ink + 3 * std::size_t(width_);
    for (std::uint32_t x = 0; x < width_; ++x) {
        // Each ink darkens the light it absorbs: yellow the blue byte, magenta the green, cyan the
        // red.
        out[3 * x] = light(y[x], k[x]);
        out[3 * x + 1] = light(m[x], k[x]);
        out[3 * x + 2] = light(c[x], k[x]);
    }
}

// The log is emptied even when nothing was written, so the next job starts again from row 0.
void BitmapLog::Write(const std::string& root, const char* name) {
    if (rows_ != 0 && !root.empty()) WriteFile(root, name);
    buffer_.Release();
    capacity_ = 0;
    rows_ = 0;
}

void BitmapLog::WriteFile(const std::string& root, const char* name) const {
    std::error_code ec;
    const fs::path folder = fs::path(root) / kBitmapLogFolder;
    fs::create_directories(folder, ec);
    fs::path file;
    // Takes the first unused number from 000 to 999, so earlier logs are not overwritten. If none
    // is found, the log is dropped.
    for (int n = 0; n <= kMaxLogFileNumber && file.empty(); ++n) {
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, "%s%03d.bmp", name, n);
        const fs::path candidate = folder / leaf;
        if (!fs::exists(candidate, ec) && !ec) file = candidate;
    }
    if (!file.empty()) {
        // Fits in 32 bits because Row keeps the whole capacity below 2^28 bytes.
        const std::uint32_t data = rows_ * LogRowBytes(width_);
        std::uint8_t head[kBmpHeaderBytes] = {};
        head[0] = 'B';
        head[1] = 'M';
        PutU32(head + 2, data + kBmpHeaderBytes);
        PutU32(head + 10, kBmpHeaderBytes);
        PutU32(head + 14, 40);
        PutU32(head + 18, width_);
        // Negative height: rows run top to bottom.
        PutU32(head + 22, static_cast<std::uint32_t>(-static_cast<std::int64_t>(rows_)));
        PutU16(head + 26, 1);
        PutU16(head + 28, 24);
        PutU32(head + 38, kPixelsPerMetre);
        PutU32(head + 42, kPixelsPerMetre);
        // Palette: white, then black.
        head[54] = head[55] = head[56] = 255;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(head), sizeof head);
            out.write(reinterpret_cast<const char*>(buffer_.data()), data);
        }
    }
}

} // namespace ktr::cc
