// Shared helpers of the engine tests: a job record with the device mode's
// default colour block, and a context that closes itself.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "cc/context.h"
#include "cc/mcc4.h"

namespace ktr::cc::test {

// The colour block's defaults: four planes, no matching, GAMMA 1.8, fine
// error diffusion, media 1, node quantisation on; 4-byte RGB input.
inline Mcc4Params DefaultParams(std::uint32_t width) {
    Mcc4Params p;
    std::memset(&p, 0, sizeof p);
    p.colour.planeCount = kMcc4PlanesColour;
    p.colour.matchingMode = kMcc4MatchingNone;
    p.colour.gammaSelect = 2;
    p.colour.halftoneMethod = kMcc4HalftoneFineErrorDiffusion;
    p.colour.mediaCode = 1;
    p.colour.toneSelect = 255;
    p.colour.matchingParams[0] = 4;
    p.colour.matchingParams[1] = 1;
    p.colour.matchingParams[2] = 1;
    p.colour.targetFlags = 2;
    p.colour.processFlags = kMcc4ProcessQuantiseNodes;
    p.lineWidth = width;
    p.inputFormat = kMcc4InputRgb;
    return p;
}

// Duties of 255 in both groups, so amounts reach the halftoning unscaled.
inline void FullDuties(Mcc4Params& p) {
    p.deviceFlags |= kMcc4DeviceCallerDuties | kMcc4DeviceCallerMixedDuties;
    std::memset(p.singleInkDuty, 255, 4);
    std::memset(p.mixedInkDuty, 255, 4);
}

struct Closer {
    void operator()(Mcc4Context* c) const { MCC4Close(c); }
};
using Context = std::unique_ptr<Mcc4Context, Closer>;

inline Context Open(Mcc4Params& p) { return Context(MCC4Init(&p)); }

// A 4-byte-per-pixel RGB line.
inline std::vector<std::uint8_t> RgbLine(const std::vector<std::array<std::uint8_t, 3>>& pixels) {
    std::vector<std::uint8_t> line;
    for (const auto& px : pixels) line.insert(line.end(), {px[0], px[1], px[2], 0});
    return line;
}

inline std::vector<std::uint8_t> FlatLine(std::uint32_t width, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> line;
    for (std::uint32_t x = 0; x < width; ++x) line.insert(line.end(), {r, g, b, 0});
    return line;
}

} // namespace ktr::cc::test
