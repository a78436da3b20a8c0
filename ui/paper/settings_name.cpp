/*
 * Marks a device mode as changed by hand, setting its name and source position together.
 */
#include "ui/paper/settings_name.h"

#include "platform/text.h"
#include "ui/core/page_services.h"

namespace ktr {

void NameCurrentSettings(std::uint64_t model, DevMode& dm) {
    SetFieldText(dm.entrySetName, LoadText(model, kTextCurrentSettings));
    dm.entrySetNumber = kCurrentSettingsPosition;
}

} // namespace ktr
