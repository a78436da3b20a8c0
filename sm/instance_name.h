// The name one monitor per printer and port runs under (a named mutex on
// Windows, a lock file here), and the title a second start finds it by.
#pragma once

#include <string>
#include <string_view>

namespace ktr::sm {

inline constexpr char16_t kInstancePrefix[] = u"Global\\";
// A name longer than this many bytes (with the prefix) is cut.
inline constexpr std::size_t kInstanceNameMaxBytes = 520;
inline constexpr std::size_t kInstanceNameCutChars = 255;

// "Global\" + printer + port, backslashes turned into "|"; a name too long
// is cut to 255 characters and followed by the decimal 16-bit sum of the
// characters of both names.
std::u16string InstanceName(std::u16string_view printer, std::u16string_view port);

// The main window's title: printer, a space, `middle` (UI text 4725), port.
std::u16string WindowTitle(std::u16string_view printer, std::u16string_view middle, std::u16string_view port);

} // namespace ktr::sm
