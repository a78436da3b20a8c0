// The utility page (template 5101): a grid of picture buttons, each with
// its label, that run the maintenance operations and open the printer
// setting dialogs. Shown alone in the printer sheet, and in the document
// sheet when APUI_BUTILITY is 1.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/dialog_controller.h"
#include "ui/core/records.h"

namespace ktr {

namespace utility {
inline constexpr std::uint32_t kTemplate = 5101;
// The buttons the document sheet shows: C, D, F, P, S and M.
inline constexpr std::uint32_t kDocumentSheetMask = 0x5A33;
inline constexpr std::uint32_t kMonitorButton = 1081;
inline constexpr char16_t kHelpTopicPrinter[] = u"::/HUS_INFO.html";
inline constexpr char16_t kHelpTopicDocument[] = u"::/HUS_INFO2.html";
} // namespace utility

struct UtilityButton {
    port::ControlId button;
    char16_t key;
    port::ControlId label;
    std::uint16_t labelText;
    std::uint16_t helpText;
    std::uint32_t bitmapNormal, bitmapPressed;
    std::uint32_t bit; // in APUI_DWBUTTONFLG
};

// The page's buttons, in the order of the grid.
std::span<const UtilityButton> UtilityButtons();

// Receipt colours are registered only with colour matching on, in colour,
// not vivid, without sharpness and without an emulation target (bit 0 of
// targetFlags); otherwise button I refuses with message 4111.
bool ReceiptRegistrationAllowed(const ColourBlock& colour);

const port::DialogTemplate& UtilityPageTemplate();
std::unique_ptr<port::DialogController> MakePrinterUtilityPage();
std::unique_ptr<port::DialogController> MakeDocumentUtilityPage();

} // namespace ktr
