// Stored record layouts shared by the driver core and the command library:
// the device mode with its private part, the paper record, the media record
// and the names of the per-printer settings (printer data).
//
// These records are stored by the spooler and cross module boundaries, so
// every field sits at a fixed offset (checked below), integers are
// little-endian and wide text is 16-bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace ktr {

// ---------------------------------------------------------------------------
// Sizes and fixed values of the device mode

inline constexpr std::size_t kDevModeSize = 1384;
inline constexpr std::size_t kPublicDevModeSize = 220;
inline constexpr std::size_t kPrivateDevModeSize = 1164;
inline constexpr std::size_t kPaperRecordSize = 224;
inline constexpr std::size_t kMediaRecordSize = 180;
inline constexpr std::size_t kColourBlockSize = 96;

inline constexpr char16_t kModelName[] = u"Prismalane KTR-9100E";
// The private part begins with this text and its terminator; all six
// characters are compared.
inline constexpr char16_t kDevModeSignature[6] = {u'Z', u'R', u'T', u'4', u'5', 0};

inline constexpr std::uint16_t kDmSpecVersion = 0x401;
inline constexpr std::uint16_t kDmDriverVersion = 0x500;

// dmFields bits
inline constexpr std::uint32_t DM_ORIENTATION = 0x00000001;
inline constexpr std::uint32_t DM_PAPERSIZE = 0x00000002;
inline constexpr std::uint32_t DM_PAPERLENGTH = 0x00000004;
inline constexpr std::uint32_t DM_PAPERWIDTH = 0x00000008;
inline constexpr std::uint32_t DM_SCALE = 0x00000010;
inline constexpr std::uint32_t DM_COPIES = 0x00000100;
inline constexpr std::uint32_t DM_PRINTQUALITY = 0x00000400;
inline constexpr std::uint32_t DM_COLOR = 0x00000800;
inline constexpr std::uint32_t DM_ICMMETHOD = 0x00800000;
// The fields this driver reports: orientation, paper size, length and width,
// copies, print quality, colour and ICM method.
inline constexpr std::uint32_t kDriverFields = 0x800D0F;

// Paper numbers with a meaning of their own.
inline constexpr std::uint32_t kUserDefinedPaper = 256;
inline constexpr std::uint32_t kFirstUserPaper = 336;
inline constexpr std::uint32_t kLastUserPaper = 385;

// ---------------------------------------------------------------------------
// Paper record (224 bytes, lengths in 0.1 mm)

struct PaperRecord {
    std::uint32_t paperTag;        // 0   carried with the record, not interpreted
    std::uint32_t paperNumber;     // 4   dmPaperSize of this paper
    char16_t paperName[64];        // 8   display name
    std::uint32_t fieldMask;       // 136 fields the custom paper dialog offers (non-zero: editable)
    std::uint32_t paperKind;       // 140 media class
    std::uint32_t reserved144;     // 144
    std::uint32_t paperWidth;      // 148 without liners
    std::uint32_t paperLength;     // 152 without gap
    std::uint32_t printableWidth;  // 156
    std::uint32_t printableLength; // 160
    std::uint32_t topMargin;       // 164
    std::uint32_t bottomMargin;    // 168
    std::uint32_t leftMargin;      // 172
    std::uint32_t rightMargin;     // 176
    std::uint32_t labelGap;        // 180
    std::uint32_t leftLiner;       // 184
    std::uint32_t rightLiner;      // 188
    std::uint32_t unitsInch;       // 192 1 = shown in inches (paper pages)
    std::uint8_t reserved196[12];  // 196
    std::uint32_t notPrintable;    // 208 used by the paper pages
    std::uint8_t reserved212[12];  // 212
};

static_assert(sizeof(PaperRecord) == kPaperRecordSize);
static_assert(offsetof(PaperRecord, paperTag) == 0);
static_assert(offsetof(PaperRecord, paperNumber) == 4);
static_assert(offsetof(PaperRecord, paperName) == 8);
static_assert(offsetof(PaperRecord, fieldMask) == 136);
static_assert(offsetof(PaperRecord, paperKind) == 140);
static_assert(offsetof(PaperRecord, paperWidth) == 148);
static_assert(offsetof(PaperRecord, paperLength) == 152);
static_assert(offsetof(PaperRecord, printableWidth) == 156);
static_assert(offsetof(PaperRecord, printableLength) == 160);
static_assert(offsetof(PaperRecord, topMargin) == 164);
static_assert(offsetof(PaperRecord, bottomMargin) == 168);
static_assert(offsetof(PaperRecord, leftMargin) == 172);
static_assert(offsetof(PaperRecord, rightMargin) == 176);
static_assert(offsetof(PaperRecord, labelGap) == 180);
static_assert(offsetof(PaperRecord, leftLiner) == 184);
static_assert(offsetof(PaperRecord, rightLiner) == 188);
static_assert(offsetof(PaperRecord, unitsInch) == 192);
static_assert(offsetof(PaperRecord, notPrintable) == 208);

// Paper kinds (media classes) that the driver treats specially.
inline constexpr std::uint32_t kPaperKindLabelOnLiner = 8; // gap and liners add to the size

// ---------------------------------------------------------------------------
// Media record (one APUI_MEDIADATA entry, 180 bytes)

struct MediaRecord {
    std::uint32_t mediaNumber;    // 0   the device mode's mediaNumber
    char16_t mediaName[64];       // 4   shown in the media drop-down
    std::uint32_t mediaClass;     // 132 the device mode's mediaCode
    std::uint32_t inkDuty[8];     // 136 ink duty percentages 1-8
    std::uint8_t reserved168[12]; // 168
};

static_assert(sizeof(MediaRecord) == kMediaRecordSize);
static_assert(offsetof(MediaRecord, mediaNumber) == 0);
static_assert(offsetof(MediaRecord, mediaName) == 4);
static_assert(offsetof(MediaRecord, mediaClass) == 132);
static_assert(offsetof(MediaRecord, inkDuty) == 136);
static_assert(offsetof(MediaRecord, reserved168) == 168);

// Media numbers whose records carry duty values.
inline constexpr std::uint32_t kFirstDutyMedia = 262;
inline constexpr std::uint32_t kLastDutyMedia = 271;

// ---------------------------------------------------------------------------
// Colour block (96 bytes at device mode offset 488); the colour engine's
// parameter record starts with a verbatim copy of it.

struct ColourBlock {
    std::int32_t planeCount;        // 488 1, 4 or 6
    std::int32_t substitutionOn;    // 492 bit 0 substitution, bit 2 head-shading data
    std::int32_t cyanBalance;       // 496
    std::int32_t magentaBalance;    // 500
    std::int32_t yellowBalance;     // 504
    std::int32_t blackBalance;      // 508
    std::int32_t density;           // 512
    std::int32_t contrast;          // 516
    std::int32_t matchingMode;      // 520
    std::int32_t matchingTable;     // 524
    std::int32_t gammaSelect;       // 528
    std::int32_t halftoneMethod;    // 532
    std::int32_t mediaCode;         // 536
    std::int32_t matchingOff;       // 540
    std::int32_t monochrome;        // 544
    std::int32_t toneSelect;        // 548
    std::int32_t vivid;             // 552
    std::int32_t sharpness;         // 556
    std::uint8_t matchingParams[4]; // 560 not read by the engine
    std::int32_t targetFlags;       // 564 bit 0 and the values 4 and 8 are read by the command library
    std::int32_t processFlags;      // 568
    std::uint8_t reserved572[12];   // 572
};

static_assert(sizeof(ColourBlock) == kColourBlockSize);
static_assert(offsetof(ColourBlock, substitutionOn) == 492 - 488);
static_assert(offsetof(ColourBlock, cyanBalance) == 496 - 488);
static_assert(offsetof(ColourBlock, blackBalance) == 508 - 488);
static_assert(offsetof(ColourBlock, density) == 512 - 488);
static_assert(offsetof(ColourBlock, contrast) == 516 - 488);
static_assert(offsetof(ColourBlock, matchingMode) == 520 - 488);
static_assert(offsetof(ColourBlock, matchingTable) == 524 - 488);
static_assert(offsetof(ColourBlock, gammaSelect) == 528 - 488);
static_assert(offsetof(ColourBlock, halftoneMethod) == 532 - 488);
static_assert(offsetof(ColourBlock, mediaCode) == 536 - 488);
static_assert(offsetof(ColourBlock, matchingOff) == 540 - 488);
static_assert(offsetof(ColourBlock, monochrome) == 544 - 488);
static_assert(offsetof(ColourBlock, toneSelect) == 548 - 488);
static_assert(offsetof(ColourBlock, vivid) == 552 - 488);
static_assert(offsetof(ColourBlock, sharpness) == 556 - 488);
static_assert(offsetof(ColourBlock, matchingParams) == 560 - 488);
static_assert(offsetof(ColourBlock, targetFlags) == 564 - 488);
static_assert(offsetof(ColourBlock, processFlags) == 568 - 488);
static_assert(offsetof(ColourBlock, reserved572) == 572 - 488);

// ---------------------------------------------------------------------------
// Device mode (1384 bytes): the public DEVMODEW part and the private part.

struct DevMode {
    // Public part (220 bytes)
    char16_t dmDeviceName[32];        // 0
    std::uint16_t dmSpecVersion;      // 64
    std::uint16_t dmDriverVersion;    // 66
    std::uint16_t dmSize;             // 68
    std::uint16_t dmDriverExtra;      // 70
    std::uint32_t dmFields;           // 72
    std::int16_t dmOrientation;       // 76
    std::int16_t dmPaperSize;         // 78
    std::int16_t dmPaperLength;       // 80
    std::int16_t dmPaperWidth;        // 82
    std::int16_t dmScale;             // 84
    std::int16_t dmCopies;            // 86
    std::int16_t dmDefaultSource;     // 88
    std::int16_t dmPrintQuality;      // 90
    std::int16_t dmColor;             // 92
    std::int16_t dmDuplex;            // 94
    std::int16_t dmYResolution;       // 96
    std::int16_t dmTTOption;          // 98
    std::int16_t dmCollate;           // 100
    char16_t dmFormName[32];          // 102
    std::uint16_t dmLogPixels;        // 166
    std::uint32_t dmBitsPerPel;       // 168
    std::uint32_t dmPelsWidth;        // 172
    std::uint32_t dmPelsHeight;       // 176
    std::uint32_t dmNup;              // 180
    std::uint32_t dmDisplayFrequency; // 184
    std::uint32_t dmICMMethod;        // 188
    std::uint32_t dmICMIntent;        // 192
    std::uint32_t dmMediaType;        // 196
    std::uint32_t dmDitherType;       // 200
    std::uint32_t dmReserved1;        // 204
    std::uint32_t dmReserved2;        // 208
    std::uint32_t dmPanningWidth;     // 212
    std::uint32_t dmPanningHeight;    // 216

    // Private part (1164 bytes)
    char16_t signature[6];          // 220 "ZRT45" + NUL
    std::uint32_t reserved232;      // 232
    std::uint32_t jobEndValue;      // 236 low 16 bits: value of the job-end command
    std::uint32_t paperOptionA;     // 240 paper page; bits 28-31 are a flag field
    std::uint32_t inchUnits;        // 244 lengths shown in inches
    std::uint32_t scalingOn;        // 248
    std::uint32_t rotate180;        // 252
    PaperRecord currentPaper;       // 256
    std::uint32_t paperCount;       // 480
    std::uint32_t paperOptionD;     // 484
    ColourBlock colourBlock;        // 488
    char16_t entrySetName[64];      // 584
    std::uint32_t entrySetNumber;   // 712 1..11
    std::uint32_t pagesPerSide;     // 716
    std::uint32_t pageBorder;       // 720
    std::uint32_t pageOrder;        // 724 0 normal, 1 reverse, 2 booklet
    std::uint32_t cutControl;       // 728
    std::uint32_t cutValue;         // 732
    std::uint32_t cutInterval;      // 736
    std::uint32_t cutFlags;         // 740
    std::uint32_t formMode;         // 744 bit 31 on; low 4 bits 1 register, 2/3 print over; bit 4 delete
    std::uint32_t formOption;       // 748 1 or 2
    char16_t formName[32];          // 752
    char16_t formPath[260];         // 816 ".ofe" file
    std::uint32_t formPage;         // 1336
    std::uint32_t reserved1340;     // 1340
    std::uint32_t formJobKind;      // 1344
    std::uint32_t monoBands;        // 1348 1: the renderer hands 1-bit bands
    std::uint32_t formPreview;      // 1352
    std::uint32_t mediaNumber;      // 1356
    std::uint32_t orientationFlags; // 1360 bit 1 portrait, bit 2 landscape, bits 11-13 paper checks
    std::uint8_t reserved1364[20];  // 1364
};

static_assert(sizeof(DevMode) == kDevModeSize);
static_assert(offsetof(DevMode, dmDeviceName) == 0);
static_assert(offsetof(DevMode, dmSpecVersion) == 64);
static_assert(offsetof(DevMode, dmDriverVersion) == 66);
static_assert(offsetof(DevMode, dmSize) == 68);
static_assert(offsetof(DevMode, dmDriverExtra) == 70);
static_assert(offsetof(DevMode, dmFields) == 72);
static_assert(offsetof(DevMode, dmOrientation) == 76);
static_assert(offsetof(DevMode, dmPaperSize) == 78);
static_assert(offsetof(DevMode, dmPaperLength) == 80);
static_assert(offsetof(DevMode, dmPaperWidth) == 82);
static_assert(offsetof(DevMode, dmScale) == 84);
static_assert(offsetof(DevMode, dmCopies) == 86);
static_assert(offsetof(DevMode, dmDefaultSource) == 88);
static_assert(offsetof(DevMode, dmPrintQuality) == 90);
static_assert(offsetof(DevMode, dmColor) == 92);
static_assert(offsetof(DevMode, dmDuplex) == 94);
static_assert(offsetof(DevMode, dmYResolution) == 96);
static_assert(offsetof(DevMode, dmTTOption) == 98);
static_assert(offsetof(DevMode, dmCollate) == 100);
static_assert(offsetof(DevMode, dmFormName) == 102);
static_assert(offsetof(DevMode, dmPelsWidth) == 172);
static_assert(offsetof(DevMode, dmPelsHeight) == 176);
static_assert(offsetof(DevMode, dmICMMethod) == 188);
static_assert(offsetof(DevMode, dmICMIntent) == 192);
static_assert(offsetof(DevMode, dmMediaType) == 196);
static_assert(offsetof(DevMode, dmDitherType) == 200);
static_assert(offsetof(DevMode, signature) == 220);
static_assert(offsetof(DevMode, jobEndValue) == 236);
static_assert(offsetof(DevMode, paperOptionA) == 240);
static_assert(offsetof(DevMode, inchUnits) == 244);
static_assert(offsetof(DevMode, scalingOn) == 248);
static_assert(offsetof(DevMode, rotate180) == 252);
static_assert(offsetof(DevMode, currentPaper) == 256);
static_assert(offsetof(DevMode, paperCount) == 480);
static_assert(offsetof(DevMode, paperOptionD) == 484);
static_assert(offsetof(DevMode, colourBlock) == 488);
static_assert(offsetof(DevMode, entrySetName) == 584);
static_assert(offsetof(DevMode, entrySetNumber) == 712);
static_assert(offsetof(DevMode, pagesPerSide) == 716);
static_assert(offsetof(DevMode, pageBorder) == 720);
static_assert(offsetof(DevMode, pageOrder) == 724);
static_assert(offsetof(DevMode, cutControl) == 728);
static_assert(offsetof(DevMode, cutValue) == 732);
static_assert(offsetof(DevMode, cutInterval) == 736);
static_assert(offsetof(DevMode, cutFlags) == 740);
static_assert(offsetof(DevMode, formMode) == 744);
static_assert(offsetof(DevMode, formOption) == 748);
static_assert(offsetof(DevMode, formName) == 752);
static_assert(offsetof(DevMode, formPath) == 816);
static_assert(offsetof(DevMode, formPage) == 1336);
static_assert(offsetof(DevMode, formJobKind) == 1344);
static_assert(offsetof(DevMode, monoBands) == 1348);
static_assert(offsetof(DevMode, formPreview) == 1352);
static_assert(offsetof(DevMode, mediaNumber) == 1356);
static_assert(offsetof(DevMode, orientationFlags) == 1360);

// orientationFlags bits: the orientation asked for, and the paper checks
// that validation applies to a user-defined size.
inline constexpr std::uint32_t kOrientationPortrait = 1u << 1;
inline constexpr std::uint32_t kOrientationLandscape = 1u << 2;
inline constexpr std::uint32_t kCheckLabelGap = 1u << 11;
inline constexpr std::uint32_t kCheckLiners = (1u << 12) | (1u << 13); // both bits

// formMode: bit 31 the stored-form function is on; the low four bits say
// what it does.
inline constexpr std::uint32_t kFormOn = 0x80000000;
inline constexpr std::uint32_t kFormKindMask = 0xF;
inline constexpr std::uint32_t kFormRegister = 1;
inline constexpr std::uint32_t kFormPrint = 2;
inline constexpr std::uint32_t kFormPrintOver = 3;
inline constexpr std::uint32_t kFormDeleteAfterRead = 1u << 4;
// formOption: how the new page and the stored form are merged.
inline constexpr std::uint32_t kFormOptionOverlay = 1;
inline constexpr std::uint32_t kFormOptionKnockOut = 2;

// ---------------------------------------------------------------------------
// Recognising and copying records from outside

// True when `bytes` holds this driver's device mode: dmDriverExtra 1164,
// all six signature characters, and the whole 1384 bytes (a record cut
// short is not one). Reads nothing past the given span.
bool IsDriverDevMode(std::span<const std::uint8_t> bytes);
inline bool IsDriverDevMode(const DevMode& dm) {
    return IsDriverDevMode({reinterpret_cast<const std::uint8_t*>(&dm), sizeof dm});
}

// How many bytes of a record from outside may be copied: dmSize +
// dmDriverExtra, never more than 1384 and never more than the caller has.
std::size_t DevModeCopySize(std::span<const std::uint8_t> bytes);

// Copies a record from outside into `out` under the copy rule; bytes the
// source does not supply are left as they were. Returns the bytes copied.
std::size_t CopyDevModeIn(std::span<const std::uint8_t> source, DevMode& out);

inline std::span<const std::uint8_t> BytesOf(const DevMode& dm) {
    return {reinterpret_cast<const std::uint8_t*>(&dm), sizeof dm};
}
inline std::span<std::uint8_t> BytesOf(DevMode& dm) { return {reinterpret_cast<std::uint8_t*>(&dm), sizeof dm}; }

// ---------------------------------------------------------------------------
// Printer data names: APUI_ user interface, APGD_ print path, APGI_ the
// rendering driver's interface.

namespace pd {
inline constexpr char16_t APGD_BRASTERSKIPFLAG[] = u"APGD_BRASTERSKIPFLAG";
inline constexpr char16_t APGD_BBLOCKSKIPFLAG[] = u"APGD_BBLOCKSKIPFLAG";
inline constexpr char16_t APGD_DWBANDHEIGHT[] = u"APGD_DWBANDHEIGHT";
inline constexpr char16_t APGD_DWMASSDOTCNTBLOCKNUM[] = u"APGD_DWMASSDOTCNTBLOCKNUM";
inline constexpr char16_t APGD_DWMASSDOTCNTBLOCKUNIT[] = u"APGD_DWMASSDOTCNTBLOCKUNIT";
inline constexpr char16_t APGD_DWPEAKDOTCNTBLOCKNUM[] = u"APGD_DWPEAKDOTCNTBLOCKNUM";
inline constexpr char16_t APGD_DWPEAKDOTCNTBLOCKUNIT[] = u"APGD_DWPEAKDOTCNTBLOCKUNIT";
inline constexpr char16_t APGI_BDRIVERCMDFLAG[] = u"APGI_BDRIVERCMDFLAG";
inline constexpr char16_t APGI_BSTRETCHMODEIGNOREFLAG[] = u"APGI_BSTRETCHMODEIGNOREFLAG";
inline constexpr char16_t APGD_DWMCC4DEVFLAG[] = u"APGD_DWMCC4DEVFLAG";
inline constexpr char16_t APGD_MCC4DUTYPARAM[] = u"APGD_MCC4DUTYPARAM";
inline constexpr char16_t APGD_HSDATA[] = u"APGD_HSDATA";
inline constexpr char16_t APGD_RECEIPTCOL[] = u"APGD_RECEIPTCOL";
inline constexpr char16_t APGD_RECEIPTCOLMSG[] = u"APGD_RECEIPTCOLMSG";
inline constexpr char16_t APGD_RECEIPTCOLDEVMODE[] = u"APGD_RECEIPTCOLDEVMODE";
inline constexpr char16_t APUI_PAPERINFO[] = u"APUI_PAPERINFO";
inline constexpr char16_t APUI_PAPERNUM[] = u"APUI_PAPERNUM";
inline constexpr char16_t APUI_PAPERSUPCOUNT[] = u"APUI_PAPERSUPCOUNT";
inline constexpr char16_t APUI_PAPERUSERMAX[] = u"APUI_PAPERUSERMAX";
inline constexpr char16_t APUI_MEDIADATA[] = u"APUI_MEDIADATA";
inline constexpr char16_t APUI_MEDIADATACOUNT[] = u"APUI_MEDIADATACOUNT";
inline constexpr char16_t APUI_DWSLEEPTIMER[] = u"APUI_DWSLEEPTIMER";
inline constexpr char16_t APUI_BSCALING[] = u"APUI_BSCALING";
inline constexpr char16_t APUI_DWPRINTLAYOUT[] = u"APUI_DWPRINTLAYOUT";
inline constexpr char16_t APUI_AUTOCUTTER[] = u"APUI_AUTOCUTTER";
inline constexpr char16_t APUI_BUTILITY[] = u"APUI_BUTILITY";
inline constexpr char16_t APUI_BREGPOSITION_BK[] = u"APUI_BREGPOSITION_BK";
inline constexpr char16_t APUI_DWBUTTONFLG[] = u"APUI_DWBUTTONFLG";
inline constexpr char16_t APUI_REGPOSITION[] = u"APUI_REGPOSITION";
inline constexpr char16_t APUI_REGPAPERTYPE[] = u"APUI_REGPAPERTYPE";
inline constexpr char16_t APUI_BYINKWSRESETFLAG[] = u"APUI_BYINKWSRESETFLAG";
inline constexpr char16_t APUI_DWCUTSTOPPOS[] = u"APUI_DWCUTSTOPPOS";
inline constexpr char16_t APUI_DWCUTPOS[] = u"APUI_DWCUTPOS";
inline constexpr char16_t APUI_SPECIALSET[] = u"APUI_SPECIALSET";
inline constexpr char16_t APUI_SPECIALSET_02[] = u"APUI_SPECIALSET_02";
inline constexpr char16_t APUI_SPECIALSET_03[] = u"APUI_SPECIALSET_03";
inline constexpr char16_t APUI_SPECIALTEAROFF[] = u"APUI_SPECIALTEAROFF";
inline constexpr char16_t APUI_DWSTMONSTARTFLAG[] = u"APUI_DWSTMONSTARTFLAG";
inline constexpr char16_t APUI_DRVHELPNAME[] = u"APUI_DRVHELPNAME";
inline constexpr char16_t APUI_ENTRYSET[] = u"APUI_ENTRYSET";
inline constexpr char16_t APUI_ENTRYSETDEFNUM[] = u"APUI_ENTRYSETDEFNUM";
inline constexpr char16_t APUI_ENTRYSETNUM[] = u"APUI_ENTRYSETNUM";
inline constexpr char16_t APUI_ENTRYSETMAXNUM[] = u"APUI_ENTRYSETMAXNUM";
inline constexpr char16_t APUI_PRINTER_SN[] = u"APUI_PRINTER_SN";
} // namespace pd

} // namespace ktr
