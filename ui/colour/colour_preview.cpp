/*
 * Produces the preview picture from the resource library and draws it to fill a canvas. Black only
 * takes a ready-made bitmap; other settings send the sample data through the engine's entry point,
 * looked up again on each call. A failed step yields no picture, and the drawing function then
 * leaves the canvas untouched.
 */
#include "ui/colour/colour_preview.h"

#include "cc/mcc4.h"
#include "platform/resources.h"
#include "rd/resource_ids.h"

namespace ktr {

namespace {
constexpr std::int32_t kToneBlackOnly = 255;
constexpr char kSampleType[] = "BIN";
using PreviewFunction = std::int32_t (*)(const void*, void*, const void*);
} // namespace

// Both fields count: tone 255 with monochrome 0 still goes through the engine.
bool PreviewIsBlackOnly(const DevMode& dm) {
    return dm.colourBlock.monochrome == 1 && dm.colourBlock.toneSelect == kToneBlackOnly;
}

std::optional<port::Dib> RenderColourPreview(port::LibraryHandle resources, port::LibraryHandle engine,
                                             const DevMode& dm) {
    if (!resources) return std::nullopt;
    // Tested before the engine handle, so black only works without an engine.
    if (PreviewIsBlackOnly(dm)) return port::LoadBitmapResource(resources, rd::kBitmapSamplePicture);
    if (!engine) return std::nullopt;
    auto preview = reinterpret_cast<PreviewFunction>(port::FindEntryPoint(engine, kMcc4PreviewName));
    if (!preview) return std::nullopt;
    auto sample = port::LoadDataResource(resources, kSampleType, rd::kDataSamplePicture);
    if (!sample) return std::nullopt;
    // The result gets exactly the sample's size, so the engine must not write more.
    std::vector<std::uint8_t> copy(sample->size(), 0);
    const auto* settings = reinterpret_cast<const std::uint8_t*>(&dm.colourBlock) + kMcc4PreviewSettingsOffset;
    if (preview(sample->data(), copy.data(), settings) != kMcc4PreviewDone) return std::nullopt;
    return port::ParsePackedDib(copy);
}

void DrawColourPreview(port::Canvas& canvas, port::LibraryHandle resources, port::LibraryHandle engine,
                       const DevMode& dm) {
    const auto picture = RenderColourPreview(resources, engine, dm);
    if (!picture) return;
    const port::Size extent = canvas.Extent();
    canvas.StretchBitmap(*picture, {0, 0, extent.width, extent.height});
}

} // namespace ktr
