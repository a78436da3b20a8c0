#include "ui/paper/custom_size_record.h"

namespace ktr {

PaperRecord& ProcessCustomSize() {
    // Sheets of one process run one after the other; no lock is needed.
    static PaperRecord record{};
    return record;
}

} // namespace ktr
