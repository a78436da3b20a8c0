// The favourites manager (dialog 8000): add, overwrite, rename and delete
// the printer's favourites, with the settings of each shown beside it.
#pragma once

#include <cstdint>

#include "platform/dialog_controller.h"
#include "ui/core/records.h"

namespace ktr {

namespace favourites_manager {
inline constexpr std::uint32_t kTemplate = 8000;
inline constexpr std::uint32_t kTitleText = 4704;
inline constexpr port::ControlId kEntries = 1197;
inline constexpr port::ControlId kSettings = 1124;
inline constexpr port::ControlId kName = 8023;
inline constexpr port::ControlId kNameLabel = 8021;
inline constexpr port::ControlId kSettingsLabel = 8022;
inline constexpr port::ControlId kEntriesLabel = 8028;
inline constexpr port::ControlId kEntriesGroup = 1306;
inline constexpr port::ControlId kRename = 1305;
inline constexpr port::ControlId kSave = 8029;
inline constexpr port::ControlId kDelete = 8027;
inline constexpr port::ControlId kOk = 8024;
inline constexpr port::ControlId kCancel = 8025;
inline constexpr port::ControlId kHelp = 8026;
inline constexpr std::int32_t kDesignWidth = 381;
inline constexpr std::int32_t kDesignHeight = 470;
// The entry the working settings carry the name of.
inline constexpr char16_t kCurrentMark[] = u"* ";
inline constexpr char16_t kHelpTopic[] = u"::/HBS_SDD_INFO.html";
} // namespace favourites_manager

const port::DialogTemplate& FavouritesManagerTemplate();

// Runs the manager over `owner` for the sheet open on this thread. On OK
// returns true with the chosen drop-down position; `working` takes a new
// name when the favourite it came from was renamed.
bool RunFavouritesManager(port::Dialog* owner, DevMode& working, std::uint32_t& position);

} // namespace ktr
