// A stand-in colour engine for tests of the command library: a pixel darker
// than mid-grey in a channel is a dot of that channel's ink (red -> cyan,
// green -> magenta, blue -> yellow), and all three make black instead. With
// one plane, a dark pixel is a black dot.
//
// For the failure paths: with KTR_STUB_CLOSE_FAILS set in the environment
// MCC4Close refuses (and keeps the handle), and the build with
// KTR_STUB_WITHOUT_RESET lacks the MCC4Reset entry point. Six planes are
// refused unless KTR_STUB_SIX_PLANES is set (their light inks stay empty).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cc/mcc4.h"

struct ktr::Mcc4Context {
    ktr::Mcc4Params* params;
};

namespace {
constexpr std::uint8_t kThreshold = 128;

void SetBit(std::uint8_t* plane, std::uint32_t x) { plane[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8)); }
} // namespace

// The entry points call each other through these, never by their exported
// names, which may resolve to another engine loaded in the same process.
namespace {
ktr::Mcc4Context* Init(ktr::Mcc4Params* params) {
    if (params == nullptr) return nullptr;
    const std::int32_t planes = params->colour.planeCount;
    const bool six = planes == 6 && std::getenv("KTR_STUB_SIX_PLANES") != nullptr;
    if (planes != 1 && planes != 4 && !six) return nullptr;
    return new (std::nothrow) ktr::Mcc4Context{params};
}

std::int32_t Close(ktr::Mcc4Context* handle) {
    if (handle == nullptr || std::getenv("KTR_STUB_CLOSE_FAILS") != nullptr) return 0;
    delete handle;
    return 1;
}
} // namespace

KTR_EXPORT ktr::Mcc4Context* MCC4Init(ktr::Mcc4Params* params) { return Init(params); }
KTR_EXPORT std::int32_t MCC4Close(ktr::Mcc4Context* handle) { return Close(handle); }

#ifndef KTR_STUB_WITHOUT_RESET
KTR_EXPORT ktr::Mcc4Context* MCC4Reset(ktr::Mcc4Context* handle, ktr::Mcc4Params* params) {
    if (handle != nullptr && Close(handle) == 0) return nullptr;
    return Init(params);
}
#endif

KTR_EXPORT std::int32_t MCC4Execution(ktr::Mcc4Context* handle, const std::uint8_t* in, std::uint8_t* out) {
    if (handle == nullptr || in == nullptr || out == nullptr) return 0;
    const ktr::Mcc4Params& p = *handle->params;
    const std::uint32_t width = p.lineWidth;
    const std::uint32_t planeBytes = (width + 7) / 8;
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* px = in + 4 * x;
        const bool c = px[0] < kThreshold, m = px[1] < kThreshold, y = px[2] < kThreshold;
        if (p.colour.planeCount == 1) {
            if ((px[0] + px[1] + px[2]) / 3 < kThreshold) SetBit(out, x);
        } else if (c && m && y) {
            SetBit(out + 3 * planeBytes, x);
        } else {
            if (c) SetBit(out, x);
            if (m) SetBit(out + planeBytes, x);
            if (y) SetBit(out + 2 * planeBytes, x);
        }
    }
    return 1;
}
