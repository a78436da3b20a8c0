// The model's capability answers: lists (filled when a buffer is given,
// counted always) and scalar values.
#include <cstring>
#include <span>

#include "outside/di/defaults.h"
#include "outside/di/handles.h"
#include "outside/di/zrt45di.h"

namespace ktr::difm {

namespace {

constexpr std::int32_t kBadHandle = -1;

// Extents of the paper sizes the model takes, 0.1 mm.
constexpr std::int32_t kMinWidth = 240;
constexpr std::int32_t kMinLength = 60;
constexpr std::int32_t kMaxWidth = 1200;
constexpr std::int32_t kMaxLength = 4000;

// DC_TRUETYPE: fonts are printed as graphics.
constexpr std::int32_t kTrueTypeBitmap = 0x1;
// DC_ORIENTATION: landscape is portrait turned by 90 degrees.
constexpr std::int32_t kLandscapeDegrees = 90;
// DC_PRINTRATEUNIT: inches per minute; 100 mm/s is about 236 in/min.
constexpr std::int32_t kRateUnitIpm = 4;
constexpr std::int32_t kPrintRateIpm = 236;
// Pages per minute for a 100 x 50 mm label with its gap.
constexpr std::int32_t kPagesPerMinute = 100;
constexpr std::int32_t kMemoryKilobytes = 64 * 1024;

// Names of a colour list: 64-byte entries, NUL-padded wide text.
std::int32_t FillNames(void* out, std::span<const char16_t* const> names, std::size_t entryChars) {
    if (out != nullptr) {
        auto* entries = static_cast<char16_t*>(out);
        for (std::size_t i = 0; i < names.size(); ++i) {
            char16_t* entry = entries + i * entryChars;
            std::size_t n = 0;
            for (; names[i][n] != 0 && n + 1 < entryChars; ++n) entry[n] = names[i][n];
            for (; n < entryChars; ++n) entry[n] = 0;
        }
    }
    return static_cast<std::int32_t>(names.size());
}

std::int32_t ColourList(std::uint64_t handle, void* out, std::span<const char16_t* const> names) {
    if (!IsLive(handle)) return kBadHandle;
    return FillNames(out, names, kColourListEntryBytes / sizeof(char16_t));
}

std::int32_t Scalar(std::uint64_t handle, std::int32_t value) { return IsLive(handle) ? value : kBadHandle; }

std::int32_t Extent(std::uint64_t handle, void* out, std::int32_t width, std::int32_t length) {
    if (!IsLive(handle)) return kBadHandle;
    if (out != nullptr) {
        const std::int32_t pair[2] = {width, length};
        std::memcpy(out, pair, sizeof pair);
    }
    return width | (length << 16);
}

// Resolutions and their names, in the same order: the first is the normal
// mode, the second fine mode.
constexpr std::uint32_t kResolutions[][2] = {{kNormalDpi, kNormalDpi}, {kFineDpi, kFineDpi}};
constexpr const char16_t* kResolutionNames[] = {u"600 x 600 dpi (Standard)", u"1200 x 1200 dpi (Fine)"};

// Colour modes in the order of the colour page's items: driver matching,
// system colour management, no matching.
constexpr const char16_t* kColourModes[] = {u"Driver Matching", u"ICM (System)", u"No Color Matching"};
// Emulation colour modes for matching tables 1001 to 1005.
constexpr const char16_t* kEmulationModes[] = {u"Standard", u"Vivid", u"Natural", u"Text and Line Art",
                                               u"Solid Colors"};
// gammaSelect 1, 2, 3.
constexpr const char16_t* kGammas[] = {u"Gamma 1.0", u"Gamma 1.8 (Standard)", u"Gamma 2.2"};
// Emulation gamma values 4, 1, 2, 3.
constexpr const char16_t* kEmulationGammas[] = {u"Printer Gamma", u"Gamma 1.0", u"Gamma 1.8", u"Gamma 2.2"};
// Emulation curves 1 to 4.
constexpr const char16_t* kEmulationCurves[] = {u"Standard Curve", u"Bright Curve", u"Dark Curve",
                                                u"High Contrast Curve"};
// Emulation matching 2, 1, 0.
constexpr const char16_t* kEmulationMatching[] = {u"Perceptual", u"Saturation", u"Colorimetric"};
// The emulation target comes first: the colour page binds its table to it.
constexpr const char16_t* kTargetTypes[] = {kEmulationTargetName, u"sRGB"};

constexpr std::uint32_t kPagesPerSheet[] = {1, 2, 4, 6, 9, 16};
constexpr const char16_t* kBinNames[] = {u"Roll Feed"};

} // namespace

} // namespace ktr::difm

using namespace ktr::difm;

KTR_EXPORT std::int32_t DifmGetCopiesInf(std::uint64_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return Scalar(handle, kMaxCopies); });
}

KTR_EXPORT std::int32_t DifmGetEnumResolutionsInf(std::uint64_t handle, void* out) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!IsLive(handle)) return kBadHandle;
        if (out != nullptr) std::memcpy(out, kResolutions, sizeof kResolutions);
        return static_cast<std::int32_t>(std::size(kResolutions));
    });
}

KTR_EXPORT std::int32_t DifmGetResolutionInf(std::uint64_t handle, void* out) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return ColourList(handle, out, kResolutionNames); });
}
KTR_EXPORT std::int32_t DifmGetColorMophingInf(std::uint64_t handle, void* out) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return ColourList(handle, out, kColourModes); });
}
KTR_EXPORT std::int32_t DifmGetColorMophingMcc3Inf(std::uint64_t handle, void* out) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return ColourList(handle, out, kEmulationModes); });
}
KTR_EXPORT std::int32_t DifmGetGammaInf(std::uint64_t handle, void* out) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return ColourList(handle, out, kGammas); });
}
KTR_EXPORT std::int32_t DifmGetGammaMcc3Inf(std::uint64_t handle, void* out) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return ColourList(handle, out, kEmulationGammas); });
}
KTR_EXPORT std::int32_t DifmGetCurveMcc3Inf(std::uint64_t handle, void* out) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return ColourList(handle, out, kEmulationCurves); });
}
KTR_EXPORT std::int32_t DifmGetMatchingMcc3Inf(std::uint64_t handle, void* out) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return ColourList(handle, out, kEmulationMatching); });
}
KTR_EXPORT std::int32_t DifmGetTargetTypeInf(std::uint64_t handle, void* out) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return ColourList(handle, out, kTargetTypes); });
}

KTR_EXPORT std::int32_t DifmGetNupInf(std::uint64_t handle, void* out) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!IsLive(handle)) return kBadHandle;
        if (out != nullptr) std::memcpy(out, kPagesPerSheet, sizeof kPagesPerSheet);
        return static_cast<std::int32_t>(std::size(kPagesPerSheet));
    });
}

KTR_EXPORT std::int32_t DifmGetBinNamesInf(std::uint64_t handle, void* out) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!IsLive(handle)) return kBadHandle;
        return FillNames(out, kBinNames, kBinNameChars);
    });
}

KTR_EXPORT std::int32_t DifmGetDeviceCapsMinExtentInf(std::uint64_t handle, void* out) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return Extent(handle, out, kMinWidth, kMinLength); });
}
KTR_EXPORT std::int32_t DifmGetDeviceCapsMaxExtentInf(std::uint64_t handle, void* out) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return Extent(handle, out, kMaxWidth, kMaxLength); });
}

KTR_EXPORT std::int32_t DifmGetDuplexInf(std::uint64_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return Scalar(handle, 0); });
}
KTR_EXPORT std::int32_t DifmGetTrueTypeInf(std::uint64_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return Scalar(handle, kTrueTypeBitmap); });
}
KTR_EXPORT std::int32_t DifmGetOrientationInf(std::uint64_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return Scalar(handle, kLandscapeDegrees); });
}
KTR_EXPORT std::int32_t DifmGetCollateInf(std::uint64_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return Scalar(handle, 0); });
}
KTR_EXPORT std::int32_t DifmGetPrintRateInf(std::uint64_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return Scalar(handle, kPrintRateIpm); });
}
KTR_EXPORT std::int32_t DifmGetPrintRateUnitInf(std::uint64_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return Scalar(handle, kRateUnitIpm); });
}
KTR_EXPORT std::int32_t DifmGetPrintRatePPMInf(std::uint64_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return Scalar(handle, kPagesPerMinute); });
}
KTR_EXPORT std::int32_t DifmGetPrinterMemInf(std::uint64_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return Scalar(handle, kMemoryKilobytes); });
}
KTR_EXPORT std::int32_t DifmGetStapleInf(std::uint64_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return Scalar(handle, 0); });
}
KTR_EXPORT std::int32_t DifmGetColorDeviceInf(std::uint64_t handle) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t { return Scalar(handle, 1); });
}
