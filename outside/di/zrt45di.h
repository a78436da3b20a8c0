// ZRT45DI: the device-information library of the KTR-9100E. It holds the
// model's data: printer command escapes, capability tables, user-interface
// texts and messages, and factory defaults. The command library, the driver
// core and the status monitor link with it (or load it by name).
//
// Conventions of every entry point:
// - C linkage, handles are 64-bit, wide text is UTF-16 (char16_t);
// - a function returns non-zero on success and 0 on failure, except where
//   the comment says it returns a count or a value;
// - nothing here keeps global mutable state: a handle is a small counted
//   object, and any number of threads may use the library at once.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace ktr::difm {

// The only mapper kind the library answers.
inline constexpr std::uint32_t kMapperKind = 127;

// The model name a handle can be asked for. A printer of this driver, or a
// device mode whose leading device name is the model name, maps as well; so
// does the short family name the status monitor uses.
inline constexpr char16_t kModelName[] = u"Prismalane KTR-9100E";
inline constexpr char16_t kFamilyName[] = u"ZRT45";

// ---------------------------------------------------------------------------
// Message-box styles carried by DifmGetRealDataMsg (MessageBoxW values).

inline constexpr std::uint32_t kMbOk = 0x00;
inline constexpr std::uint32_t kMbOkCancel = 0x01;
inline constexpr std::uint32_t kMbYesNo = 0x04;
inline constexpr std::uint32_t kMbRetryCancel = 0x05;
inline constexpr std::uint32_t kMbIconStop = 0x10;
inline constexpr std::uint32_t kMbIconQuestion = 0x20;
inline constexpr std::uint32_t kMbIconExclamation = 0x30;
inline constexpr std::uint32_t kMbIconInformation = 0x40;

// ---------------------------------------------------------------------------
// Factory-default ids (DifmLoadRegData / DifmLoadDefValues).

inline constexpr std::uint32_t kIdDefaultResolution = 1006; // two 32-bit dpi values (x, y)
inline constexpr std::uint32_t kIdRasterSkip = 2000;
inline constexpr std::uint32_t kIdDriverCommand = 2001;
inline constexpr std::uint32_t kIdSleepTimer = 2004;
inline constexpr std::uint32_t kIdScaling = 2005;
inline constexpr std::uint32_t kIdPrintLayout = 2006;
inline constexpr std::uint32_t kIdAutoCutter = 2007;
inline constexpr std::uint32_t kIdUtility = 2008;
inline constexpr std::uint32_t kIdRegPositionBk = 2009;
inline constexpr std::uint32_t kIdMcc4DevFlag = 2010;
inline constexpr std::uint32_t kIdStretchModeIgnore = 2011;
inline constexpr std::uint32_t kIdInkWsReset = 2012;
inline constexpr std::uint32_t kIdButtonFlags = 2013;
inline constexpr std::uint32_t kIdBandHeight = 2015;
inline constexpr std::uint32_t kIdMassDotBlockNum = 2016;
inline constexpr std::uint32_t kIdMassDotBlockUnit = 2017;
inline constexpr std::uint32_t kIdPeakDotBlockNum = 2018;
inline constexpr std::uint32_t kIdPeakDotBlockUnit = 2019;
inline constexpr std::uint32_t kIdCutStopPos = 2020;
inline constexpr std::uint32_t kIdCutPos = 2021;
inline constexpr std::uint32_t kIdPaperSupCount = 2024;
inline constexpr std::uint32_t kIdPaperUserMax = 2025;
inline constexpr std::uint32_t kIdPaperNum = 2026;
inline constexpr std::uint32_t kIdEntrySetDefNum = 2027;
inline constexpr std::uint32_t kIdEntrySetNum = 2028;
inline constexpr std::uint32_t kIdEntrySetMaxNum = 2029;
inline constexpr std::uint32_t kIdDefaultPaper = 2030;

// ---------------------------------------------------------------------------
// Capability lists

inline constexpr std::uint32_t kColourListEntryBytes = 64; // names of the colour lists
inline constexpr std::uint32_t kBinNameChars = 24;         // bin names, as DC_BINNAMES
inline constexpr char16_t kEmulationTargetName[] = u"Q-517K";

// ---------------------------------------------------------------------------
// Printer command framing. Every command is ESC, a letter, then:
// - "F": 32-bit little-endian data length and two further bytes (8-byte
//   header); the data follows separately;
// - "m": 16-bit little-endian block count, then the blocks, each a
//   big-endian 16-bit identifier, a big-endian 16-bit length and the data;
// - "K" and "s": 16-bit little-endian length 4 and four data bytes;
// - any other letter: 16-bit little-endian data length, then the data.
// The escape functions write complete commands; for "f" and "F" the command
// is the header alone and the caller sends the raster data after it.

inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kLetterJobStart = 'K';
inline constexpr std::uint8_t kLetterPrintSetup = 'b';
inline constexpr std::uint8_t kLetterPageSetup = 'p';
inline constexpr std::uint8_t kLetterCopies = 'n';
inline constexpr std::uint8_t kLetterBandFormat = 'u';
inline constexpr std::uint8_t kLetterSkipLines = 'e';
inline constexpr std::uint8_t kLetterSkipPlanes = 'E';
inline constexpr std::uint8_t kLetterRaster = 'f';
inline constexpr std::uint8_t kLetterRasterLong = 'F';
inline constexpr std::uint8_t kLetterEnd = 's';
inline constexpr std::uint8_t kLetterSetting = 'm';
inline constexpr std::uint8_t kLetterUtility = 'c';
inline constexpr std::uint8_t kLetterUtilityPrint = 'z';

inline constexpr std::uint32_t kShortHeaderBytes = 4;   // ESC, letter, 16-bit length
inline constexpr std::uint32_t kLongHeaderBytes = 8;    // "F"
inline constexpr std::uint32_t kFixedCommandBytes = 8;  // "K" and "s"
inline constexpr std::uint32_t kEndFlagsIndex = 7;      // "s": the cutter flags byte, set by the caller
inline constexpr std::uint32_t kMaxShortRaster = 65535; // largest "f" data length
inline constexpr std::uint32_t kCommandBufferBytes = 4096;

// "p" kinds
inline constexpr std::uint32_t kPageSetupPrint = 1;
inline constexpr std::uint32_t kPageSetupUtility = 2;
inline constexpr std::uint32_t kPageSetupDataBytes = 32;

// "b" compression modes
inline constexpr std::uint32_t kCompressionNone = 0;
inline constexpr std::uint32_t kCompressionPackBits = 1;

// "s" phases
inline constexpr std::uint8_t kPhasePageEnd = 1;
inline constexpr std::uint8_t kPhaseJobEnd = 2;

// "u" plane codes: 1 black; 2 black and the extra plane; 3 CMYK;
// 4 CMYK and the extra plane; 5 CMYK with light cyan and light magenta;
// 6 those six and the extra plane.
inline constexpr std::uint32_t kPlaneCodeMono = 1;
inline constexpr std::uint32_t kPlaneCodeMonoExtra = 2;
inline constexpr std::uint32_t kPlaneCodeFour = 3;
inline constexpr std::uint32_t kPlaneCodeFourExtra = 4;
inline constexpr std::uint32_t kPlaneCodeSix = 5;
inline constexpr std::uint32_t kPlaneCodeSixExtra = 6;

// Sizes of the parameter blocks of "m" and "z".
inline constexpr std::uint32_t kSettingBlockBytes = 128;
inline constexpr std::uint32_t kUtilityPrintBlockBytes = 5;

} // namespace ktr::difm

// ---------------------------------------------------------------------------
// Handles

// Returns a model handle for the model name, the family name, a printer of
// this driver, or a device mode (read as wide text: its leading device
// name); 0 when kind is not 127 or the name is not this model's.
KTR_EXPORT std::uint64_t DifmMapper(std::uint32_t kind, const char16_t* name);
// Releases a handle; 0 for a wrong kind or a handle that is not live.
KTR_EXPORT std::int32_t DifmUnMapper(std::uint32_t kind, std::uint64_t handle);

// ---------------------------------------------------------------------------
// Texts and messages. With a null buffer *bytes receives the text's size in
// bytes, without the terminator. With a buffer, *bytes is the buffer's size:
// the text is written with a terminator, cut to whole characters when the
// buffer is too small, and *bytes becomes the bytes of text written. 0 for
// an unknown number, a bad handle, a null size or a buffer too small even
// for the terminator.

KTR_EXPORT std::int32_t DifmGetRealDataStr(std::uint64_t handle, std::uint32_t id, char16_t* buffer,
                                           std::uint32_t* bytes);
// Same protocol for both the text and the caption; the two are sized and
// filled independently (either buffer may be null for a size query; caption
// and captionBytes both null leave the caption out). style may be null.
KTR_EXPORT std::int32_t DifmGetRealDataMsg(std::uint64_t handle, std::uint32_t id, char16_t* text,
                                           std::uint32_t* textBytes, char16_t* caption, std::uint32_t* captionBytes,
                                           std::uint32_t* style);

// ---------------------------------------------------------------------------
// Factory defaults: size 4 for a 32-bit value, 8 for the resolution pair.

KTR_EXPORT std::int32_t DifmLoadRegData(std::uint64_t handle, std::uint32_t id, void* out, std::uint32_t size);
KTR_EXPORT std::int32_t DifmLoadDefValues(std::uint64_t handle, std::uint32_t id, void* out, std::uint32_t size);

// ---------------------------------------------------------------------------
// Paper and media tables. Counts are returned; 0 on failure.

// Null buffer: the number of papers. number 0: fills every 224-byte record.
// Otherwise fills the one record of that paper number (returns 1), 0 if unknown.
KTR_EXPORT std::int32_t DifmGetPaperInfo(std::uint64_t handle, void* buffer, std::uint32_t number);
KTR_EXPORT std::int32_t DifmGetMediaDataCnt(std::uint64_t handle);
// Fills every 180-byte media record; returns the count.
KTR_EXPORT std::int32_t DifmGetMediaData(std::uint64_t handle, void* buffer);

// ---------------------------------------------------------------------------
// Capabilities. List functions return the entry count and fill `out` when it
// is not null; scalar functions return the value. -1 for a bad handle.

KTR_EXPORT std::int32_t DifmGetCopiesInf(std::uint64_t handle);                     // maximum copies
KTR_EXPORT std::int32_t DifmGetEnumResolutionsInf(std::uint64_t handle, void* out); // (x, y) 32-bit dpi pairs
KTR_EXPORT std::int32_t DifmGetResolutionInf(std::uint64_t handle,
                                             void* out); // resolution names, 64 bytes each, same order
KTR_EXPORT std::int32_t DifmGetColorMophingInf(std::uint64_t handle, void* out);     // colour mode names, 64 bytes each
KTR_EXPORT std::int32_t DifmGetColorMophingMcc3Inf(std::uint64_t handle, void* out); // emulation colour modes
KTR_EXPORT std::int32_t DifmGetGammaInf(std::uint64_t handle, void* out);            // gamma names (gammaSelect 1..3)
KTR_EXPORT std::int32_t DifmGetGammaMcc3Inf(std::uint64_t handle, void* out);        // emulation gamma names
KTR_EXPORT std::int32_t DifmGetCurveMcc3Inf(std::uint64_t handle, void* out);        // emulation curve names
KTR_EXPORT std::int32_t DifmGetMatchingMcc3Inf(std::uint64_t handle, void* out);     // emulation matching names
KTR_EXPORT std::int32_t DifmGetTargetTypeInf(std::uint64_t handle, void* out); // target types; the first is "Q-517K"
KTR_EXPORT std::int32_t DifmGetNupInf(std::uint64_t handle, void* out);        // pages per sheet, 32-bit each
KTR_EXPORT std::int32_t DifmGetBinNamesInf(std::uint64_t handle, void* out);   // 24 char16_t per bin
// Extents: `out` (when not null) receives two 32-bit values, width and
// length in 0.1 mm; the result packs them as width | length << 16.
KTR_EXPORT std::int32_t DifmGetDeviceCapsMinExtentInf(std::uint64_t handle, void* out);
KTR_EXPORT std::int32_t DifmGetDeviceCapsMaxExtentInf(std::uint64_t handle, void* out);
KTR_EXPORT std::int32_t DifmGetDuplexInf(std::uint64_t handle);        // 0: simplex only
KTR_EXPORT std::int32_t DifmGetTrueTypeInf(std::uint64_t handle);      // DCTT_ bits
KTR_EXPORT std::int32_t DifmGetOrientationInf(std::uint64_t handle);   // landscape rotation in degrees
KTR_EXPORT std::int32_t DifmGetCollateInf(std::uint64_t handle);       // 1 when collating is offered
KTR_EXPORT std::int32_t DifmGetPrintRateInf(std::uint64_t handle);     // in the unit below
KTR_EXPORT std::int32_t DifmGetPrintRateUnitInf(std::uint64_t handle); // PRINTRATEUNIT_ value
KTR_EXPORT std::int32_t DifmGetPrintRatePPMInf(std::uint64_t handle);  // pages per minute
KTR_EXPORT std::int32_t DifmGetPrinterMemInf(std::uint64_t handle);    // kilobytes
KTR_EXPORT std::int32_t DifmGetStapleInf(std::uint64_t handle);        // 0: no stapler
KTR_EXPORT std::int32_t DifmGetColorDeviceInf(std::uint64_t handle);   // 1: colour printer

// ---------------------------------------------------------------------------
// Escapes: each writes one command into out[0 .. capacity) and sets *length
// to its size. They fail (0, nothing promised in out) when the command does
// not fit or a parameter is invalid.

KTR_EXPORT std::int32_t DifmGetEsc_K(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length);
// mode: raster compression (1 = PackBits).
KTR_EXPORT std::int32_t DifmGetEsc_b(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint32_t mode);
// devMode: a 1384-byte device mode of this driver; kind 1 print, 2 utility job.
KTR_EXPORT std::int32_t DifmGetEsc_p(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, const void* devMode, std::uint32_t kind);
KTR_EXPORT std::int32_t DifmGetEsc_n(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint16_t copies);
KTR_EXPORT std::int32_t DifmGetEsc_u(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint32_t planeBandBytes, std::uint32_t planeCode);
KTR_EXPORT std::int32_t DifmGetEsc_e(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint16_t lines);
KTR_EXPORT std::int32_t DifmGetEsc_E(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint16_t count);
// Raster record headers; dataLength at most 65535 for "f".
KTR_EXPORT std::int32_t DifmGetEsc_f(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint32_t dataLength);
KTR_EXPORT std::int32_t DifmGetEsc_F(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint32_t dataLength);
// phase 1 page end, 2 job end. Byte 7 of the command is left 0 for the
// caller's cutter flags.
KTR_EXPORT std::int32_t DifmGetEsc_s(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint16_t value, std::uint8_t phase);
// block128: the 128-byte page-end parameter block or a setting parameter
// block (16-bit count 1..3 at offset 0). The page-end block is recognised by
// byte 36 = 2; its pointer at 40 is the page's peak table of 6 x peakBlocks
// 32-bit values, one slot per plane: one reported plane (byte 84 = 1) is
// read from slot 3, n planes from slots 0..n-1. The pointer at 72, used when
// the 32-bit flag at 80 is 1, holds peakBlocks values of the extra plane.
KTR_EXPORT std::int32_t DifmGetEsc_m(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, const void* block128);
KTR_EXPORT std::int32_t DifmGetEsc_c(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, std::uint32_t code);
// block5: {mode, 0, 0, 1, 1}.
KTR_EXPORT std::int32_t DifmGetEsc_z(std::uint64_t handle, std::uint32_t capacity, std::uint8_t* out,
                                     std::uint32_t* length, const void* block5);
