// What the status monitor keeps per printer between runs: the display
// mode, the auto-start choice and the window's position. One small text
// file per printer in the user's settings folder ($XDG_CONFIG_HOME/ktr/
// monitor, else ~/.config/ktr/monitor; %APPDATA%\ZRT45SM on Windows).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace ktr::an {

// Display modes and auto-start choices: the menu ids of the monitor.
inline constexpr std::uint32_t kDisplayAlways = 40010;
inline constexpr std::uint32_t kDisplayMinimised = 40011;
inline constexpr std::uint32_t kDisplayTrayOnly = 40012;
inline constexpr std::uint32_t kAutoStartOff = 40008;
inline constexpr std::uint32_t kAutoStartOn = 40009;

struct WakeUpChoices {
    std::uint32_t displayMode;
    std::uint32_t autoStart;
};
static_assert(sizeof(WakeUpChoices) == 8);

struct WindowPoint {
    std::int32_t left, top, right, bottom;
};
static_assert(sizeof(WindowPoint) == 16);

// The folder the files live in; empty when the user has none.
std::filesystem::path ChoicesFolder();

// nullopt when nothing was saved for the printer or the file is not ours.
std::optional<WakeUpChoices> LoadChoices(std::u16string_view printer);
bool SaveChoices(std::u16string_view printer, const WakeUpChoices& choices);
std::optional<WindowPoint> LoadWindowPoint(std::u16string_view printer);
bool SaveWindowPoint(std::u16string_view printer, const WindowPoint& point);

} // namespace ktr::an
