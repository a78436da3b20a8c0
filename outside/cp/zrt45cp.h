// ZRT45CP: the custom paper dialog library. The driver hands it the paper
// list, the limits of each paper class and two callbacks; the dialog lets
// the person set the custom size and register, change or delete their own
// papers, and calls back into the driver for every check and every store.
// The dialog holds no rule of its own about names or sizes.
//
// The records below are shared with the driver: fixed byte layouts of the
// 64-bit build, pointers included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/core/records.h"

namespace ktr::ccpd {

static_assert(sizeof(void*) == 8, "the shared records hold 64-bit pointers");

// What the person typed, in hundredths of the unit chosen (0.01 mm or
// 0.01 in), in the order of the fields of a paper record.
struct TypedPaperValues {
    std::int32_t width, length, top, bottom, left, right, gap, leftGap, rightGap;
};
static_assert(sizeof(TypedPaperValues) == 36);
static_assert(offsetof(TypedPaperValues, rightGap) == 32);

// The dialog state: the driver's paper list and the paper the dialog
// confirms. The list has room for presetCount + userMax + 1 records.
struct DialogState {
    void* pageWindow;           // 0   the page that opened the dialog
    PaperRecord* papers;        // 8
    std::uint32_t paperCount;   // 16
    std::uint32_t presetCount;  // 20  the last preset is the custom-size entry
    std::uint32_t userMax;      // 24
    std::uint32_t currentPaper; // 28  number of the current paper
    PaperRecord current;        // 32
    std::uint32_t preferences;  // 256 the sheet edits the user's defaults
    std::uint32_t unitsInch;    // 260 1: the person works in inches
    std::uint32_t smallMargin;  // 264
    std::uint32_t reserved268;  // 268
};
static_assert(sizeof(DialogState) == 272);
static_assert(offsetof(DialogState, papers) == 8);
static_assert(offsetof(DialogState, paperCount) == 16);
static_assert(offsetof(DialogState, currentPaper) == 28);
static_assert(offsetof(DialogState, current) == 32);
static_assert(offsetof(DialogState, preferences) == 256);
static_assert(offsetof(DialogState, unitsInch) == 260);
static_assert(offsetof(DialogState, smallMargin) == 264);

// Check and store: returns 0 (added), kChanged, or the code of the refusal
// with the offending field corrected in `paper` and `typed`. `dialog` is
// the dialog's window (a port::Dialog), `nameControl` its name edit.
using CheckAndStoreCallback = std::uint32_t (*)(PaperRecord* paper, TypedPaperValues* typed, DialogState* state,
                                                std::uint32_t skipConfirmation, void* dialog,
                                                std::uint32_t nameControl);
// Delete: 0 (removed), kDeleteRefused, kDeleteCancelled, or 1 (not listed).
using DeleteCallback = std::uint32_t (*)(void* dialog, const PaperRecord* paper, DialogState* state);
using NothingCallback = std::uint32_t (*)();

inline constexpr std::uint32_t kChanged = 0x40000;
inline constexpr std::uint32_t kDeleteRefused = 0x80000;
inline constexpr std::uint32_t kDeleteCancelled = 0x100000;

struct CallbackRecord {
    std::uint8_t reserved0[80];
    CheckAndStoreCallback checkAndStore; // 80
    DeleteCallback deletePaper;          // 88
    NothingCallback nothing;             // 96
    std::uint8_t reserved104[40];
    const char16_t* helpTopic; // 144
    std::uint8_t reserved152[8];
};
static_assert(sizeof(CallbackRecord) == 160);
static_assert(offsetof(CallbackRecord, checkAndStore) == 80);
static_assert(offsetof(CallbackRecord, deletePaper) == 88);
static_assert(offsetof(CallbackRecord, nothing) == 96);
static_assert(offsetof(CallbackRecord, helpTopic) == 144);

// The paper-type information: eight blocks of 54 values, one per paper
// class. A used block starts with the mask of the kinds it covers (bit n:
// kind n), then 14 limits in 0.1 mm and the same 14 in 0.01 in: width
// min/max, length min/max, top and bottom minimum, side minimum, left gap
// min/quoted max, right gap min/quoted max, gap min/max, total min/max.
// A gap limit of 0 means the class has no such field.
inline constexpr std::uint32_t kPaperTypeBlocks = 8;
inline constexpr std::size_t kPaperTypeBlockValues = 54;
inline constexpr std::size_t kPaperTypeInfoSize = kPaperTypeBlocks * kPaperTypeBlockValues * 4;
static_assert(kPaperTypeInfoSize == 1728);
inline constexpr std::size_t kLimitsPerUnit = 14;
inline constexpr std::size_t kLeftGapMinAt = 7;
inline constexpr std::size_t kGapMinAt = 11;
// The features the driver asks for: name, kind, width, length, margins,
// gaps, units and delete.
inline constexpr std::uint32_t kAllFeatures = 32959;

// The four entry points, looked up by name:
// OpenCCPD opens a dialog session for the page; 0 when it cannot. `current`
// is the paper of the working settings (or zeros).
using OpenFunction = std::uintptr_t (*)(void* pageWindow, void* printer, const PaperRecord* current,
                                        const CallbackRecord* callbacks);
// SetCCPDPaperTypeInfo hands the session the limits of `count` paper
// classes; 0 on failure.
using SetPaperTypeInfoFunction = std::int32_t (*)(std::uintptr_t handle, std::uint32_t count, std::uint32_t features,
                                                  const void* info);
// DispCCPD runs the dialog; non-zero when the person confirmed a paper,
// which is then `state->current`.
using DisplayFunction = std::int32_t (*)(std::uintptr_t handle, DialogState* state, std::uint32_t reserved);
using CloseFunction = std::int32_t (*)(std::uintptr_t handle);

} // namespace ktr::ccpd
