// The track of a scroll bar in a dialog painted with what the dialog's
// controller draws for it: the drawing becomes a pattern brush the scroll
// bar fills its track with (WM_CTLCOLORSCROLLBAR). One brush a scroll bar,
// redrawn when the bar's size changes, released with the dialog.
#pragma once

#include "platform/win32/windows_api.h" // first: see there

#include <map>

#include "platform/dialog_controller.h"

namespace ktr::port::win32 {

class ScrollBarBrushes {
public:
    ScrollBarBrushes() = default;
    ~ScrollBarBrushes() { Release(); }
    ScrollBarBrushes(const ScrollBarBrushes&) = delete;
    ScrollBarBrushes& operator=(const ScrollBarBrushes&) = delete;

    // The brush of `bar`, drawn by `controller` over the system's track colour.
    HBRUSH For(HWND bar, DialogController& controller);
    void Release();

private:
    struct Drawn {
        HBRUSH brush = nullptr;
        LONG width = 0, height = 0;
    };
    std::map<HWND, Drawn> brushes_;
};

} // namespace ktr::port::win32
