// ktr media add|change|remove: the user media types of dialog 402, on the
// same rules.
#pragma once

#include <string_view>

#include "tools/ktr/command.h"

namespace ktr::tool {

// The limits named here are enforced in Edit before the printer is opened, so the text and those
// checks have to change together.
inline constexpr std::string_view kMediaAddHelp =
    "usage: ktr media add [PRINTER] NAME --kind KIND [--duties K1,C1,M1,Y1,K2,C2,M2,Y2] [--yes]\n"
    "\n"
    "Registers a user media type (at most ten, numbered 262 to 271): a name\n"
    "of at most 31 characters that no media has yet, a base media kind (1,\n"
    "257, 2, 258 or 261) and eight ink duty percentages (0 to 100; group 1\n"
    "black, cyan, magenta, yellow, then group 2). Without --duties the\n"
    "kind's defaults for the printer's print quality are used. The\n"
    "registration is confirmed with --yes.\n";
// With neither option the command still asks and writes, using the stored kind and duties.
inline constexpr std::string_view kMediaChangeHelp =
    "usage: ktr media change [PRINTER] NAME [--kind KIND] [--duties K1,C1,M1,Y1,K2,C2,M2,Y2] [--yes]\n"
    "\n"
    "Changes a user media type's base kind and duties (a new kind without\n"
    "--duties takes that kind's defaults). Confirmed with --yes.\n";
inline constexpr std::string_view kMediaRemoveHelp =
    "usage: ktr media remove [PRINTER] NAME [--yes]\n"
    "\n"
    "Removes a user media type. Favourites that use it move to the default\n"
    "media. The printer's current media cannot be removed. Confirmed with\n"
    "--yes.\n";

// Returns the exit code. Fails without --kind.
int MediaAdd(Arguments args);
// Fails when no user media type has the name.
int MediaChange(Arguments args);
// Looks for the current media before asking, so that refusal comes without a question.
int MediaRemove(Arguments args);

} // namespace ktr::tool
