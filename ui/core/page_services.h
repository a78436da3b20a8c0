// Services every page of the sheets shares: texts and messages from the
// device-information library, control captions and tooltips from tables,
// help, and the checks a page makes before it talks to the printer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "platform/spooler.h"
#include "ui/core/printer_settings.h"

namespace ktr {

// One row of a page's caption or help-text table.
struct ControlText {
    std::uint32_t control;
    std::uint16_t text;
};

// UI text `id` of the model; empty when it cannot be had.
std::u16string LoadText(std::uint64_t model, std::uint32_t id);
// The same with the model handle of the sheet open on this thread.
std::u16string LoadUiText(std::uint32_t id);

// Every control of the table gets its caption.
void SetControlTexts(port::Dialog& dialog, std::span<const ControlText> table);
// One tooltip per control of the table, in the sheets' tooltip look.
void AddTooltips(port::Dialog& dialog, std::span<const ControlText> table);
inline constexpr std::int32_t kTooltipWidth = 220;
inline constexpr port::Colour kTooltipText{0xE2, 0xE7, 0xF0};
inline constexpr port::Colour kTooltipBackground{0x0D, 0x13, 0x86};

// Message `id` in a message box; the text's %s becomes `insert`. Returns
// the button chosen, 0 when the message cannot be had.
std::int32_t ShowDriverMessage(port::Dialog* owner, std::uint32_t id, std::u16string_view insert = {});

// True when this user may change the printer's settings; otherwise shows
// message 4075 when `tell` is set.
bool CanAdministerPrinter(port::Dialog* owner, std::u16string_view printerName, bool tell);
inline constexpr std::uint32_t kMessageNoPermission = 4075;

// True when the status monitor runs, and also when the process list cannot
// be read (better not to start a second one).
bool IsMonitorRunning();

// A status monitor found running: its process, and the printer and port of
// its command line ("printer;port;mode;"); 0 and empty where the process
// list does not tell.
struct RunningMonitor {
    std::uint32_t processId = 0;
    std::u16string printer;
    std::u16string port;
};
// The first status monitor running; one of which nothing is known when the
// process list cannot be read (IsMonitorRunning's rule); nullopt when none
// runs.
std::optional<RunningMonitor> FindRunningMonitor();
// One line naming it, such as "Status monitor running: process 812,
// printer 'Shop', port socket://10.0.0.5:9100."; empty when nothing is known.
std::u16string DescribeMonitor(const RunningMonitor& monitor);
// "Close the status monitor and try again.": shown with the line of the
// monitor running, when one is found.
inline constexpr std::uint32_t kMessageCloseMonitor = 4079;

// True when APUI_SPECIALSET can be read and its bit 4 is clear.
bool SpecialSettingsAllowed(const PrinterSettings& settings);

// Removes every TAB from the text.
void RemoveTabs(std::u16string& text);

// Tells the sheet's host that the page of template `templateId` applied
// its settings (the host then asks for the working device mode).
bool ReportPageApplied(std::uint32_t templateId);

// Shows the help text of `control` from the page's help-text table as a
// pop-up; nothing for a control the table does not name.
void ShowControlHelp(port::Dialog& dialog, port::ControlId control, std::span<const ControlText> table);

// The context menu of a right-click on a control: popup menu 391, whose
// one item 40002 (UI text 5520) shows the control's help text from the
// table at `screen`, where the pointer was. Only visible, enabled
// controls have it.
inline constexpr std::uint32_t kContextMenu = 391;
inline constexpr port::ControlId kContextMenuHelp = 40002;
inline constexpr std::uint32_t kTextContextMenuHelp = 5520;
void ShowControlMenu(port::Dialog& dialog, port::ControlId control, port::Point screen,
                     std::span<const ControlText> table);

// Opens the sheet's help file at `topic` ("::/NAME.html").
bool OpenHelpTopic(port::Dialog* owner, std::u16string_view topic);

} // namespace ktr
