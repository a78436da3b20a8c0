// ktr printer get and set: the printer's own settings (sleep timer, cut
// positions, special settings) read from it and sent to it as the setting
// dialogs of the utility page do.
#pragma once

#include <string_view>

#include "tools/ktr/command.h"

namespace ktr::tool {

inline constexpr std::string_view kPrinterGetHelp =
    "usage: ktr printer get [PRINTER]\n"
    "\n"
    "Reads the printer's own settings from the printer: the sleep timer\n"
    "(minutes to standby, minutes to power-off or off), the cut stop and\n"
    "cut slider positions (0 to 40, 20 is no offset) with their offsets in\n"
    "millimetres, and the special settings. A value the printer does not\n"
    "give, or gives only as filler (every byte 0xFF) or out of its range, is\n"
    "shown as 'unreadable'. Exits 1 when none could be read.\n";

inline constexpr std::string_view kPrinterSetHelp =
    "usage: ktr printer set [PRINTER] SETTING=VALUE... [--yes]\n"
    "\n"
    "Sends settings to the printer as the utility page's setting dialogs do:\n"
    "asks, waits for an idle printer, stores the printer data and sends the\n"
    "setting job. On a terminal the questions are asked (y/N); elsewhere\n"
    "they are answered No unless --yes is given (for scripts).\n"
    "  sleep-timer=FIRST,SECOND   minutes 1-60, then 1-720 or 'off'\n"
    "  cut-position=STOP,CUT      slider positions 0-40 (20: no offset)\n"
    "  special=LIST               the ones switched on, comma-separated:\n"
    "                             yobi-futo, fan-fold, kosure:1|2|3, or none\n"
    "Every value is checked before anything is sent.\n";

int GetPrinterSettings(Arguments args);
int SetPrinterSettings(Arguments args);

} // namespace ktr::tool
