#include "gd/setting_jobs.h"

namespace ktr::gd {

std::int32_t RunJobChannel(CommandContext&, std::uint32_t) {
    return 0; // no setting or utility job is defined yet
}

} // namespace ktr::gd
