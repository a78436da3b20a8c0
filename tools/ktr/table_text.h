// Lists printed as aligned columns: the first row is the heading, every
// column as wide as its widest cell plus two spaces.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ktr::tool {

void PrintTable(const std::vector<std::vector<std::string>>& rows, std::ostream& out);

} // namespace ktr::tool
