#include "ui/sheet_pages.h"

#include "rd/resource_ids.h"
#include "ui/colour/colour_page.h"
#include "ui/paper/cut_page.h"
#include "ui/utility/utility_page.h"

namespace ktr {

namespace {

// Pages still to come keep their place in the sheet with an empty
// template of the page size.
constexpr port::DialogTemplate kPaperPage{107, kPageDesignWidth, kPageDesignHeight, nullptr, 0};
constexpr port::DialogTemplate kFormPage{392, kPageDesignWidth, kPageDesignHeight, nullptr, 0};
constexpr port::DialogTemplate kLayoutPage{332, kPageDesignWidth, kPageDesignHeight, nullptr, 0};

constexpr port::Size kNatural{};
constexpr port::Size kSmallIcon{16, 16};
constexpr std::uint32_t kUtilityTitle = 5300;
constexpr std::uint32_t kPrinterUtilityTitle = 4692;

const SheetPageEntry kDocumentPages[] = {
    {PageCondition::Always, &kPaperPage, 5295, rd::kIconPaperPage, kNatural, kSheetPageFlags, nullptr},
    {PageCondition::Always, &ColourPageTemplate(), colour_page::kTitleText, rd::kIconColourPage, kNatural,
     kSheetPageFlags, &MakeColourPage},
    {PageCondition::Always, &CutPageTemplate(), cut::kTitleText, rd::kIconCutPage, kNatural, kSheetPageFlags,
     &MakeCutPage},
    {PageCondition::Always, &kFormPage, 5298, rd::kIconFormPage, kNatural, kSheetPageFlagsPremature, nullptr},
    {PageCondition::PrintLayout, &kLayoutPage, 5299, rd::kIconLayoutPage, kNatural, kSheetPageFlags, nullptr},
    {PageCondition::Utility, &UtilityPageTemplate(), kUtilityTitle, rd::kIconUtilityPage, kSmallIcon, kSheetPageFlags,
     &MakeDocumentUtilityPage},
};

const SheetPageEntry kPrinterPages[] = {
    {PageCondition::Always, &UtilityPageTemplate(), kPrinterUtilityTitle, rd::kIconUtilityPage, kSmallIcon,
     kSheetPageFlags, &MakePrinterUtilityPage},
};

} // namespace

std::span<const SheetPageEntry> DocumentSheetPages() { return kDocumentPages; }
std::span<const SheetPageEntry> PrinterSheetPages() { return kPrinterPages; }

} // namespace ktr
