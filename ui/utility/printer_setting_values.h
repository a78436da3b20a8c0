// The values of the printer setting dialogs as the printer data and the
// dialogs hold them: the sleep timer word, the cut slider positions and the
// offsets they stand for, and the special-setting bits.
#pragma once

#include <cstdint>
#include <string>

namespace ktr {

namespace sleep_timer {
inline constexpr std::uint32_t kFirstMin = 1, kFirstMax = 60;
inline constexpr std::uint32_t kSecondMin = 1, kSecondMax = 720; // 0: switched off
inline constexpr std::uint32_t kFirstFallback = 4, kSecondFallback = 240;
} // namespace sleep_timer

// APUI_DWSLEEPTIMER: the first time in the low byte, the second one
// byte-swapped into the high bytes (4 and 240 give the bytes 04 00 00 F0).
std::uint32_t SleepTimerValue(std::uint32_t first, std::uint32_t second);

namespace cut_position {
inline constexpr std::int32_t kLowest = 0, kHighest = 40, kDefault = 20;
} // namespace cut_position

// The offset of a cut slider position in tenths of a millimetre.
inline constexpr std::int32_t CutOffset(std::int32_t position) { return 5 * position - 100; }
// An offset in tenths of a millimetre as the dialog and the report show
// it: "-0.5" in millimetres, "0.02" in inches.
std::u16string OffsetText(std::int32_t tenths, bool inches);

// The special settings the dialog changes, in the bits of the three
// printer-data bytes.
struct SpecialChoice {
    bool yobiFuto = false;
    bool fanFold = false;
    std::uint8_t kosure = 0; // 0 off, 1 to 3 the radios 9019, 9020, 9021
    // Shown only by the printer, written back as read:
    bool lowTemp = false;
    bool mute = false; // bit 2 is set when mute is off
    bool box1279 = false;
    bool density = false;
};
SpecialChoice DecodeSpecial(std::uint8_t first, std::uint8_t second);
// Changes the dialog's bits of `first` and `second`, keeping the others.
void EncodeSpecial(const SpecialChoice& choice, std::uint8_t& first, std::uint8_t& second);

} // namespace ktr
