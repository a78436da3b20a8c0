// The settings-list dialog (396): the settings of a device mode as a list,
// with a button that puts them on the clipboard as text.
#pragma once

#include <memory>

#include "platform/dialog_controller.h"
#include "ui/core/records.h"

namespace ktr {

namespace settings_list {
inline constexpr std::uint32_t kTemplate = 396;
inline constexpr std::uint32_t kTitleText = 4337;
inline constexpr port::ControlId kList = 1298;
inline constexpr port::ControlId kCopy = 103;
inline constexpr port::ControlId kOk = 1;
inline constexpr port::ControlId kCancel = 2;
inline constexpr std::int32_t kDesignWidth = 345;
inline constexpr std::int32_t kDesignHeight = 271;
} // namespace settings_list

const port::DialogTemplate& SettingsListTemplate();
// Shows the dialog for `dm` over `owner` (the sheet open on this thread
// gives the model and printer).
void RunSettingsListDialog(port::Dialog* owner, const DevMode& dm);

} // namespace ktr
