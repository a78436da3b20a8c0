// The rendering driver's device record, tagged "APPDEV". The rendering
// driver allocates and fills it; the command library reads the fields below
// and keeps the engine and stored-form state it needs across channels here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cc/mcc4.h"
#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr::gd {

inline constexpr char16_t kDeviceRecordTag[7] = {u'A', u'P', u'P', u'D', u'E', u'V', 0};
inline constexpr std::uint32_t kLayoutLines = 1; // band rows are page lines; anything else: rotated
inline constexpr std::uint64_t kStartCommandsSent = 0x1;
inline constexpr std::size_t kHeldCommandBytes = 4096;

struct DeviceRecord {
    char16_t tag[8];                              // 0    "APPDEV" and NUL
    std::uint64_t startFlags;                     // 16   bit 0: job start commands already sent
    std::uint8_t reserved24[8];                   // 24
    std::uint32_t rotatedExtent;                  // 32   band extent of the 1-bit rotated path
    std::uint8_t reserved36[20];                  // 36
    std::uint8_t* bandBits;                       // 56
    port::PrinterHandle printer;                  // 64
    std::uint32_t bandLayout;                     // 72   1: rows are page lines
    std::uint32_t reserved76;                     // 76
    std::uint32_t bandNumber;                     // 80   from 1
    std::uint32_t bandCount;                      // 84
    std::uint32_t extent88;                       // 88   layout 1: pixels per line; rotated: lines in the band
    std::uint32_t extent92;                       // 92   layout 1: lines in the band; rotated: pixels per page line
    std::uint32_t sourceStride;                   // 96   bytes per source row (layout 1)
    std::uint32_t pageLines;                      // 100
    std::uint8_t reserved104[16];                 // 104
    PaperRecord paper;                            // 120
    DevMode devMode;                              // 344
    std::uint8_t reserved1728[32];                // 1728
    std::uint32_t pagesInJob;                     // 1760
    std::uint32_t pagesSinceCut;                  // 1764
    void* formFile;                               // 1768
    std::uint8_t* formData;                       // 1776
    std::uint32_t formDataSize;                   // 1784
    std::uint16_t storedPageCount;                // 1788
    std::uint16_t reserved1790;                   // 1790
    void* storedPages;                            // 1792
    std::uint16_t lastStoredPage;                 // 1800
    std::uint16_t storedPageInUse;                // 1802
    std::uint8_t heldCommands[kHeldCommandBytes]; // 1804 job and page start kept back
    std::uint32_t heldLength;                     // 5900
    Mcc4CloseFn mcc4Close;                        // 5904
    Mcc4ExecutionFn mcc4Execution;                // 5912
    Mcc4InitFn mcc4Init;                          // 5920
    Mcc4ResetFn mcc4Reset;                        // 5928
    void* engineLibrary;                          // 5936
};

static_assert(offsetof(DeviceRecord, startFlags) == 16);
static_assert(offsetof(DeviceRecord, rotatedExtent) == 32);
static_assert(offsetof(DeviceRecord, bandBits) == 56);
static_assert(offsetof(DeviceRecord, printer) == 64);
static_assert(offsetof(DeviceRecord, bandLayout) == 72);
static_assert(offsetof(DeviceRecord, bandNumber) == 80);
static_assert(offsetof(DeviceRecord, bandCount) == 84);
static_assert(offsetof(DeviceRecord, extent88) == 88);
static_assert(offsetof(DeviceRecord, extent92) == 92);
static_assert(offsetof(DeviceRecord, sourceStride) == 96);
static_assert(offsetof(DeviceRecord, pageLines) == 100);
static_assert(offsetof(DeviceRecord, paper) == 120);
static_assert(offsetof(DeviceRecord, devMode) == 344);
static_assert(offsetof(DeviceRecord, pagesInJob) == 1760);
static_assert(offsetof(DeviceRecord, pagesSinceCut) == 1764);
static_assert(offsetof(DeviceRecord, formFile) == 1768);
static_assert(offsetof(DeviceRecord, formData) == 1776);
static_assert(offsetof(DeviceRecord, formDataSize) == 1784);
static_assert(offsetof(DeviceRecord, storedPageCount) == 1788);
static_assert(offsetof(DeviceRecord, storedPages) == 1792);
static_assert(offsetof(DeviceRecord, lastStoredPage) == 1800);
static_assert(offsetof(DeviceRecord, storedPageInUse) == 1802);
static_assert(offsetof(DeviceRecord, heldCommands) == 1804);
static_assert(offsetof(DeviceRecord, heldLength) == 5900);
static_assert(offsetof(DeviceRecord, mcc4Close) == 5904);
static_assert(offsetof(DeviceRecord, mcc4Execution) == 5912);
static_assert(offsetof(DeviceRecord, mcc4Init) == 5920);
static_assert(offsetof(DeviceRecord, mcc4Reset) == 5928);
static_assert(offsetof(DeviceRecord, engineLibrary) == 5936);

} // namespace ktr::gd
