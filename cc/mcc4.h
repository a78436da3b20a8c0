// Public interface of the colour engine ZRT45CC: the colour job parameter
// record, the five entry points the library exports by name, the pointer
// types its callers resolve them into, and the constants of the record.
//
// The command library fills one Mcc4Params per document, keeps it at the same
// address for the life of the engine context and changes only lineIndex
// between lines. The engine reads the record's layout fields (plane count,
// methods, formats, flags, line width) once in MCC4Init / MCC4Reset and
// rereads lineIndex and the two duty groups on every line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"
#include "ui/core/records.h"

namespace ktr {

// ---------------------------------------------------------------------------
// Library and entry point names (loaded at run time by name)

inline constexpr char16_t kMcc4LibraryName[] = u"ZRT45CC";
inline constexpr char kMcc4InitName[] = "MCC4Init";
inline constexpr char kMcc4ResetName[] = "MCC4Reset";
inline constexpr char kMcc4ExecutionName[] = "MCC4Execution";
inline constexpr char kMcc4CloseName[] = "MCC4Close";
inline constexpr char kMcc4PreviewName[] = "MCC4Preview";

// ---------------------------------------------------------------------------
// Receipt-colour entry (one 8-byte entry of APGD_RECEIPTCOL)

struct Mcc4ReceiptColour {
    std::uint8_t flags;          // 0 kReceiptColour* bits
    std::uint8_t source[3];      // 1 document colour: red, green, blue
    std::uint8_t replacement[3]; // 4 printed colour: red, green, blue
    std::uint8_t identifier;     // 7 registration number
};

static_assert(sizeof(Mcc4ReceiptColour) == 8);
static_assert(offsetof(Mcc4ReceiptColour, source) == 1);
static_assert(offsetof(Mcc4ReceiptColour, replacement) == 4);
static_assert(offsetof(Mcc4ReceiptColour, identifier) == 7);

inline constexpr std::uint8_t kReceiptColourSelected = 0x01;
inline constexpr std::uint8_t kReceiptColourFixedDuty = 0x02;
inline constexpr std::uint8_t kReceiptColoursOn = 0x10;
// An entry is used only when it is selected and receipt colours are on.
inline constexpr std::uint8_t kReceiptColourActive = kReceiptColourSelected | kReceiptColoursOn;
// Duty of every plane for a pixel replaced by an entry with the fixed-duty flag.
inline constexpr std::uint8_t kReceiptColourDuty = 165;

// ---------------------------------------------------------------------------
// Colour job parameter record (192 bytes)

inline constexpr std::size_t kMcc4ParamsSize = 192;

// Byte order of singleInkDuty and mixedInkDuty (and of APGD_MCC4DUTYPARAM).
inline constexpr int kDutyBlack = 0;
inline constexpr int kDutyCyan = 1;
inline constexpr int kDutyMagenta = 2;
inline constexpr int kDutyYellow = 3;

struct Mcc4Params {
    ColourBlock colour;                         // 0   copy of the device mode's colour block
    std::uint8_t singleInkDuty[4];              // 96  K, C, M, Y: pixels with at most one ink
    std::uint32_t lineWidth;                    // 100 pixels per line
    std::uint32_t lineCount;                    // 104 lines of the bitmap (preview only)
    std::uint32_t lineIndex;                    // 108 current line of the page, 0 first
    std::uint32_t inputFormat;                  // 112 kMcc4Input*
    std::uint8_t callerReserved116[4];          // 116 not read by the engine
    std::int32_t headShadingOffset[4];          // 120 per head row; not read by the engine
    std::uint8_t callerReserved136[8];          // 136
    const std::uint8_t* headShadingData;        // 144 APGD_HSDATA or null; not read by the engine
    std::uint8_t callerReserved152[12];         // 152
    std::uint32_t substitutionCount;            // 164 receipt-colour entries
    const Mcc4ReceiptColour* substitutionTable; // 168 APGD_RECEIPTCOL or null
    std::uint8_t callerReserved176[8];          // 176
    std::uint32_t deviceFlags;                  // 184 APGD_DWMCC4DEVFLAG, kMcc4Device* bits
    std::uint8_t mixedInkDuty[4];               // 188 K, C, M, Y: pixels with two or more inks
};

static_assert(sizeof(Mcc4Params) == kMcc4ParamsSize);
static_assert(offsetof(Mcc4Params, colour) == 0);
static_assert(offsetof(Mcc4Params, singleInkDuty) == 96);
static_assert(offsetof(Mcc4Params, lineWidth) == 100);
static_assert(offsetof(Mcc4Params, lineCount) == 104);
static_assert(offsetof(Mcc4Params, lineIndex) == 108);
static_assert(offsetof(Mcc4Params, inputFormat) == 112);
static_assert(offsetof(Mcc4Params, callerReserved116) == 116);
static_assert(offsetof(Mcc4Params, headShadingOffset) == 120);
static_assert(offsetof(Mcc4Params, callerReserved136) == 136);
static_assert(offsetof(Mcc4Params, headShadingData) == 144);
static_assert(offsetof(Mcc4Params, callerReserved152) == 152);
static_assert(offsetof(Mcc4Params, substitutionCount) == 164);
static_assert(offsetof(Mcc4Params, substitutionTable) == 168);
static_assert(offsetof(Mcc4Params, callerReserved176) == 176);
static_assert(offsetof(Mcc4Params, deviceFlags) == 184);
static_assert(offsetof(Mcc4Params, mixedInkDuty) == 188);

// inputFormat codes. Bit 30 selects CMYK input, bit 1 planar input, bit 31
// the 3-byte pixel.
inline constexpr std::uint32_t kMcc4InputRgb = 1;                  // R, G, B, ignored byte
inline constexpr std::uint32_t kMcc4InputRgb3 = 0x80000001u;       // R, G, B
inline constexpr std::uint32_t kMcc4InputRgbPlanar = 2;            // R plane, G plane, B plane
inline constexpr std::uint32_t kMcc4InputRgbPlanar3 = 0x80000002u; // same layout as 2
inline constexpr std::uint32_t kMcc4InputCmyk = 0x40000001u;       // C, M, Y, K
inline constexpr std::uint32_t kMcc4InputCmykPlanar = 0x40000002u; // C, M, Y, K planes
inline constexpr std::uint32_t kMcc4InputCmykBit = 0x40000000u;
inline constexpr std::uint32_t kMcc4InputPlanarBit = 0x2u;
inline constexpr std::uint32_t kMcc4InputThreeByteBit = 0x80000000u;

// deviceFlags bits
inline constexpr std::uint32_t kMcc4DeviceLinearToneCurves = 0x1;        // TRC 126
inline constexpr std::uint32_t kMcc4DeviceNeutralBlackGeneration = 0x10; // UCABG 119
inline constexpr std::uint32_t kMcc4DeviceNoBlackGeneration = 0x20;
inline constexpr std::uint32_t kMcc4DeviceSkipMatching = 0x40;
inline constexpr std::uint32_t kMcc4DevicePrimaryColours =
    0x100; // exactly this value: primary-colour separation; as a bit: skip matching
inline constexpr std::uint32_t kMcc4DeviceCallerDuties = 0x400;
inline constexpr std::uint32_t kMcc4DeviceCallerMixedDuties = 0x800;
inline constexpr std::uint32_t kMcc4DeviceSimpleBlackGeneration = 0x2000;
inline constexpr std::uint32_t kMcc4DeviceEightBitOutput = 0x4000; // exactly this value: 8-bit planes out
inline constexpr std::uint32_t kMcc4DeviceDumpRgb = 0x8000;
inline constexpr std::uint32_t kMcc4DeviceLogInput = 0x10000;
inline constexpr std::uint32_t kMcc4DeviceLogMatched = 0x20000;
inline constexpr std::uint32_t kMcc4DeviceLogResult = 0x40000;

// Values of the colour block fields the engine interprets.
inline constexpr std::int32_t kMcc4PlanesBlack = 1;
inline constexpr std::int32_t kMcc4PlanesColour = 4;
inline constexpr std::int32_t kMcc4PlanesSix = 6; // sizes the command library's bands; refused by the engine
inline constexpr std::int32_t kMcc4SubstitutionBit = 0x1;
inline constexpr std::int32_t kMcc4MatchingTable3D = 0;
inline constexpr std::int32_t kMcc4MatchingNone = 6;
inline constexpr std::int32_t kMcc4MatchingEmulation = 7;
inline constexpr std::int32_t kMcc4HalftoneDither = 1;
inline constexpr std::int32_t kMcc4HalftoneErrorDiffusion = 2;
inline constexpr std::int32_t kMcc4HalftoneFineErrorDiffusion = 3;
inline constexpr std::int32_t kMcc4ProcessQuantiseNodes = 0x1;
inline constexpr std::int32_t kMcc4ProcessSimpleBlack = 0x2; // also: no total ink limit

// ---------------------------------------------------------------------------
// Colour preview

// previewSettings is the colour block from cyanBalance on.
inline constexpr std::size_t kMcc4PreviewSettingsOffset = offsetof(ColourBlock, cyanBalance);
inline constexpr std::size_t kMcc4PreviewSettingsSize = 80;

inline constexpr std::int32_t kMcc4PreviewDone = 1;
inline constexpr std::int32_t kMcc4PreviewNullPointer = 0;
inline constexpr std::int32_t kMcc4PreviewNot24Bit = -1;
inline constexpr std::int32_t kMcc4PreviewCompressed = -2;
inline constexpr std::int32_t kMcc4PreviewNoGamma = -3;
inline constexpr std::int32_t kMcc4PreviewSameBitmap = -4;
// The header's size, width or height is unusable (header under 40 bytes,
// width or height 0, or a bitmap beyond the preview's limits).
inline constexpr std::int32_t kMcc4PreviewBadSize = -5;

// The engine context behind a handle; opaque to callers.
struct Mcc4Context;

} // namespace ktr

// ---------------------------------------------------------------------------
// Entry points

// A new context for the job described by *params, or null. The engine keeps
// the pointer and writes the duties it settles on into the record.
KTR_EXPORT ktr::Mcc4Context* MCC4Init(ktr::Mcc4Params* params);
// Closes `handle` (if not null) and returns MCC4Init(params); null when the
// close or the init fails. The old handle is gone in any case.
KTR_EXPORT ktr::Mcc4Context* MCC4Reset(ktr::Mcc4Context* handle, ktr::Mcc4Params* params);
// Converts one line; 1 on success, 0 on failure. `out` must be cleared by
// the caller: planeCount bit planes of (lineWidth + 7) / 8 bytes, or with
// deviceFlags exactly 0x4000 planeCount planes of lineWidth bytes.
KTR_EXPORT std::int32_t MCC4Execution(ktr::Mcc4Context* handle, const std::uint8_t* in, std::uint8_t* out);
// Writes the diagnostic logs and frees the context; 1, or 0 for null.
KTR_EXPORT std::int32_t MCC4Close(ktr::Mcc4Context* handle);
// Renders a preview of a packed 24-bit bitmap; kMcc4Preview* results.
KTR_EXPORT std::int32_t MCC4Preview(const void* src, void* dst, const void* previewSettings);

namespace ktr {

using Mcc4InitFn = Mcc4Context* (*)(Mcc4Params*);
using Mcc4ResetFn = Mcc4Context* (*)(Mcc4Context*, Mcc4Params*);
using Mcc4ExecutionFn = std::int32_t (*)(Mcc4Context*, const std::uint8_t*, std::uint8_t*);
using Mcc4CloseFn = std::int32_t (*)(Mcc4Context*);
using Mcc4PreviewFn = std::int32_t (*)(const void*, void*, const void*);

} // namespace ktr
