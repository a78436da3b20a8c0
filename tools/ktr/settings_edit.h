// A printer's default settings changed as the driver's pages change them:
// KEY=VALUE words (those of 'ktr settings --set'), each set through the
// rules and messages of its page. `ktr settings --set` and the printer
// application's defaults and job settings go through this one edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr::tool {

enum class EditOutcome {
    Done,    // every word taken; `dm` holds the result
    Usage,   // a word of the wrong form (an unknown key, a value out of its range)
    Refused, // the pages refuse a value with these settings
};

// Applies `assignments` in order to `dm`, the settings of `printerName`
// (open as `printer`). Every word's form is checked before anything is
// changed. On Usage or Refused `error` says why, `failed` (when given) is
// the index of the word refused, or assignments.size() when the pages
// refuse the settings as a whole; `dm` is then unusable. The pages'
// messages and the values they changed go to `notes`.
EditOutcome EditDeviceMode(std::u16string_view printerName, port::PrinterHandle printer, std::uint64_t model,
                           const std::vector<std::string>& assignments, DevMode& dm, std::vector<std::string>& notes,
                           std::string& error, std::size_t* failed = nullptr);

} // namespace ktr::tool
