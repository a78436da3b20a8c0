// The page set-up command: the current paper of a device mode in dots.
//
// Data bytes (16-bit values big-endian unless stated, lengths in dots):
//   0 paper kind            1 set-up format (3 print, 2 utility job)
//   2 paper length          4 paper width         6 top margin
//   8 printed length       10 left margin        12 printed width
//  14 bottom margin        16 right margin       18 media class (low byte)
//  19 flags: bit 0 colour, bit 1 fine mode, bit 2 turned 180 degrees,
//     bit 3 cutter control
//  20 label gap or mark    22 left liner         24 side liners present
//  25 no gap or mark       26 right liner
//  28 stored page number (little-endian; 0 here, patched by form registration)
//  30 resolution           32 plane count        33 job kind (1 print, 2 utility)
//  34-35 zero
#include <cstring>

#include "outside/di/escapes.h"
#include "ui/core/records.h"

namespace ktr::difm {

namespace {

constexpr std::uint32_t kDataBytes = 36;
constexpr std::uint8_t kFormatPrint = 3;   // raster lines in multiples of 64 dots
constexpr std::uint8_t kFormatUtility = 2; // printer-made patterns, 32-dot multiples
constexpr std::uint32_t kTenthsPerInch = 254;

constexpr std::uint8_t kFlagColour = 0x1;
constexpr std::uint8_t kFlagFine = 0x2;
constexpr std::uint8_t kFlagTurned = 0x4;
constexpr std::uint8_t kFlagCutter = 0x8;

bool IsDriverRecord(const DevMode& dm) {
    if (dm.dmDriverExtra != kPrivateDevModeSize) return false;
    return std::memcmp(dm.signature, kDevModeSignature, sizeof kDevModeSignature) == 0;
}

// 0.1 mm to dots, to the nearest dot, capped at the 16-bit field.
std::uint16_t Dots(std::uint32_t tenths, std::uint32_t dpi) {
    const std::uint64_t dots = (std::uint64_t{tenths} * dpi + kTenthsPerInch / 2) / kTenthsPerInch;
    return dots > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(dots);
}

} // namespace

} // namespace ktr::difm

using namespace ktr::difm;

KTR_EXPORT std::int32_t DifmGetEsc_p(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, const void* devMode, std::uint32_t kind) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!CanWrite(handle, out, length) || devMode == nullptr) return 0;
        if (kind != kPageSetupPrint && kind != kPageSetupUtility) return 0;
        ktr::DevMode dm;
        std::memcpy(&dm, devMode, sizeof dm);
        if (!IsDriverRecord(dm)) return 0;

        const ktr::PaperRecord& paper = dm.currentPaper;
        // Anything but fine mode prints at the normal resolution.
        const std::uint32_t dpi = dm.dmYResolution == 1200 ? 1200 : 600;
        const std::uint32_t planes = static_cast<std::uint32_t>(dm.colourBlock.planeCount);

        std::uint8_t flags = 0;
        if (planes > 1) flags |= kFlagColour;
        if (dpi == 1200) flags |= kFlagFine;
        if (dm.rotate180 == 1) flags |= kFlagTurned;
        if (dm.cutControl != 0) flags |= kFlagCutter;

        CommandWriter w(out, capacity);
        ShortHeader(w, kLetterPageSetup, kDataBytes);
        w.U8(static_cast<std::uint8_t>(paper.paperKind));
        w.U8(kind == kPageSetupPrint ? kFormatPrint : kFormatUtility);
        w.U16Be(Dots(paper.paperLength, dpi));
        w.U16Be(Dots(paper.paperWidth, dpi));
        w.U16Be(Dots(paper.topMargin, dpi));
        w.U16Be(Dots(paper.printableLength, dpi));
        w.U16Be(Dots(paper.leftMargin, dpi));
        w.U16Be(Dots(paper.printableWidth, dpi));
        w.U16Be(Dots(paper.bottomMargin, dpi));
        w.U16Be(Dots(paper.rightMargin, dpi));
        w.U8(static_cast<std::uint8_t>(dm.colourBlock.mediaCode));
        w.U8(flags);
        w.U16Be(Dots(paper.labelGap, dpi));
        w.U16Be(Dots(paper.leftLiner, dpi));
        w.U8(paper.leftLiner + paper.rightLiner > 0 ? 1 : 0);
        w.U8(paper.labelGap == 0 ? 1 : 0);
        w.U16Be(Dots(paper.rightLiner, dpi));
        w.U16Le(0);
        w.U16Be(static_cast<std::uint16_t>(dpi));
        w.U8(static_cast<std::uint8_t>(planes));
        w.U8(static_cast<std::uint8_t>(kind));
        w.U8(0);
        w.U8(0);
        return w.Finish(length);
    });
}
