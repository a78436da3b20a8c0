/*
 * Holds two fixed page tables, one for the document sheet and one for the printer sheet, and hands
 * them out as spans. Each row joins a condition, a template, a title, an icon and the function
 * that makes the page, so a page is added or moved by editing its row.
 */
#include "ui/sheet_pages.h"

#include "rd/resource_ids.h"
#include "ui/colour/colour_page.h"
#include "ui/paper/cut_page.h"
#include "ui/paper/form_page.h"
#include "ui/paper/layout_page.h"
#include "ui/paper/paper_page.h"
#include "ui/utility/utility_page.h"

namespace ktr {

namespace {

constexpr port::Size kNatural{};
constexpr port::Size kSmallIcon{16, 16};
constexpr std::uint32_t kUtilityTitle = 5300;
constexpr std::uint32_t kPrinterUtilityTitle = 4692;

// Row order is page order. The form page alone uses the premature flags, and the layout and
// utility pages depend on conditions of their own.
const SheetPageEntry kDocumentPages[] = {
    {PageCondition::Always, &PaperPageTemplate(), paper::kTitleText, rd::kIconPaperPage, kNatural, kSheetPageFlags,
     &MakePaperPage},
    {PageCondition::Always, &ColourPageTemplate(), colour_page::kTitleText, rd::kIconColourPage, kNatural,
     kSheetPageFlags, &MakeColourPage},
    {PageCondition::Always, &CutPageTemplate(), cut::kTitleText, rd::kIconCutPage, kNatural, kSheetPageFlags,
     &MakeCutPage},
    {PageCondition::Always, &FormPageTemplate(), form_page::kTitleText, rd::kIconFormPage, kNatural,
     kSheetPageFlagsPremature, &MakeFormPage},
    {PageCondition::PrintLayout, &LayoutPageTemplate(), layout_page::kTitleText, rd::kIconLayoutPage, kNatural,
     kSheetPageFlags, &MakeLayoutPage},
    {PageCondition::Utility, &UtilityPageTemplate(), kUtilityTitle, rd::kIconUtilityPage, kSmallIcon, kSheetPageFlags,
     &MakeDocumentUtilityPage},
};

// Shares the utility template with the document sheet but has its own title and maker function.
const SheetPageEntry kPrinterPages[] = {
    {PageCondition::Always, &UtilityPageTemplate(), kPrinterUtilityTitle, rd::kIconUtilityPage, kSmallIcon,
     kSheetPageFlags, &MakePrinterUtilityPage},
};

} // namespace

// The spans view static arrays, so callers may keep them.
std::span<const SheetPageEntry> DocumentSheetPages() { return kDocumentPages; }
std::span<const SheetPageEntry> PrinterSheetPages() { return kPrinterPages; }

} // namespace ktr
