// The status monitor's private window messages (WM_APP based).
#pragma once

#include <cstdint>

namespace ktr::sm {

inline constexpr std::uint32_t kMsgJobNotice = 0x8001;    // a job notice from the mailslot (its bytes)
inline constexpr std::uint32_t kMsgStatusBytes = 0x8002;  // status bytes arrived (their copy)
inline constexpr std::uint32_t kMsgCancelButton = 0x8003; // enable (1) or disable (0) the cancel button
inline constexpr std::uint32_t kMsgClose = 0x8004;
inline constexpr std::uint32_t kMsgSecondStart = 0x8005; // wParam 1: show the window
inline constexpr std::uint32_t kMsgTrayIcon = 0x8006;
inline constexpr std::uint32_t kMsgStateCode = 0x8007; // wParam: state code 0, 1 or 2
inline constexpr std::uint32_t kMsgCurrentJob = 0x8008;
inline constexpr std::uint32_t kMsgDisplay = 0x8009;
inline constexpr std::uint32_t kMsgRelayout = 0x800A;
inline constexpr std::uint32_t kMsgSlowRead = 0x800B;
inline constexpr std::uint32_t kMsgBringUp = 0x800D;

} // namespace ktr::sm
