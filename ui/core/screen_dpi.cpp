#include "ui/core/screen_dpi.h"

#include <atomic>

#include "platform/screen.h"

namespace ktr {

namespace {
// Written by one thread at a time (the one opening a sheet); atomics keep
// a reader on another sheet's thread from seeing a torn pair member.
std::atomic<std::int32_t> dpiX{kDesignDpi};
std::atomic<std::int32_t> dpiY{kDesignDpi};
} // namespace

ScreenDpi CurrentScreenDpi() { return {dpiX.load(), dpiY.load()}; }

void RefreshScreenDpi() {
    const auto resolution = port::ScreenResolution();
    dpiX = resolution ? resolution->x : kDesignDpi;
    dpiY = resolution ? resolution->y : kDesignDpi;
}

} // namespace ktr
