// The settings 'ktr settings --set' makes through the document sheet's
// pages (colour, colour adjustment, cut, layout, paper scaling, stored
// form): each one is a control of a page, set as a person would set it, so
// that the page's rules and messages apply.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/ktr/document_sheet.h"

namespace ktr::tool {

// True when KEY is one of them.
bool IsSheetSetting(std::string_view key);

// The value's form, checked before the sheet opens: false with `error`
// (a usage error) when it cannot be one of KEY's.
bool CheckSheetValue(std::string_view key, std::string_view value, std::string& error);

using Assignment = std::pair<std::string_view, std::string_view>;

// Sets them on the open sheet in order and applies the last page. False
// with `error` when a page refuses one (its control is unavailable with
// these settings, or the page's check fails); `refused`, when given, is
// then the index of the one refused (assignments.size() when the last
// page refuses them as a whole). The pages' messages and the values a page
// changed go to `notes`.
bool ApplySheetSettings(DocumentSheet& sheet, const std::vector<Assignment>& assignments,
                        std::vector<std::string>& notes, std::string& error, std::size_t* refused = nullptr);

} // namespace ktr::tool
