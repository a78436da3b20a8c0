// ZRT45GS, the status library: the printer's status record, its settings,
// and the waiting functions that wait dialogs run on worker threads.
// Every call takes a printer handle of the spooler.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"

namespace ktr::gs {

inline constexpr std::size_t kStatusReplyCopyBytes = 5120;

// The status record GetStateBSCC fills: pointers into its own copy of the
// printer's status reply, each null when that section is absent. See
// docs/status.md for the sections.
struct StatusRecord {
    std::uint32_t replyLength;  // bytes of the reply copy in use
    std::uint32_t summaryState; // byte 4 of the reply
    std::uint8_t reserved0[8];
    const std::uint8_t* state;     // "DBS:": byte 4 the detailed state
    const std::uint8_t* summary;   // "STA:"
    const std::uint8_t* errors;    // "ERR:": (code, detail) pairs from byte 4 up to "DSC:"
    const std::uint8_t* inkSystem; // "DSC:": byte 4 the empty-tank bits
    std::uint8_t reserved1[24];
    const std::uint8_t* result; // "RES:": byte 6 0x81 when the last check passed
    std::uint8_t reply[kStatusReplyCopyBytes];
    const std::uint8_t* extra; // "INK:": byte 9 1 when no tank needs replacing
    std::uint8_t reserved2[8];
};
static_assert(sizeof(void*) == 8, "the status record holds 64-bit pointers");
static_assert(sizeof(StatusRecord) == 5216);
static_assert(offsetof(StatusRecord, state) == 16);
static_assert(offsetof(StatusRecord, errors) == 32);
static_assert(offsetof(StatusRecord, inkSystem) == 40);
static_assert(offsetof(StatusRecord, result) == 72);
static_assert(offsetof(StatusRecord, reply) == 80);
static_assert(offsetof(StatusRecord, extra) == 5200);

// Messages the waiting functions post to their dialog.
inline constexpr std::uint32_t kWmApp = 0x8000;
inline constexpr std::uint32_t kWaitDone = kWmApp + 2;
inline constexpr std::uint32_t kWaitProgress = kWmApp + 3;  // wParam 3 or 8, two bytes
inline constexpr std::uint32_t kWaitInkErrors = kWmApp + 4; // (code, detail) pairs, then "DSC:"

// GetSettingStatus items.
enum SettingItem : std::int32_t {
    kItemSleepTimes = 16,
    kItemSpecial = 17,
    kItemRegistration = 19,
    kItemRegistrationClass = 21,
    kItemCapabilities = 24,
    kItemCutStop = 25,
    kItemCutPosition = 26,
    kItemCutFlags = 27,
    kItemTearOff = 31,
    kItemSpecial2 = 43,
    kItemDensity = 44,
    kItemSpecial3 = 62,
};

} // namespace ktr::gs

// -1 on failure; otherwise the record is filled.
KTR_EXPORT std::int32_t GetStateBSCC(void* printer, void* record);
// Non-zero on success; the buffer's size depends on the item.
KTR_EXPORT std::int32_t GetSettingStatus(void* printer, std::int32_t item, void* buffer);
// -1 failure, 0 no registration record, other values success.
KTR_EXPORT std::int32_t AnalyzeBSCCRegData(void* printer, void* record12);

// The dialog a waiting function for this printer reports to; a null
// window stops the functions waiting for it. The wait dialog sets it
// before it starts its worker and clears it when it ends.
KTR_EXPORT void SetWaitDialog(void* printer, void* window);

// Waiting functions: thread entry points taking the printer handle.
KTR_EXPORT std::uint32_t StopOrWait(void* printer);
KTR_EXPORT std::uint32_t ReleaseInkTankWait(void* printer);
KTR_EXPORT std::uint32_t WaitEndDlg(void* printer);
KTR_EXPORT std::uint32_t WaitClnStart(void* printer);
KTR_EXPORT std::uint32_t StopOrWaitCRInkReplace(void* printer);
KTR_EXPORT std::uint32_t StopOrWaitCRInkRemove(void* printer);
KTR_EXPORT std::uint32_t MInkDrainsWaitEndDlg(void* printer);
KTR_EXPORT std::uint32_t StopOrWaitCRInkInsert(void* printer);
KTR_EXPORT std::uint32_t StopOrWaitCRInkFill(void* printer);
