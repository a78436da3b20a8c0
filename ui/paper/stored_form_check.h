// The check of the stored-form settings of a device mode before they are
// applied or printed: mode, option and the form file's path.
#pragma once

#include <cstdint>

#include "ui/core/records.h"

namespace ktr {

// Bits of the check's flag word.
inline constexpr std::uint32_t kFormCheckValid = 0x10000000;  // mode and option known, path usable
inline constexpr std::uint32_t kFormCheckModeUnit = 0x100000; // times the mode (1 to 3)
inline constexpr std::uint32_t kFormCheckOn = 0x1000000;      // the function is on
inline constexpr std::uint32_t kFormCheckOff = 0x2000000;
inline constexpr std::uint32_t kFormCheckOptionUnit = 0x10000; // times the option (1 or 2)
inline constexpr std::uint32_t kFormCheckUnknownMode = 2;
inline constexpr std::uint32_t kFormCheckUnknownOption = 3;
inline constexpr std::uint32_t kFormCheckBadPath = 4;

// The flag word of the stored-form fields of `dm`.
std::uint32_t CheckStoredForm(const DevMode& dm);

// True when the settings must not be used: the function is on and the
// form file's path does not fit its mode.
inline bool StoredFormRefused(std::uint32_t word) {
    return (word & kFormCheckOn) != 0 && (word & kFormCheckBadPath) != 0;
}

} // namespace ktr
