#include "ui/core/page_services.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "outside/di/di_text.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/process_list.h"
#include "platform/text.h"
#include "platform/window_menu.h"
#include "ui/core/property_sheet_context.h"

namespace ktr {

namespace {
constexpr std::uint32_t kSpecialSetLocked = 1u << 4;
constexpr char16_t kMonitorProgram[] = u"ZRT45SM";

// Asks for the size first and reads second, passing null for whatever is not wanted. Either call
// failing gives an empty string.
std::u16string ReadMessagePart(std::uint64_t model, std::uint32_t id, bool caption) {
    // The text is always asked for (its size at least); the caption only
    // when wanted.
    std::uint32_t textBytes = 0, captionBytes = 0;
    if (!DifmGetRealDataMsg(model, id, nullptr, &textBytes, nullptr, caption ? &captionBytes : nullptr, nullptr)) {
        return {};
    }
    // Sizes are in bytes and the buffer in 16-bit units: 20 bytes give 10 units plus one spare,
    // offered to the second call as 22 bytes.
    std::vector<char16_t> buffer((caption ? captionBytes : textBytes) / 2 + 1, u'\0');
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size() * 2);
    std::uint32_t other = 0;
    const bool read = caption ? DifmGetRealDataMsg(model, id, nullptr, &other, buffer.data(), &size, nullptr)
                              : DifmGetRealDataMsg(model, id, buffer.data(), &size, nullptr, nullptr, nullptr);
    return read ? std::u16string(buffer.data(), size / 2) : std::u16string();
}

// Without a current sheet the model is 0, and the lookups are still made with that value.
std::uint64_t SheetModel() {
    const PropertySheetContext* ctx = CurrentSheet();
    return ctx ? ctx->model : 0;
}
} // namespace

std::u16string LoadText(std::uint64_t model, std::uint32_t id) { return difm::ReadText(model, id); }

std::u16string LoadUiText(std::uint32_t id) { return LoadText(SheetModel(), id); }

void SetControlTexts(port::Dialog& dialog, std::span<const ControlText> table) {
    for (const auto& row : table) dialog.SetText(row.control, LoadUiText(row.text));
}

void AddTooltips(port::Dialog& dialog, std::span<const ControlText> table) {
    dialog.SetTooltipLook(kTooltipWidth, kTooltipText, kTooltipBackground);
    for (const auto& row : table) dialog.AddTooltip(row.control, LoadUiText(row.text));
}

std::int32_t ShowDriverMessage(port::Dialog* owner, std::uint32_t id, std::u16string_view insert) {
    const std::uint64_t model = SheetModel();
    std::uint32_t style = 0;
    std::uint32_t none = 0;
    if (!DifmGetRealDataMsg(model, id, nullptr, &none, nullptr, nullptr, &style)) return 0;
    std::u16string text = ReadMessagePart(model, id, false);
    const std::u16string caption = ReadMessagePart(model, id, true);
    if (const auto at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, insert);
    if (id == kMessageCloseMonitor) {
        if (const auto monitor = FindRunningMonitor()) {
            if (const std::u16string found = DescribeMonitor(*monitor); !found.empty()) text += u"\n" + found;
        }
    }
    return port::ShowMessageBox(owner, text, caption, style);
}

bool CanAdministerPrinter(port::Dialog* owner, std::u16string_view printerName, bool tell) {
    // The right is tested by opening the printer with administer access; the handle serves no
    // other purpose and is closed at once.
    if (auto printer = port::OpenPrinter(printerName, port::PrinterAccess::Administer)) {
        port::ClosePrinter(printer);
        return true;
    }
    if (tell) ShowDriverMessage(owner, kMessageNoPermission);
    return false;
}

std::optional<RunningMonitor> FindRunningMonitor() {
    const auto programs = port::RunningPrograms();
    if (!programs) return RunningMonitor{};
    const std::u16string monitor = port::ProgramFileName(kMonitorProgram);
    const auto found = std::find_if(programs->begin(), programs->end(),
                                    [&](const port::RunningProgram& p) { return p.name == monitor; });
    if (found == programs->end()) return std::nullopt;
    RunningMonitor out;
    out.processId = found->processId;
    // The monitor takes one argument, read from the right so that a
    // printer's name may hold semicolons: printer;port;mode;
    if (!found->arguments.empty()) {
        std::string_view line = found->arguments.back();
        if (!line.empty() && line.back() == ';') line.remove_suffix(1);
        if (const std::size_t modeAt = line.rfind(';'); modeAt != std::string_view::npos) {
            const std::string_view names = line.substr(0, modeAt);
            if (const std::size_t portAt = names.rfind(';'); portAt != std::string_view::npos && portAt > 0) {
                out.printer = FromUtf8(names.substr(0, portAt));
                out.port = FromUtf8(names.substr(portAt + 1));
            }
        }
    }
    return out;
}

bool IsMonitorRunning() { return FindRunningMonitor().has_value(); }

std::u16string DescribeMonitor(const RunningMonitor& monitor) {
    if (monitor.processId == 0 && monitor.printer.empty()) return {};
    std::u16string line = u"Status monitor running:";
    if (monitor.processId != 0) line += u" process " + FromUtf8(std::to_string(monitor.processId));
    if (!monitor.printer.empty()) {
        if (monitor.processId != 0) line += u',';
        line += u" printer '" + monitor.printer + u"', port " + monitor.port;
    }
    return line + u'.';
}

bool SpecialSettingsAllowed(const PrinterSettings& settings) {
    // A one-byte binary value, as the special-settings dialog stores it.
    const auto value = settings.Bytes(pd::APUI_SPECIALSET);
    return value && !value->empty() && ((*value)[0] & kSpecialSetLocked) == 0;
}

void RemoveTabs(std::u16string& text) { std::erase(text, u'\t'); }

// Finds the page by its template id and reports OK to the sheet's host under that page's handle.
// Only the first match is reported; false means no sheet, no callback or no such page.
bool ReportPageApplied(std::uint32_t templateId) {
    const PropertySheetContext* ctx = CurrentSheet();
    if (!ctx || !ctx->callback) return false;
    for (std::size_t i = 0; i < ctx->pageCount; ++i) {
        if (ctx->pageTemplates[i] != templateId) continue;
        ctx->callback(ctx->sheet, port::kSetSheetResult, reinterpret_cast<std::intptr_t>(ctx->pages[i]),
                      port::kSheetResultOk);
        return true;
    }
    return false;
}

// A control that is not in the table shows nothing, and for one listed twice the first row counts.
void ShowControlHelp(port::Dialog& dialog, port::ControlId control, std::span<const ControlText> table) {
    for (const auto& row : table) {
        if (row.control == control) {
            dialog.ShowHelpPopup(control, LoadUiText(row.text));
            return;
        }
    }
}

void ShowControlMenu(port::Dialog& dialog, port::ControlId control, port::Point screen,
                     std::span<const ControlText> table) {
    if (control == port::kWindow || !dialog.IsShown(control) || !dialog.IsEnabled(control)) return;
    const port::MenuLine lines[] = {{static_cast<std::int32_t>(kContextMenuHelp), LoadUiText(kTextContextMenuHelp)}};
    if (port::ShowPopupMenu(dialog, kContextMenu, lines, screen) != kContextMenuHelp) return;
    for (const auto& row : table) {
        if (row.control == control) {
            dialog.ShowHelpPopupAt(screen, LoadUiText(row.text));
            return;
        }
    }
}

bool OpenHelpTopic(port::Dialog* owner, std::u16string_view topic) {
    const PropertySheetContext* ctx = CurrentSheet();
    // Without a sheet or a help path there is nothing to open, so the caller gets false and no
    // message is shown here.
    if (!ctx || ctx->helpPath.empty()) return false;
    return port::ShowHelpTopic(owner, ctx->helpPath, topic);
}

} // namespace ktr
