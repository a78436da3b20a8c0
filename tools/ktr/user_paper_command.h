// ktr paper add, change and remove.
#pragma once

#include <string_view>

#include "tools/ktr/command.h"

namespace ktr::tool {

// The range 336 to 385 leaves room for fifty papers. The values left out are taken in Store from
// the custom-size entry, whatever the option.
inline constexpr std::string_view kPaperAddHelp =
    "usage: ktr paper add [PRINTER] NAME --width W --length L [--kind K] [--top T] [--bottom B]\n"
    "                     [--left L] [--right R] [--gap G] [--left-gap G] [--right-gap G] [--inch]\n"
    "\n"
    "Registers a user-defined paper (numbered 336 to 385) under the same checks as\n"
    "the custom paper dialog. Lengths are in mm, or in inches with --inch, with at\n"
    "most two decimals; what is left out comes from the custom-size entry. A value\n"
    "out of range is refused with the dialog's message.\n";
// Both commands share one option table, so an option added there must be described in both texts.
inline constexpr std::string_view kPaperChangeHelp =
    "usage: ktr paper change [PRINTER] NAME [--width W] [--length L] [--kind K] ... [--inch]\n"
    "\n"
    "Changes a user-defined paper; it keeps its number. The options are those of\n"
    "'ktr paper add'; what is left out keeps its value.\n";
// No question is mentioned because the command answers them all with Yes.
inline constexpr std::string_view kPaperRemoveHelp =
    "usage: ktr paper remove [PRINTER] NAME\n"
    "\n"
    "Removes a user-defined paper. The paper of the printer's default settings\n"
    "cannot be removed; favourites that use it change to the default paper.\n";

// Returns the exit code; a name already taken is a failure.
int PaperAdd(Arguments args);
// Fails when no user-defined paper has the name.
int PaperChange(Arguments args);
// Presets are not found by name here, so they can't be removed.
int PaperRemove(Arguments args);

} // namespace ktr::tool
