// The custom paper button of the paper page: loads the custom paper dialog
// library, hands it the paper list, the limits of each paper class and the
// callbacks that check, store and delete papers, and returns what the
// person confirmed.
#pragma once

#include <cstdint>

#include "platform/dialog.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/records.h"

namespace ktr {

namespace custom_paper {
inline constexpr char16_t kLibrary[] = u"ZRT45CP";
inline constexpr char16_t kHelpTopic[] = u"::/HPS_PCD_INFO.html";
inline constexpr std::uint32_t kPaperClasses = 8;
} // namespace custom_paper

struct CustomPaperOutcome {
    bool ran = false;       // the dialog was shown
    bool confirmed = false; // the person confirmed `paper`
    PaperRecord paper{};
    std::uint32_t unitsInch = 0;
};

// Runs the dialog over `page` for the sheet `ctx`. Nothing happens (ran
// false) when the library or one of its functions is missing, or the paper
// list cannot be read.
CustomPaperOutcome RunCustomPaperDialog(port::Dialog* page, PropertySheetContext& ctx, bool applicationMode);

} // namespace ktr
