/*
 * Paints a controller's drawing into an off-screen bitmap and turns that into a pattern brush,
 * cached by scroll bar window together with the client size it was drawn for.
 */
#include "platform/win32/scroll_bar_brushes.h"

#include "platform/win32/gdi_canvas.h"

namespace ktr::port::win32 {

HBRUSH ScrollBarBrushes::For(HWND bar, DialogController& controller) {
    RECT client{};
    ::GetClientRect(bar, &client);
    Drawn& drawn = brushes_[bar];
    // The cache keeps ownership of the brush it returns: a caller must not delete it, and a later
    // call after a resize does.
    if (drawn.brush && drawn.width == client.right && drawn.height == client.bottom) return drawn.brush;
    if (drawn.brush) ::DeleteObject(drawn.brush);
    drawn = {nullptr, client.right, client.bottom};
    if (client.right <= 0 || client.bottom <= 0) return nullptr;

    HDC screen = ::GetDC(bar);
    HDC memory = ::CreateCompatibleDC(screen);
    // Made from the window's context, since a new memory context holds a monochrome bitmap and
    // would give another.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::FillRect(memory, &client, ::GetSysColorBrush(COLOR_SCROLLBAR));
    GdiCanvas canvas(memory, {client.right, client.bottom});
    controller.Draw(static_cast<ControlId>(::GetDlgCtrlID(bar)), canvas);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::ReleaseDC(bar, screen);
    drawn.brush = ::CreatePatternBrush(bitmap);
    ::DeleteObject(bitmap); // the brush keeps its own copy
    return drawn.brush;
}

void ScrollBarBrushes::Release() {
    for (auto& [bar, drawn] : brushes_) {
        if (drawn.brush) ::DeleteObject(drawn.brush);
    }
    brushes_.clear();
}

} // namespace ktr::port::win32
