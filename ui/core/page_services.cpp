#include "ui/core/page_services.h"

#include <algorithm>
#include <vector>

#include "outside/di/di_text.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/process_list.h"
#include "ui/core/property_sheet_context.h"

namespace ktr {

namespace {
constexpr std::uint32_t kSpecialSetLocked = 1u << 4;
constexpr char16_t kMonitorProgram[] = u"ZRT45SM";

std::u16string ReadMessagePart(std::uint64_t model, std::uint32_t id, bool caption) {
    // The text is always asked for (its size at least); the caption only
    // when wanted.
    std::uint32_t textBytes = 0, captionBytes = 0;
    if (!DifmGetRealDataMsg(model, id, nullptr, &textBytes, nullptr, caption ? &captionBytes : nullptr, nullptr)) {
        return {};
    }
    std::vector<char16_t> buffer((caption ? captionBytes : textBytes) / 2 + 1, u'\0');
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size() * 2);
    std::uint32_t other = 0;
    const bool read = caption ? DifmGetRealDataMsg(model, id, nullptr, &other, buffer.data(), &size, nullptr)
                              : DifmGetRealDataMsg(model, id, buffer.data(), &size, nullptr, nullptr, nullptr);
    return read ? std::u16string(buffer.data(), size / 2) : std::u16string();
}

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
    return port::ShowMessageBox(owner, text, caption, style);
}

bool CanAdministerPrinter(port::Dialog* owner, std::u16string_view printerName, bool tell) {
    if (auto printer = port::OpenPrinter(printerName, port::PrinterAccess::Administer)) {
        port::ClosePrinter(printer);
        return true;
    }
    if (tell) ShowDriverMessage(owner, kMessageNoPermission);
    return false;
}

bool IsMonitorRunning() {
    const auto names = port::RunningProgramNames();
    if (!names) return true;
    const std::u16string monitor = port::ProgramFileName(kMonitorProgram);
    return std::find(names->begin(), names->end(), monitor) != names->end();
}

bool SpecialSettingsAllowed(const PrinterSettings& settings) {
    // A one-byte binary value, as the special-settings dialog stores it.
    const auto value = settings.Bytes(pd::APUI_SPECIALSET);
    return value && !value->empty() && ((*value)[0] & kSpecialSetLocked) == 0;
}

void RemoveTabs(std::u16string& text) { std::erase(text, u'\t'); }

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

void ShowControlHelp(port::Dialog& dialog, port::ControlId control, std::span<const ControlText> table) {
    for (const auto& row : table) {
        if (row.control == control) {
            dialog.ShowHelpPopup(control, LoadUiText(row.text));
            return;
        }
    }
}

bool OpenHelpTopic(port::Dialog* owner, std::u16string_view topic) {
    const PropertySheetContext* ctx = CurrentSheet();
    if (!ctx || ctx->helpPath.empty()) return false;
    return port::ShowHelpTopic(owner, ctx->helpPath, topic);
}

} // namespace ktr
