// The colour adjustment dialog (8004): colour balance of the four inks,
// density, contrast, gamma, sharpness, vivid colour and halftoning, with a
// preview of the values being edited. It edits its own copy and writes the
// device mode only on OK.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/dialog_controller.h"
#include "platform/library.h"
#include "ui/core/page_services.h"
#include "ui/core/records.h"

namespace ktr {

namespace adjustment {
inline constexpr std::uint32_t kTemplate = 8004;
inline constexpr std::uint32_t kCaptionText = 4700;
inline constexpr port::ControlId kPreviewLabel = 4547;
inline constexpr port::ControlId kPreview = 4516;
inline constexpr port::ControlId kGamma = 4512;
inline constexpr port::ControlId kGammaLabel = 4513;
inline constexpr port::ControlId kSharpness = 1316;
inline constexpr port::ControlId kSharpnessLabel = 1317;
inline constexpr port::ControlId kVivid = 4514;
inline constexpr port::ControlId kHalftoneGroup = 1160;
inline constexpr port::ControlId kDither = 1161;    // halftoneMethod 1
inline constexpr port::ControlId kDiffusion = 1177; // halftoneMethod 3
inline constexpr port::ControlId kDefaults = 4779;
inline constexpr port::ControlId kOk = 4780;
inline constexpr port::ControlId kCancel = 4781;
inline constexpr port::ControlId kCloseBox = 2; // the Close item and Escape
inline constexpr port::ControlId kHelp = 1276;
inline constexpr char16_t kHelpTopic[] = u"::/HCS_DSD_INFO.html";

inline constexpr std::int32_t kLow = -50;
inline constexpr std::int32_t kHigh = 50;
inline constexpr std::int32_t kBarOffset = 50; // bar and trackbar position p stands for p - 50
inline constexpr std::int32_t kDitherMethod = 1;
inline constexpr std::int32_t kDiffusionMethod = 3;
inline constexpr std::int32_t kDefaultGamma = 2;
inline constexpr std::int32_t kOptionBits = 0x6; // substitutionOn bits 1 and 2
inline constexpr std::uint16_t kFirstSharpnessText = 5280;
inline constexpr std::int32_t kSharpnessLevels = 4;

// One adjustable value: its edit box, the scroll bar or trackbar beside
// it, its up-down control, and for a balance row its ink colour.
enum class Slider { ScrollBar, TrackBar };
struct ValueRow {
    port::ControlId edit, slider, updown, label;
    Slider kind;
    port::Colour ink;
    std::int32_t ColourBlock::*field;
};
inline constexpr ValueRow kRows[] = {
    {4787, 4783, 1324, 4788, Slider::ScrollBar, {0, 255, 255}, &ColourBlock::cyanBalance},
    {4792, 4784, 1295, 4789, Slider::ScrollBar, {255, 0, 255}, &ColourBlock::magentaBalance},
    {4793, 4785, 1296, 4790, Slider::ScrollBar, {255, 255, 0}, &ColourBlock::yellowBalance},
    {4794, 4786, 1297, 4791, Slider::ScrollBar, {0, 0, 0}, &ColourBlock::blackBalance},
    {4796, 4797, 1298, 4795, Slider::TrackBar, {}, &ColourBlock::density},
    {4800, 4802, 1299, 4801, Slider::TrackBar, {}, &ColourBlock::contrast},
};
} // namespace adjustment

// What ends a modal dialog with a code; given by whoever opens it.
using EndDialog = std::function<void(port::Dialog&, std::int32_t)>;
inline constexpr std::int32_t kDialogOk = 1;
inline constexpr std::int32_t kDialogCancel = 2;

const port::DialogTemplate& ColourAdjustmentTemplate();
std::span<const ControlText> ColourAdjustmentCaptions();
std::span<const ControlText> ColourAdjustmentHelpTexts();

// The dialog on `dm`; `resources` and `engine` draw the preview.
std::unique_ptr<port::DialogController> MakeColourAdjustment(DevMode& dm, std::uint64_t model,
                                                             port::LibraryHandle resources, port::LibraryHandle engine,
                                                             EndDialog end);

} // namespace ktr
