// The bytes a message posted through PostWindowMessage carries on Windows:
// one block of the process heap (its size, then the bytes) that the
// receiving window takes and frees. The process heap, not a C++ runtime's,
// because sender and receiver may sit in different libraries.
#pragma once

#include "platform/win32/windows_api.h"

#include <cstdint>
#include <vector>

namespace ktr::port::win32 {

// The range of messages that PostWindowMessage posts (WM_APP to 0xBFFF):
// a dialog procedure hands these to its controller's Posted.
inline constexpr UINT kLastPostedMessage = 0xBFFF;
inline bool IsPostedMessage(UINT message) { return message >= WM_APP && message <= kLastPostedMessage; }

// Takes the bytes a posted message's long parameter points at and frees
// them; empty for a null parameter.
std::vector<std::uint8_t> TakePostedData(LPARAM lParam);

} // namespace ktr::port::win32
