/*
 * Measures the columns over all rows before writing any, since the padding of the first line
 * depends on cells further down.
 */
#include "tools/ktr/table_text.h"

#include <algorithm>

namespace ktr::tool {

void PrintTable(const std::vector<std::vector<std::string>>& rows, std::ostream& out) {
    if (rows.empty()) return;
    std::vector<std::size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // A row's last cell is not padded, so it adds no trailing spaces; "ab" in a column of
            // width 5 gets 3 + 2.
            if (c + 1 < row.size() && c < widths.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
        }
        out << line << "\n";
    }
}

} // namespace ktr::tool
