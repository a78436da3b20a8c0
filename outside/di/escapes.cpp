// The fixed-shape printer commands: job start, print set-up, copies, band
// format, skips, raster headers, end, utility command and utility print.
// The page set-up and the parameter-block commands have files of their own.
#include "outside/di/escapes.h"

#include <cstring>

#include "outside/di/handles.h"

namespace ktr::difm {

namespace {

// The job kind of every job this driver starts.
constexpr std::uint8_t kJobKindDriver = 0;
// Version of the command set, sent with the job start.
constexpr std::uint8_t kCommandSetVersion = 1;
// The raster data are one bit per dot.
constexpr std::uint8_t kBitsPerDot = 1;
// Compression modes the printer decodes: none, PackBits, and PackBits in
// 4-byte units (by bytes or by 4-byte groups).
constexpr std::uint32_t kCompressionModes[] = {0, 1, 2, 4};

// Ink plane letters for the band format, by plane code. The extra plane of
// a stored-form job is "N".
constexpr char kPlaneLetters[][kPlaneLetterCount + 1] = {
    "K", "KN", "CMYK", "CMYKN", "CMYKcm", "CMYKcmN",
};

} // namespace

// The exported commands here call this before they write a byte. Capacity is not tested: a buffer
// that is too small passes here and is refused later by Finish.
bool CanWrite(std::uint64_t handle, std::uint8_t* out, std::uint32_t* length) {
    return out != nullptr && length != nullptr && IsLive(handle);
}

// dataLength counts only the bytes after this four-byte header, and the writer does not compare it
// with what follows, so each caller must keep the two equal. A length of 4 goes out as 04 00.
void ShortHeader(CommandWriter& w, std::uint8_t letter, std::uint16_t dataLength) {
    w.U8(kEsc);
    w.U8(letter);
    w.U16Le(dataLength);
}

// The code minus kPlaneCodeMono is the row of kPlaneLetters, so the rows must stay in code order
// and a new code needs its row. The range test comes first because a smaller code would wrap
// around in the unsigned subtraction.
const char* PlaneLetters(std::uint32_t planeCode) {
    if (planeCode < kPlaneCodeMono || planeCode > kPlaneCodeSixExtra) return nullptr;
    return kPlaneLetters[planeCode - kPlaneCodeMono];
}

} // namespace ktr::difm

using namespace ktr::difm;

namespace {

// "K" and "s" are fixed: a length of 4 and four data bytes.
std::int32_t FixedCommand(std::uint32_t capacity, std::uint8_t* out, std::uint32_t* length, std::uint8_t letter,
                          const std::uint8_t (&data)[4]) {
    // With a capacity of 7 the first seven bytes are still written, the eighth sets the overflow
    // mark, and the result is 0 with *length untouched. After a 0 the buffer's contents must not
    // be sent.
    CommandWriter w(out, capacity);
    ShortHeader(w, letter, 4);
    w.Bytes(data, 4);
    return w.Finish(length);
}

} // namespace

KTR_EXPORT std::int32_t DifmGetEsc_K(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!CanWrite(handle, out, length)) return 0;
        const std::uint8_t data[4] = {kJobKindDriver, kCommandSetVersion, 0, 0};
        return FixedCommand(capacity, out, length, kLetterJobStart, data);
    });
}

KTR_EXPORT std::int32_t DifmGetEsc_b(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint32_t mode) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!CanWrite(handle, out, length)) return 0;
        bool known = false;
        for (auto m : kCompressionModes) known = known || m == mode;
        if (!known) return 0;
        CommandWriter w(out, capacity);
        ShortHeader(w, kLetterPrintSetup, 4);
        w.U8(static_cast<std::uint8_t>(mode));
        w.U8(kBitsPerDot);
        w.U8(0);
        w.U8(0);
        return w.Finish(length);
    });
}

KTR_EXPORT std::int32_t DifmGetEsc_n(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint16_t copies) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!CanWrite(handle, out, length) || copies == 0) return 0;
        CommandWriter w(out, capacity);
        ShortHeader(w, kLetterCopies, 2);
        w.U16Be(copies);
        return w.Finish(length);
    });
}

KTR_EXPORT std::int32_t DifmGetEsc_u(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint32_t planeBandBytes, std::uint32_t planeCode) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!CanWrite(handle, out, length)) return 0;
        const char* letters = PlaneLetters(planeCode);
        if (letters == nullptr) return 0;
        CommandWriter w(out, capacity);
        ShortHeader(w, kLetterBandFormat, kPlaneLetterCount + 4);
        const std::size_t n = std::strlen(letters);
        for (std::uint32_t i = 0; i < kPlaneLetterCount; ++i) w.U8(i < n ? static_cast<std::uint8_t>(letters[i]) : 0);
        w.U32Be(planeBandBytes);
        return w.Finish(length);
    });
}

KTR_EXPORT std::int32_t DifmGetEsc_e(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint16_t lines) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!CanWrite(handle, out, length)) return 0;
        CommandWriter w(out, capacity);
        ShortHeader(w, kLetterSkipLines, 2);
        w.U16Be(lines);
        return w.Finish(length);
    });
}

KTR_EXPORT std::int32_t DifmGetEsc_E(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint16_t count) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!CanWrite(handle, out, length)) return 0;
        CommandWriter w(out, capacity);
        ShortHeader(w, kLetterSkipPlanes, 2);
        w.U16Be(count);
        return w.Finish(length);
    });
}

KTR_EXPORT std::int32_t DifmGetEsc_f(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint32_t dataLength) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!CanWrite(handle, out, length) || dataLength > kMaxShortRaster) return 0;
        CommandWriter w(out, capacity);
        ShortHeader(w, kLetterRaster, static_cast<std::uint16_t>(dataLength));
        return w.Finish(length);
    });
}

KTR_EXPORT std::int32_t DifmGetEsc_F(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint32_t dataLength) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!CanWrite(handle, out, length)) return 0;
        CommandWriter w(out, capacity);
        w.U8(kEsc);
        w.U8(kLetterRasterLong);
        w.U32Le(dataLength);
        w.U8(0);
        w.U8(0);
        return w.Finish(length);
    });
}

KTR_EXPORT std::int32_t DifmGetEsc_s(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint16_t value, std::uint8_t phase) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!CanWrite(handle, out, length)) return 0;
        if (phase != kPhasePageEnd && phase != kPhaseJobEnd) return 0;
        const std::uint8_t data[4] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value), phase,
                                      0};
        return FixedCommand(capacity, out, length, kLetterEnd, data);
    });
}

KTR_EXPORT std::int32_t DifmGetEsc_c(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint32_t code) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!CanWrite(handle, out, length)) return 0;
        CommandWriter w(out, capacity);
        ShortHeader(w, kLetterUtility, 4);
        w.U32Be(code);
        return w.Finish(length);
    });
}

KTR_EXPORT std::int32_t DifmGetEsc_z(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, const void* block5) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!CanWrite(handle, out, length) || block5 == nullptr) return 0;
        CommandWriter w(out, capacity);
        ShortHeader(w, kLetterUtilityPrint, kUtilityPrintBlockBytes);
        w.Bytes(static_cast<const std::uint8_t*>(block5), kUtilityPrintBlockBytes);
        return w.Finish(length);
    });
}
