// Pages and dialogs are designed at 96 dpi; these routines rescale them to
// the screen when they open: window sizes, control positions, the sheet
// frame around a page, and the page icons.
//
// Routines that take a status write 0 on success, -1 when a window call
// failed, -2 when a window, handle or table is missing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/dialog.h"
#include "platform/dialog_controller.h"
#include "platform/library.h"
#include "ui/core/screen_dpi.h"

namespace ktr {

inline constexpr std::int32_t kStatusOk = 0;
inline constexpr std::int32_t kStatusWindowFailed = -1;
inline constexpr std::int32_t kStatusMissing = -2;
inline constexpr std::int32_t kStatusDoesNotFit = -4;
inline constexpr std::int32_t kStatusUnsupportedDepth = -5;

// One control in design pixels. Icon controls have no width and height.
struct ControlPlacement {
    std::uint32_t control;
    std::uint32_t left, top, width, height;
    std::uint32_t icon; // 0: none
};

struct DialogLayout {
    std::int32_t width, height;
    const ControlPlacement* rows;
    std::size_t rowCount;
};

// The placements that put each control of a template where the template
// has it (no icons): the layout of a dialog designed as its template.
template <std::size_t N>
constexpr std::array<ControlPlacement, N> PlacementsOf(const std::array<port::ControlTemplate, N>& controls) {
    std::array<ControlPlacement, N> rows{};
    for (std::size_t i = 0; i < N; ++i) {
        const port::ControlTemplate& c = controls[i];
        rows[i] = {c.id,
                   static_cast<std::uint32_t>(c.left),
                   static_cast<std::uint32_t>(c.top),
                   static_cast<std::uint32_t>(c.width),
                   static_cast<std::uint32_t>(c.height),
                   0};
    }
    return rows;
}

template <std::size_t N>
constexpr std::array<ControlPlacement, N> PlacementsOf(const port::ControlTemplate (&controls)[N]) {
    return PlacementsOf(std::to_array(controls));
}

// The rows in use of a table filled from its start (the rest are zero).
template <std::size_t N>
constexpr std::size_t RowsInUse(const std::array<ControlPlacement, N>& rows) {
    std::size_t n = 0;
    while (n < N && rows[n].control != 0) ++n;
    return n;
}

// Every page of the document sheet.
inline constexpr std::int32_t kPageDesignWidth = 590;
inline constexpr std::int32_t kPageDesignHeight = 362;

// The frame of a sheet in design pixels: its client size, then the tab
// control, OK, Cancel, Apply and Help as left, top, right, bottom.
struct SheetFrameLayout {
    std::int32_t width, height;
    std::int32_t tab[4], ok[4], cancel[4], apply[4], help[4];
};
static_assert(sizeof(SheetFrameLayout) == 22 * 4);

inline constexpr port::ControlId kFrameTab = 12320;
inline constexpr port::ControlId kFrameOk = 1;
inline constexpr port::ControlId kFrameCancel = 2;
inline constexpr port::ControlId kFrameApply = 12321;
inline constexpr port::ControlId kFrameHelp = 9;

inline constexpr SheetFrameLayout kPaperPageFrame{
    610, 432, {6, 7, 604, 396}, {286, 402, 361, 425}, {367, 402, 442, 425}, {448, 402, 523, 425}, {529, 402, 604, 425}};
inline constexpr SheetFrameLayout kUtilityPageFrame{
    487, 393, {6, 7, 481, 357}, {163, 363, 238, 386}, {244, 363, 319, 386}, {325, 363, 400, 386}, {406, 363, 481, 386}};

// value × dpi / 96 rounded to nearest; the value itself at 96 dpi.
std::int32_t ScaleToScreen(std::int32_t dpi, std::int32_t value);

bool ApplyPageLayout(ScreenDpi dpi, port::Dialog* page, const DialogLayout* layout, std::int32_t* status);
bool ApplyDialogLayout(ScreenDpi dpi, port::Dialog* dialog, const DialogLayout* layout, std::int32_t* status);
// The caller passes the page's parent.
bool FitSheetFrame(ScreenDpi dpi, port::Dialog* frame, const SheetFrameLayout* layout, std::int32_t* status);

// Icons are drawn for 192 dpi: at 96 dpi they show at half their natural
// size. One that would be 100 pixels or more gets the system's size.
bool LoadLayoutIcons(ScreenDpi dpi, port::LibraryHandle resources, port::Dialog* dialog, const DialogLayout* layout,
                     std::int32_t* status);
bool ReleaseLayoutIcons(port::Dialog* dialog, const DialogLayout* layout, std::int32_t* status);
inline constexpr std::int32_t kIconDesignDpi = 192;
inline constexpr std::int32_t kLargestScaledIcon = 99;

} // namespace ktr
