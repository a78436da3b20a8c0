// The receipt-colour selection dialog (395), opened from the colour page:
// receipt colours on or off for the sheet's settings, and which registered
// colours are in use.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ui/colour/colour_adjustment.h" // EndDialog

namespace ktr {

namespace receipt_selection {
inline constexpr std::uint32_t kTemplate = 395;
inline constexpr std::uint32_t kCaptionText = 4443;
inline constexpr port::ControlId kUse = 1290;
inline constexpr port::ControlId kList = 1336;
inline constexpr port::ControlId kSwatch = 1339;
inline constexpr port::ControlId kOk = 1337;
inline constexpr port::ControlId kCancel = 1338;
inline constexpr std::uint32_t kTextNoName = 5332;
inline constexpr std::uint32_t kMessageNoName = 4035;
inline constexpr std::uint16_t kTextDocumentColour = 5328;
inline constexpr std::uint16_t kTextName = 5329;
inline constexpr std::uint16_t kTextReplacementColour = 5330;
} // namespace receipt_selection

const port::DialogTemplate& ReceiptSelectionTemplate();

// The dialog on the sheet's device mode `dm` for the printer `printerName`.
std::unique_ptr<port::DialogController> MakeReceiptSelection(DevMode& dm, std::uint64_t model,
                                                             std::u16string printerName, EndDialog end);

// "R:%d G:%d B:%d" of a colour.
std::u16string ColourText(const std::uint8_t* rgb);

} // namespace ktr
