// Starting a program when the user logs on: an entry in the user's start-up
// place. On Windows a shell link in the Startup folder ("NAME.lnk"); on
// this machine an XDG autostart entry ($XDG_CONFIG_HOME/autostart, else
// ~/.config/autostart, "NAME.desktop").
#pragma once

#include <string>
#include <string_view>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

// Paths of this many characters or more are refused.
inline constexpr std::size_t kAutoStartPathLimit = 260;

// The entry's file for `name`; empty when the user has no start-up place
// or the path would be too long. Characters a file name cannot hold
// ('/', '\', NUL and control characters) become '_'.
KTR_PORT_API std::u16string AutoStartEntryPath(std::u16string_view name);

// Creates (or replaces) the entry `name` that starts `program` with the
// one argument `argument`. False, with LastError() set, when it cannot be
// made or a path is too long.
KTR_PORT_API bool CreateAutoStart(std::u16string_view name, std::u16string_view program, std::string_view argument);
// Deletes the entry; true when it is gone (also when there was none).
KTR_PORT_API bool DeleteAutoStart(std::u16string_view name);
KTR_PORT_API bool AutoStartExists(std::u16string_view name);

} // namespace ktr::port
