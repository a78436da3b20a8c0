// Message boxes: a text, a caption and a style (the platform's button and
// icon bits) in, the button the person chose out.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dialog.h"

namespace ktr::port {

// Buttons chosen (the platform's values).
inline constexpr std::int32_t kChoseOk = 1;
inline constexpr std::int32_t kChoseCancel = 2;
inline constexpr std::int32_t kChoseRetry = 4;
inline constexpr std::int32_t kChoseYes = 6;
inline constexpr std::int32_t kChoseNo = 7;

// Styles (the platform's bits): buttons and icon.
inline constexpr std::uint32_t kStyleButtons = 0x0F; // the bits that choose the buttons
inline constexpr std::uint32_t kStyleOk = 0x00;
inline constexpr std::uint32_t kStyleOkCancel = 0x01;
inline constexpr std::uint32_t kStyleYesNoCancel = 0x03;
inline constexpr std::uint32_t kStyleYesNo = 0x04;
inline constexpr std::uint32_t kStyleRetryCancel = 0x05;
inline constexpr std::uint32_t kStyleError = 0x10;
inline constexpr std::uint32_t kStyleWarning = 0x30;
inline constexpr std::uint32_t kStyleInformation = 0x40;

// `owner` may be null. Returns 0 when no box could be shown.
KTR_PORT_API std::int32_t ShowMessageBox(Dialog* owner, std::u16string_view text, std::u16string_view caption,
                                         std::uint32_t style);

} // namespace ktr::port
