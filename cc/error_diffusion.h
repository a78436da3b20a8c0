// Error diffusion: the distribution tables, the binary error diffusion of
// one ink plane and the joint cyan-magenta pass of the fine error diffusion.
//
// Amounts are 32-bit fixed point in 1/4096 of an ink step. An error row
// holds width + 4 entries: entry x + 2 belongs to pixel x of the next line,
// two guard entries at each end catch error that falls outside the line.
// Lines are at most kMaxLineWidth pixels wide, as the engine takes them.
#pragma once

#include <cstdint>
#include <optional>

namespace ktr::cc {

inline constexpr std::int32_t kErrorUnit = 4096;           // one ink step
inline constexpr std::int32_t kFullDot = 255 * kErrorUnit; // one dot
inline constexpr std::int32_t kDotThreshold = 128 * kErrorUnit;
inline constexpr std::int32_t kBothDotsThreshold = 383 * kErrorUnit; // fine diffusion, cyan + magenta
inline constexpr int kErrorRowGuard = 2;

inline constexpr std::uint32_t ErrorRowLength(std::uint32_t width) { return width + 2 * kErrorRowGuard; }

// T0..T3 distribute a binary decision's error (next pixel, next line same
// column, one and two columns back) in whole ink steps; T4..T7 do the same
// for the node quantisation in exact fractions. The index is the error's
// integer part & 255, standing for e = i (i < 128) or e = i - 255.
struct ErrorTables {
    std::int32_t t[8][256];
};

void BuildErrorTables(ErrorTables& tables);

// percent * e / 100, truncated toward zero as C++ divides, for percent in
// 0..100 and any e whose product does not overflow. Each share is one
// multiply by percent times ceil(2^37 / 100) and an arithmetic shift,
// which is floor division by 100 for every product below 2^32 in
// magnitude. For a negative e and a percent above 0 that comes out one
// below the truncated quotient, whether or not the division is exact (the
// multiplier is above 2^37 / 100), so the sign bit is added back.
class PercentOf {
public:
    explicit PercentOf(std::int32_t e)
        : e_(e), negative_(static_cast<std::int32_t>(static_cast<std::uint32_t>(e) >> 31)) {}
    std::int32_t operator()(int percent) const {
        const auto floor = static_cast<std::int32_t>((std::int64_t{e_} * (percent * kMagic)) >> kShift);
        return percent == 0 ? floor : floor + negative_;
    }

private:
    static constexpr int kShift = 37;
    static constexpr std::int64_t kMagic = ((std::int64_t{1} << kShift) + 99) / 100;
    std::int32_t e_;
    std::int32_t negative_;
};

// Scan direction of a line: halftoning runs left to right on even lines,
// the node quantisation on odd ones.
inline bool HalftoneLeftToRight(std::uint32_t lineIndex) { return (lineIndex & 1u) == 0; }
inline bool QuantiseLeftToRight(std::uint32_t lineIndex) { return (lineIndex & 1u) != 0; }

// Binary error diffusion of one plane: amount a and duty d per pixel, dots
// ORed into `out` ((width + 7) / 8 bytes), error row updated in place.
void DiffusePlane(const std::uint8_t* amount, const std::uint8_t* duty, std::int32_t* row, std::uint32_t width,
                  bool leftToRight, const ErrorTables& tables, std::uint8_t* out);

// The joint pass of the fine error diffusion over cyan (plane 0) and
// magenta (plane 1). `shift` is the fade of the carried error in bits (0
// for none).
struct JointPlanes {
    const std::uint8_t* amount[2];
    const std::uint8_t* duty[2];
    std::int32_t* row[2];
    std::uint8_t* out[2];
};
void DiffuseCyanMagenta(const JointPlanes& planes, std::uint32_t width, bool leftToRight, int shift);

// One plane of a binary diffusion: amounts, duties, error row, dots.
struct DiffusedPlane {
    const std::uint8_t* amount;
    const std::uint8_t* duty;
    std::int32_t* row;
    std::uint8_t* out;
};

// Binary error diffusion of plane a, and of plane b when given, in one
// pass: each gets the dots and error row of its own pass, and the work of
// the two overlaps.
void DiffusePlanePair(const DiffusedPlane& a, const std::optional<DiffusedPlane>& b, std::uint32_t width,
                      bool leftToRight, const ErrorTables& tables);

// The fine error diffusion of a line in one pass: cyan and magenta
// jointly when given (with the fade `shift`), yellow and black each by
// binary diffusion when given.
void DiffuseFine(const std::optional<JointPlanes>& cyanMagenta, int shift, const std::optional<DiffusedPlane>& yellow,
                 const std::optional<DiffusedPlane>& black, std::uint32_t width, bool leftToRight,
                 const ErrorTables& tables);

// The fade of the joint pass: 0 unless the last joint line is known (not 0)
// and is not the line before; at most 31 bits.
int JointFadeShift(std::uint32_t lastLine, std::uint32_t lineIndex);

} // namespace ktr::cc
