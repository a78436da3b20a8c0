// The document and printer property sheets: the frame around the pages.
// The start reason opens the printer and the model, sets up the working
// device mode, loads the libraries the pages need and hands the pages to
// the common property-sheet host; set-result hands the working device mode
// back; destroy frees it all.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/property_sheet.h"
#include "ui/core/driver_ui_types.h"

namespace ktr {

enum class PageCondition {
    Always,
    PrintLayout, // APUI_DWPRINTLAYOUT non-zero
    Utility,     // APUI_BUTILITY exactly 1
};

struct SheetPageEntry {
    PageCondition condition;
    const port::DialogTemplate* dialog;
    std::uint32_t titleText;
    std::uint32_t iconId;
    port::Size iconSize; // zero: natural size
    std::uint32_t flags;
    std::unique_ptr<port::DialogController> (*makeController)();
};

// The page flags of the sheets' pages.
inline constexpr std::uint32_t kSheetPageFlags = port::kPageFlags;
inline constexpr std::uint32_t kSheetPageFlagsPremature = port::kPageFlags | port::kPagePremature;

// Both first take the screen's resolution again.
std::int32_t DocumentPropertySheets(PROPSHEETUI_INFO& info, std::intptr_t parameter,
                                    std::span<const SheetPageEntry> pages);
std::int32_t DevicePropertySheets(PROPSHEETUI_INFO* info, std::intptr_t parameter,
                                  std::span<const SheetPageEntry> pages);

} // namespace ktr
