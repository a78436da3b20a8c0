/*
 * Rescales windows, controls and icons from tables of design pixels to the screen's resolution.
 * Pages and dialogs share ApplyLayout, which resizes the window and then moves each row's control,
 * while FitSheetFrame does the same for the frame around a page and widens it when the tab control
 * turns out larger than planned. Layout calls do nothing at 96 dpi, but icons are loaded at every
 * resolution because they are drawn for 192 dpi. LoadLayoutIcons hands icons to the controls, and
 * ReleaseLayoutIcons must later take them back with the same table. Results go through Report, as
 * a status and as a bool.
 */
#include "ui/paper/dialog_layout.h"

#include "platform/resources.h"
#include "platform/screen.h"

namespace ktr {

namespace {

// The status pointer may be null; the returned bool is true for kStatusOk alone.
bool Report(std::int32_t* status, std::int32_t value) {
    if (status) *status = value;
    return value == kStatusOk;
}

bool AtDesignDpi(ScreenDpi dpi) { return dpi.x == kDesignDpi && dpi.y == kDesignDpi; }

// Screen pixels back to design pixels, rounded to nearest.
std::int32_t ToDesign(std::int32_t dpi, std::int32_t pixels) {
    // A resolution of 0 or less would break the division below, so the pixels are returned
    // unscaled.
    if (dpi <= 0 || dpi == kDesignDpi) return pixels;
    const std::int64_t product = static_cast<std::int64_t>(pixels) * kDesignDpi;
    // Division truncates towards zero, so half the divisor is added or subtracted by sign: at 144
    // dpi, 10 pixels give (960 + 72) / 144 = 7, and -10 give -7.
    return static_cast<std::int32_t>(product >= 0 ? (product + dpi / 2) / dpi : (product - dpi / 2) / dpi);
}

port::Rect ScaledRect(ScreenDpi dpi, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    // Width and height are scaled by themselves, not the right and bottom edges. At 120 dpi a left
    // of 6 and a width of 598 become 8 and 748, ending at 756, whereas 604 alone would scale to
    // 755.
    return port::RectAt(ScaleToScreen(dpi.x, left), ScaleToScreen(dpi.y, top), ScaleToScreen(dpi.x, width),
                        ScaleToScreen(dpi.y, height));
}

bool MoveRows(ScreenDpi dpi, port::Dialog& dialog, const DialogLayout& layout) {
    for (std::size_t i = 0; i < layout.rowCount; ++i) {
        const auto& row = layout.rows[i];
        const port::Rect rect = ScaledRect(dpi, static_cast<std::int32_t>(row.left), static_cast<std::int32_t>(row.top),
                                           static_cast<std::int32_t>(row.width), static_cast<std::int32_t>(row.height));
        // Stops at the first control that cannot be moved; those before it keep their new places.
        if (!dialog.MoveControl(row.control, rect)) return false;
    }
    return true;
}

bool ApplyLayout(ScreenDpi dpi, port::Dialog* dialog, const DialogLayout* layout, std::int32_t* status, bool topLevel) {
    // Tested before the pointers, so at 96 dpi even a missing window or table reports success.
    if (AtDesignDpi(dpi)) return Report(status, kStatusOk);
    if (!dialog || !layout) return Report(status, kStatusMissing);
    // The client size is scaled first: the window's frame and caption are
    // already drawn at the screen's resolution and grow no further.
    port::Size size{ScaleToScreen(dpi.x, layout->width), ScaleToScreen(dpi.y, layout->height)};
    // A dialog's layout gives its client size, so frame and caption are added here; a page is
    // resized to the scaled size as it is.
    if (topLevel) size = dialog->WindowSizeFor(size);
    if (!dialog->ResizeWindow(size)) {
        return Report(status, kStatusWindowFailed);
    }
    return Report(status, MoveRows(dpi, *dialog, *layout) ? kStatusOk : kStatusWindowFailed);
}

} // namespace

std::int32_t ScaleToScreen(std::int32_t dpi, std::int32_t value) {
    if (dpi == kDesignDpi) return value;
    // MulDiv: rounded to nearest, halves away from zero.
    const std::int64_t product = static_cast<std::int64_t>(value) * dpi;
    // Half of 96 makes the division round: at 120 dpi, 2 gives (240 + 48) / 96 = 3, and -2 gives
    // -3.
    const std::int64_t half = kDesignDpi / 2;
    return static_cast<std::int32_t>(product >= 0 ? (product + half) / kDesignDpi : (product - half) / kDesignDpi);
}

bool ApplyPageLayout(ScreenDpi dpi, port::Dialog* page, const DialogLayout* layout, std::int32_t* status) {
    return ApplyLayout(dpi, page, layout, status, false);
}

bool ApplyDialogLayout(ScreenDpi dpi, port::Dialog* dialog, const DialogLayout* layout, std::int32_t* status) {
    return ApplyLayout(dpi, dialog, layout, status, true);
}

bool FitSheetFrame(ScreenDpi dpi, port::Dialog* frame, const SheetFrameLayout* layout, std::int32_t* status) {
    if (AtDesignDpi(dpi)) return Report(status, kStatusOk);
    if (!frame || !layout) return Report(status, kStatusMissing);
    // A copy, because the sums below change it and the caller's table must keep its design values.
    SheetFrameLayout l = *layout;
    const port::Rect tabClient = frame->ClientRect(kFrameTab);
    // The tab control may be larger than this frame's (the screen's font,
    // or a larger page of the same sheet fitted it first): the frame and the
    // buttons make room for it. The excess is measured on the screen and
    // taken back to design pixels, so that the sums are made on design
    // values and a frame fitted twice stays where it is.
    const std::int32_t extraWidth = ToDesign(dpi.x, tabClient.width() - ScaleToScreen(dpi.x, l.tab[2] - l.tab[0]));
    const std::int32_t extraHeight = ToDesign(dpi.y, tabClient.height() - ScaleToScreen(dpi.y, l.tab[3] - l.tab[1]));
    std::int32_t* buttons[] = {l.ok, l.cancel, l.apply, l.help};
    // Only an excess counts, so the frame never gets smaller than its table. At 144 dpi a planned
    // tab of 598 is 897 pixels; if 927 are measured, the 30 extra become 20 design pixels and a
    // width of 610 grows to 630.
    if (extraWidth > 0) {
        l.width += extraWidth;
        l.tab[2] += extraWidth;
        for (auto* b : buttons) {
            // Left and right move together, so each button keeps its size and its distance from
            // the frame's right edge.
            b[0] += extraWidth;
            b[2] += extraWidth;
        }
    }
    if (extraHeight > 0) {
        l.height += extraHeight;
        l.tab[3] += extraHeight;
        for (auto* b : buttons) {
            b[1] += extraHeight;
            b[3] += extraHeight;
        }
    }
    const port::Size window = frame->WindowSizeFor({ScaleToScreen(dpi.x, l.width), ScaleToScreen(dpi.y, l.height)});
    if (!frame->ResizeWindow(window)) {
        return Report(status, kStatusWindowFailed);
    }
    const struct {
        port::ControlId id;
        const std::int32_t* r;
    } moves[] = {
        {kFrameOk, l.ok}, {kFrameCancel, l.cancel}, {kFrameApply, l.apply}, {kFrameHelp, l.help}, {kFrameTab, l.tab}};
    for (const auto& m : moves) {
        // The table holds edges, while ScaledRect wants a width and a height.
        if (!frame->MoveControl(m.id, ScaledRect(dpi, m.r[0], m.r[1], m.r[2] - m.r[0], m.r[3] - m.r[1]))) {
            return Report(status, kStatusWindowFailed);
        }
    }
    return Report(status, kStatusOk);
}

bool LoadLayoutIcons(ScreenDpi dpi, port::LibraryHandle resources, port::Dialog* dialog, const DialogLayout* layout,
                     std::int32_t* status) {
    if (!resources || !dialog || !layout) return Report(status, kStatusMissing);
    std::int32_t result = kStatusOk;
    for (std::size_t i = 0; i < layout->rowCount; ++i) {
        const auto& row = layout->rows[i];
        if (row.icon == 0) continue;
        // Loaded once only to learn its natural size, then destroyed and loaded again at the
        // wanted size.
        port::IconHandle natural = port::LoadIconResource(resources, row.icon, {});
        if (!natural) {
            result = kStatusMissing; // the control stays empty
            continue;
        }
        const port::Size size = port::IconSize(natural);
        port::DestroyIcon(natural);
        // A natural size of 64 gives 32 at 96 dpi and 48 at 144 dpi. A result of 100 on either
        // side makes the next line replace both sides.
        port::Size wanted{size.width * dpi.x / kIconDesignDpi, size.height * dpi.y / kIconDesignDpi};
        if (wanted.width > kLargestScaledIcon || wanted.height > kLargestScaledIcon) wanted = port::DefaultIconSize();
        port::IconHandle icon = port::LoadIconResource(resources, row.icon, wanted);
        if (!icon) {
            // The remaining icons are still loaded; a later success does not clear this status.
            result = kStatusMissing;
            continue;
        }
        // SetIcon returns the icon it replaces, which nothing else would free.
        if (port::IconHandle previous = dialog->SetIcon(row.control, icon)) port::DestroyIcon(previous);
    }
    return Report(status, result);
}

bool ReleaseLayoutIcons(port::Dialog* dialog, const DialogLayout* layout, std::int32_t* status) {
    if (!dialog || !layout) return Report(status, kStatusMissing);
    for (std::size_t i = 0; i < layout->rowCount; ++i) {
        const auto& row = layout->rows[i];
        if (row.icon == 0) continue;
        // Detached from the control before it is destroyed, so that the control never holds a dead
        // handle.
        if (port::IconHandle icon = dialog->SetIcon(row.control, nullptr)) port::DestroyIcon(icon);
    }
    return Report(status, kStatusOk);
}

} // namespace ktr
