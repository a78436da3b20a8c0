// The information text about a form file that the stored-form settings
// show: the stored page number, the paper type and the page's sizes, from
// the first page set-up of the file, in texts of the device-information
// library.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gd/stream/stream_fields.h"

namespace ktr::stream {

// Loads the UI text of a number (empty when there is none).
using TextLoader = std::function<std::u16string(std::uint32_t id)>;

// UI texts the information is made of.
inline constexpr std::uint32_t kTextStoredPage = 4795;
inline constexpr std::uint32_t kTextPaperType = 4798;
inline constexpr std::uint32_t kTextPaperWidth = 4796;
inline constexpr std::uint32_t kTextPaperLength = 4797;
inline constexpr std::uint32_t kTextTopMargin = 4799;
inline constexpr std::uint32_t kTextLeftMargin = 4800;
inline constexpr std::uint32_t kTextPrintedWidth = 4801;
inline constexpr std::uint32_t kTextPrintedLength = 4802;
inline constexpr std::uint32_t kTextMillimetres = 4803; // "%.1f mm"
inline constexpr std::uint32_t kTextInches = 4804;      // "%.2f in"
inline constexpr std::uint32_t kTextResolution = 4805;
inline constexpr std::uint32_t kTextNormalDpi = 4806;
inline constexpr std::uint32_t kTextFineDpi = 4807;

// The UI text naming the paper type of a page set-up.
std::uint32_t PaperTypeText(const PageSetup& setup);

// The information text of a page set-up; lengths in inches when `inches`.
std::u16string FormInformationText(const PageSetup& setup, bool inches, const TextLoader& text);

} // namespace ktr::stream
