// The portable build reads no printer's state: its documents keep each
// port's own time bounds.
#include "tools/ktr/print_wait.h"

namespace ktr::tool {

std::unique_ptr<PrintWait> MakePrintWait(const std::string&, const std::string&, std::chrono::seconds) {
    return nullptr;
}

} // namespace ktr::tool
