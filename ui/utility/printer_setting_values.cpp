/*
 * Converts setting values between the form shown to the user and the packed form kept for the
 * printer. DecodeSpecial and EncodeSpecial are a pair over the same bit constants, so a change to
 * one needs the same change in the other.
 */
#include "ui/utility/printer_setting_values.h"

#include <cstdlib>
#include <string>

#include "platform/text.h"

namespace ktr {

namespace {

constexpr std::uint8_t kBitLowTemp = 1u << 1;
// Set means mute is off, so both functions below invert it.
constexpr std::uint8_t kBitMuteOff = 1u << 2;
constexpr std::uint8_t kBitKosureFirst = 1u << 3;
constexpr std::uint8_t kBit1279 = 1u << 4;
constexpr std::uint8_t kBitYobiFuto = 1u << 5;
constexpr std::uint8_t kBitFanFold = 1u << 7;
constexpr std::uint8_t kBitKosureSecond = 1u << 0;
constexpr std::uint8_t kBitDensity = 1u << 1;
// Bits 0 and 6 of the first byte and all but bits 0 and 1 of the second
// keep what the printer reported.
constexpr std::uint8_t kFirstChanged =
    kBitLowTemp | kBitMuteOff | kBitKosureFirst | kBit1279 | kBitYobiFuto | kBitFanFold;
constexpr std::uint8_t kSecondChanged = kBitKosureSecond | kBitDensity;

// A hundredth of an inch is 2.54 tenths of a millimetre; scaling by 100 keeps the sums in whole
// numbers.
constexpr std::int32_t kTenthsPerInchHundredth = 254;
// Half the divisor, added away from zero so that the truncating division rounds to nearest.
constexpr std::int32_t kRounding = 127;

std::u16string Number(std::int64_t n) { return FromUtf8(std::to_string(n)); }

} // namespace

std::uint32_t SleepTimerValue(std::uint32_t first, std::uint32_t second) {
    // Reverses the bytes of `second`: 5 and 60 give 0x3C000005. Both must stay below 65536, or
    // their bits overlap in the OR.
    const std::uint32_t swapped =
        (second & 0xFFu) << 24 | (second & 0xFF00u) << 8 | (second >> 8 & 0xFF00u) | (second >> 24);
    return first | swapped;
}

std::u16string OffsetText(std::int32_t tenths, bool inches) {
    if (!inches) {
        const std::int32_t whole = tenths / 10;
        // A whole part of 0 loses its sign, so -5 needs the minus added here to become "-0.5".
        std::u16string text = tenths < 0 && whole == 0 ? u"-" : u"";
        return text + Number(whole) + u"." + Number(std::abs(tenths % 10));
    }
    std::int32_t whole = 0, hundredths = 0;
    if (tenths >= 0) {
        // For 25 tenths, u is 2627: whole is 0, hundredths is 2627 / 254 = 10, and the text is
        // "0.10".
        const std::int32_t u = 100 * tenths + kRounding;
        whole = u / (100 * kTenthsPerInchHundredth);
        hundredths = u / kTenthsPerInchHundredth - 100 * whole;
    } else {
        const std::int32_t u = 100 * tenths - kRounding;
        whole = u / (100 * kTenthsPerInchHundredth);
        // Operands are swapped to keep the digits positive: -300 gives u = -30127, whole -1 and
        // -100 + 118 = 18, so "-1.18".
        hundredths = 100 * whole - u / kTenthsPerInchHundredth;
    }
    std::u16string text = tenths < 0 && whole == 0 ? u"-" : u"";
    std::u16string digits = Number(hundredths);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), u'0');
    return text + Number(whole) + u"." + digits;
}

SpecialChoice DecodeSpecial(std::uint8_t first, std::uint8_t second) {
    SpecialChoice c;
    c.yobiFuto = (first & kBitYobiFuto) != 0;
    c.fanFold = (first & kBitFanFold) != 0;
    c.lowTemp = (first & kBitLowTemp) != 0;
    c.mute = (first & kBitMuteOff) == 0;
    c.box1279 = (first & kBit1279) != 0;
    c.density = (second & kBitDensity) != 0;
    // A two-bit value split over both bytes; both bits set give 3.
    c.kosure = static_cast<std::uint8_t>(((first & kBitKosureFirst) ? 1 : 0) | ((second & kBitKosureSecond) ? 2 : 0));
    return c;
}

void EncodeSpecial(const SpecialChoice& c, std::uint8_t& first, std::uint8_t& second) {
    // Clears the managed bits first, so switched-off choices really go to 0 while the others
    // survive: 0x41 with just mute off becomes 0x45.
    std::uint8_t f = first & static_cast<std::uint8_t>(~kFirstChanged);
    if (c.lowTemp) f |= kBitLowTemp;
    if (!c.mute) f |= kBitMuteOff;
    if (c.kosure & 1) f |= kBitKosureFirst;
    if (c.box1279) f |= kBit1279;
    if (c.yobiFuto) f |= kBitYobiFuto;
    if (c.fanFold) f |= kBitFanFold;
    std::uint8_t s = second & static_cast<std::uint8_t>(~kSecondChanged);
    if (c.kosure & 2) s |= kBitKosureSecond;
    if (c.density) s |= kBitDensity;
    first = f;
    second = s;
}

} // namespace ktr
