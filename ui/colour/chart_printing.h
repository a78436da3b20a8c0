// Printing a receipt-colour test chart: the question, the wait for the
// printer, and the patches drawn page by page through a drawing context on
// the printer with the sheet's settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/printer_drawing.h"
#include "ui/colour/receipt_chart.h"

namespace ktr {

struct PropertySheetContext;

namespace chart {
inline constexpr std::uint32_t kAskPrint = 4032;
inline constexpr std::uint32_t kMessageNotReady = 4021;
inline constexpr std::uint32_t kMessageTooSmall = 4099;
inline constexpr std::uint32_t kDocumentText = 4709;
inline constexpr char16_t kFontFace[] = u"MS UI Gothic";
inline constexpr char16_t kErrorText[] = u"Number Print Error";
inline constexpr char16_t kErrorCaption[] = u"Error No";
} // namespace chart

enum class ChartOutcome {
    Printed,
    Declined,  // the question was answered so that nothing is printed
    NotReady,  // the wait for the printer was stopped
    TooSmall,  // the printable area cannot hold a patch with its text line
    NoPrinter, // no drawing context could be had
    Failed,    // the document could not be printed
};

// Draws `patches` onto pages of `drawing` (a started document) and ends
// each page; `failed` gets the numbers of the patches whose page could not
// be started. False when the printable area is too small.
bool DrawChartPages(port::PrinterDrawing& drawing, const std::vector<ChartPatch>& patches,
                    std::vector<std::uint16_t>& failed);

// "R:%d G:%d B:%d" of a colour.
std::u16string PatchValueText(const Rgb& colour);

// The whole print: question 4032 (a fine chart goes ahead on Yes only, a
// normal one on anything but No), the idle wait unless the printer prints
// to a file (4021 when stopped), the drawing context on the sheet's printer
// with its working device mode (4099 when too small), the pages, and a
// warning that lists the patches that could not be drawn.
ChartOutcome PrintReceiptChart(port::Dialog* owner, PropertySheetContext& ctx, const std::vector<ChartPatch>& patches,
                               bool fine);

} // namespace ktr
