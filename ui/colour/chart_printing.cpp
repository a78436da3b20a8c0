/*
 * Asks, waits, opens a drawing context and prints a chart, ending in one ChartOutcome for the
 * caller. PrintReceiptChart makes every check that can stop the print before it starts the
 * document, then hands the patches to DrawChartPages, which opens and closes pages as the patch
 * positions demand. Patches that miss their page are collected by number and reported in one
 * warning after the document has ended.
 */
#include "ui/colour/chart_printing.h"

#include "platform/message_box.h"
#include "platform/text.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/file_port.h"
#include "ui/utility/printer_wait.h"

namespace ktr {

namespace {

constexpr port::Colour kPaperWhite{255, 255, 255};
constexpr port::Colour kNumberInk{0, 0, 0};

port::Colour ColourOf(const Rgb& c) { return {c[0], c[1], c[2]}; }

void DrawPatch(port::Canvas& page, const ChartPatch& patch, const PatchPlace& at, const ChartLayout& l) {
    const port::Colour colour = ColourOf(patch.colour);
    const port::Rect area = port::RectAt(at.x, at.y, l.patchWidth, l.patchHeight);
    page.FillRect(area, colour);
    page.FrameRect(area, colour);
    port::TextStyle number{kNumberInk};
    number.height = l.fontHeight;
    number.face = chart::kFontFace;
    // The number's white box is painted after the patch and before the text, so that the black
    // number stays readable on a dark colour.
    page.FillRect(port::RectAt(at.x, at.y, l.numberWidth, l.numberHeight), kPaperWhite);
    page.Text(FromUtf8(std::to_string(patch.number)), {at.x, at.y}, number);
    port::TextStyle values = number;
    values.colour = colour;
    page.Text(PatchValueText(patch.colour), {at.x, at.y + l.patchHeight}, values);
}

} // namespace

std::u16string PatchValueText(const Rgb& colour) {
    return FromUtf8("R:" + std::to_string(colour[0]) + " G:" + std::to_string(colour[1]) +
                    " B:" + std::to_string(colour[2]));
}

bool DrawChartPages(port::PrinterDrawing& drawing, const std::vector<ChartPatch>& patches,
                    std::vector<std::uint16_t>& failed) {
    const ChartLayout layout = ChartLayoutFor(drawing.HorizontalDpi());
    const port::Size size = drawing.PrintableSize();
    if (!PlacePatch(0, size.width, size.height, layout)) return false;
    std::int32_t page = -1;
    bool pageOpen = false;
    for (std::size_t k = 0; k < patches.size(); ++k) {
        // PlacePatch is taken to answer for each index once it has answered for index 0; the
        // result is not tested again.
        const PatchPlace at = *PlacePatch(k, size.width, size.height, layout);
        if (at.page != page) {
            if (pageOpen) drawing.EndPage();
            // The page number is recorded even when StartPage fails, so the rest of that page's
            // patches go to `failed` without another try, and the next page gets a fresh one.
            page = at.page;
            pageOpen = drawing.StartPage();
        }
        if (!pageOpen) {
            failed.push_back(patches[k].number);
            continue;
        }
        DrawPatch(drawing.Page(), patches[k], at, layout);
    }
    if (pageOpen) drawing.EndPage();
    return true;
}

ChartOutcome PrintReceiptChart(port::Dialog* owner, PropertySheetContext& ctx, const std::vector<ChartPatch>& patches,
                               bool fine) {
    const std::int32_t answer = ShowDriverMessage(owner, chart::kAskPrint);
    if (fine ? answer != port::kChoseYes : answer == port::kChoseNo) return ChartOutcome::Declined;
    // A file port skips the wait altogether, as the second operand is then not evaluated.
    if (!IsFilePort() && RunPrinterWait(PrinterWait::Idle, owner, ctx) != kWaitDone) {
        ShowDriverMessage(owner, chart::kMessageNotReady);
        return ChartOutcome::NotReady;
    }
    const auto drawing = port::OpenPrinterDrawing(ctx.printerName, BytesOf(ctx.working));
    if (!drawing) return ChartOutcome::NoPrinter;
    const ChartLayout layout = ChartLayoutFor(drawing->HorizontalDpi());
    const port::Size size = drawing->PrintableSize();
    // DrawChartPages makes the same test, but here it comes before StartDocument, so no empty
    // document is started; its result can therefore be ignored below.
    if (!PlacePatch(0, size.width, size.height, layout)) {
        ShowDriverMessage(owner, chart::kMessageTooSmall);
        return ChartOutcome::TooSmall;
    }
    if (!drawing->StartDocument(LoadText(ctx.model, chart::kDocumentText))) return ChartOutcome::Failed;
    std::vector<std::uint16_t> failed;
    DrawChartPages(*drawing, patches, failed);
    // The outcome depends on the document alone: pages that failed to start bring the warning, yet
    // the chart can still count as Printed.
    const bool printed = drawing->EndDocument();
    if (!failed.empty()) {
        std::string numbers;
        // Patches 3 and 7 give "3, 7", followed by a blank and kErrorText.
        for (const std::uint16_t n : failed) numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
        port::ShowMessageBox(owner, FromUtf8(numbers + " ") + chart::kErrorText, chart::kErrorCaption,
                             port::kStyleWarning);
    }
    return printed ? ChartOutcome::Printed : ChartOutcome::Failed;
}

} // namespace ktr
