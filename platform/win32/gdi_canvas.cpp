/*
 * Draws filled and framed rectangles, lines, text and bitmaps on the device context dc_ with GDI
 * calls. Each drawing method turns the portable colours, rectangles and styles into GDI's own,
 * makes the brush, pen or font it needs, and deletes it before returning. Pens and fonts are
 * selected into dc_ only for the call, with the previous object put back first. Text colour,
 * alignment and stretch mode stay set in dc_, but the methods that depend on them set them anew
 * each time.
 */
#include "platform/win32/windows_api.h" // first: see there

#include "platform/win32/gdi_canvas.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/win32/wide.h"

namespace ktr::port::win32 {

namespace {
COLORREF Ref(Colour c) { return RGB(c.red, c.green, c.blue); }
RECT R(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }
} // namespace

void GdiCanvas::FillRect(const Rect& rect, Colour colour) {
    HBRUSH brush = ::CreateSolidBrush(Ref(colour));
    RECT r = R(rect);
    ::FillRect(dc_, &r, brush);
    ::DeleteObject(brush);
}

void GdiCanvas::FrameRect(const Rect& rect, Colour colour) {
    HBRUSH brush = ::CreateSolidBrush(Ref(colour));
    RECT r = R(rect);
    ::FrameRect(dc_, &r, brush);
    ::DeleteObject(brush);
}

// The pen is geometric, so its width and dashes scale with the logical units; flat caps end the
// line at its points and keep the gaps open.
void GdiCanvas::Line(Point from, Point to, const Pen& pen) {
    LOGBRUSH brush{BS_SOLID, Ref(pen.colour), 0};
    // Dash and gap are each three pen widths: width 2 gives 6 on, 6 off.
    const DWORD dash[] = {static_cast<DWORD>(3 * pen.width), static_cast<DWORD>(3 * pen.width)};
    HPEN p = ::ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | (pen.dashed ? PS_USERSTYLE : PS_SOLID),
                            static_cast<DWORD>(pen.width), &brush, pen.dashed ? 2 : 0, pen.dashed ? dash : nullptr);
    // The old pen must go back before DeleteObject, which fails on a pen still selected.
    HGDIOBJ old = ::SelectObject(dc_, p);
    ::MoveToEx(dc_, from.x, from.y, nullptr);
    ::LineTo(dc_, to.x, to.y);
    ::SelectObject(dc_, old);
    ::DeleteObject(p);
}

void GdiCanvas::Text(std::u16string_view text, Point anchor, const TextStyle& style) {
    // Starting from the stock font lets height 0 and a null face keep its values.
    LOGFONTW font{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    if (style.height != 0) font.lfHeight = style.height;
    if (style.face != nullptr) {
        font.lfWeight = FW_NORMAL;
        const std::u16string_view face(style.face);
        // Cut to leave room for the terminator: 31 of the field's 32 characters.
        const std::size_t n = std::min(face.size(), std::size(font.lfFaceName) - 1);
        std::copy_n(face.data(), n, font.lfFaceName);
        font.lfFaceName[n] = L'\0';
    }
    // GDI counts tenths of a degree, so 90 becomes 900.
    font.lfEscapement = font.lfOrientation = style.rotation * 10;
    HFONT f = ::CreateFontIndirectW(&font);
    HGDIOBJ old = ::SelectObject(dc_, f);
    ::SetTextColor(dc_, Ref(style.colour));
    ::SetBkMode(dc_, style.transparent ? TRANSPARENT : OPAQUE);
    UINT align = TA_TOP | (style.align == TextAlign::Centre  ? TA_CENTER
                           : style.align == TextAlign::Right ? TA_RIGHT
                                                             : TA_LEFT);
    ::SetTextAlign(dc_, align);
    ::TextOutW(dc_, anchor.x, anchor.y, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()));
    ::SelectObject(dc_, old);
    ::DeleteObject(f);
}

namespace {

void DrawDib(HDC dc, const Dib& bitmap, const Rect& target, int mode) {
    // StretchDIBits expects the colour table right behind the header, so both share one buffer:
    // two colours take 40 + 2 * 4 = 48 bytes.
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + bitmap.colourTable.size() * sizeof(RGBQUAD));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = bitmap.width;
    // A positive height tells GDI that the rows run from the bottom up.
    header->biHeight = bitmap.height;
    header->biPlanes = 1;
    header->biBitCount = bitmap.bitsPerPixel;
    header->biCompression = BI_RGB;
    header->biClrUsed = static_cast<DWORD>(bitmap.colourTable.size());
    auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    for (std::size_t i = 0; i < bitmap.colourTable.size(); ++i) {
        table[i] = {bitmap.colourTable[i].blue, bitmap.colourTable[i].green, bitmap.colourTable[i].red, 0};
    }
    ::SetStretchBltMode(dc, mode);
    // Halftoning needs the brush origin reset after the mode is set.
    if (mode == HALFTONE) ::SetBrushOrgEx(dc, 0, 0, nullptr);
    ::StretchDIBits(dc, target.left, target.top, target.width(), target.height(), 0, 0, bitmap.width, bitmap.height,
                    bitmap.bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
}

} // namespace

// COLORONCOLOR drops surplus rows and columns when shrinking, without blending colours.
void GdiCanvas::StretchBitmap(const Dib& bitmap, const Rect& target) { DrawDib(dc_, bitmap, target, COLORONCOLOR); }

void GdiCanvas::HalftoneBitmap(const Dib& bitmap, const Rect& target) { DrawDib(dc_, bitmap, target, HALFTONE); }

} // namespace ktr::port::win32
