// The command context: everything one open of the command library keeps,
// from OpenCommandTransform to the close call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cc/mcc4.h"
#include "gd/band_memory.h"
#include "gd/device_record.h"
#include "gd/stored_form.h"
#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr::gd {

struct CommandContext;
using ChannelHandler = std::int32_t (*)(CommandContext& context, std::intptr_t a, std::intptr_t b);

inline constexpr std::size_t kFormBlockBytes = 10248; // 5124 16-bit column counters

// Band geometry of the current page.
struct BandGeometry {
    std::uint32_t startColumn[kMaxPlanes] = {}; // first head column, per plane
    std::uint32_t headColumns = kHeadColumns;
    std::uint32_t lineWidth = 0;    // W: pixels per line rounded up to 64
    std::uint32_t bytesPerLine = 0; // B = W / 8
    std::uint32_t writePosition = 0;
    // Derived at page start from the device record and the device mode.
    std::uint32_t pixels = 0;    // W0: pixels per page line, unrounded
    std::uint32_t bandLines = 0; // L
    std::uint32_t planes = 0;    // 1, 4 or 6
    std::uint32_t planeCode = 0; // of the band format command
    bool rotated = false;
    bool monoBands = false; // the renderer hands 1-bit planes
};

struct CommandContext {
    ChannelHandler startDocument = nullptr;
    ChannelHandler startPage = nullptr;
    ChannelHandler band = nullptr;
    ChannelHandler endDocument = nullptr;
    port::PrinterHandle printer = nullptr;
    std::uint32_t rasterSkip = 1;
    std::uint32_t blockSkip = 0;
    std::uint32_t skippedPlanes = 0; // blank plane-bands not yet announced
    std::uint32_t skipLines = 0;     // blank lines not yet fed
    std::uint32_t engineFlags = 0;
    BandMemory bandMemory;
    std::uint32_t compression = 1; // PackBits
    std::uint32_t peakBlocks = 40;
    std::uint32_t peakBlockWidth = 0;
    BandGeometry geometry;
    std::uint64_t model = 0;
    Mcc4Context* engine = nullptr;
    Mcc4Params engineParams{};
    DeviceRecord* device = nullptr; // null in device-mode mode
    DevMode* devMode = nullptr;
    std::uint32_t planeCounter = 0;
    std::unique_ptr<std::uint8_t[]> formBlock;
    // Colour path buffers that live as long as the engine.
    std::vector<std::uint8_t> receiptColours;
    std::vector<std::uint8_t> headShading;
    FormState form;
    std::uint8_t jobParameter = 0; // set by the caller before channel 20
};

} // namespace ktr::gd
