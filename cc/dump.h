// Diagnostic output, switched on by device flags only: the last line's RGB
// planes as raw files, and bitmap logs of the input, matched and separated
// lines written as BMP files when the context closes.
//
// The files go below a diagnostic folder: the folder named by the
// environment variable KTR_MCC4_DUMP_DIR, else on Windows the system drive
// (c:\); without either, nothing is written. Failures are silent.
#pragma once

#include <cstdint>
#include <string>

#include "cc/buffer.h"

namespace ktr::cc {

inline constexpr char kDumpDirVariable[] = "KTR_MCC4_DUMP_DIR";
inline constexpr char kRgbDumpFolder[] = "BMPOUT";
inline constexpr char kBitmapLogFolder[] = "LogBmp";
inline constexpr char kInputLogName[] = "MccIniRGB";
inline constexpr char kMatchedLogName[] = "MccLutRGB";
inline constexpr char kResultLogName[] = "MccRltCMYK";
inline constexpr std::uint32_t kLogChunkRows = 5000;

// The diagnostic folder, or empty for none.
std::string DiagnosticRoot();

// Replaces <root>/BMPOUT/RGBData_R.txt, _G and _B with the line's planes.
void DumpRgbPlanes(const std::string& root, const std::uint8_t* rgb, std::uint32_t width);

// 24-bit BMP row size of a line: (3 * width + 3) rounded down to 4.
inline std::uint32_t LogRowBytes(std::uint32_t width) { return (3 * width + 3) & ~3u; }

// One bitmap log: rows of blue, green, red kept in memory at the row of
// their line index, growing by 5000 rows when a line index reaches the end.
class BitmapLog {
public:
    void Start(std::uint32_t width) { width_ = width; }
    // Stores the planar RGB line at row `row`.
    void StoreRgb(std::uint32_t row, const std::uint8_t* rgb);
    // Stores the separation result: 255 - colour - black per channel, or
    // 255 - black on all three for one plane.
    void StoreInk(std::uint32_t row, const std::uint8_t* ink, int planes);
    // Writes <root>/LogBmp/<name>NNN.bmp under the first free number 000..999
    // (nothing when all are taken), then frees the rows.
    void Write(const std::string& root, const char* name);

    std::uint32_t rows() const { return rows_; }
    const std::uint8_t* data() const { return buffer_.data(); }

private:
    std::uint8_t* Row(std::uint32_t row);
    void WriteFile(const std::string& root, const char* name) const;

    Buffer<std::uint8_t> buffer_;
    std::uint32_t width_ = 0;
    std::uint32_t capacity_ = 0; // rows
    std::uint32_t rows_ = 0;     // one past the highest row stored
};

} // namespace ktr::cc
