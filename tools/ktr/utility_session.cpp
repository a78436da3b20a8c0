/*
 * Runs the driver's property sheet without a window, for the command line or for a server that
 * supplies its own prompts. Constructing a session installs process-wide handlers for message
 * boxes and modal dialogs; Open then starts the sheet, and its context can be used until the
 * destructor ends the sheet and takes the handlers away. The sheet's start data lives in globals
 * that Open overwrites, so one session at a time can be in use. A flag shared with the message
 * handler records whether a question was turned down.
 */
#include "tools/ktr/utility_session.h"

#include <cctype>
#include <iostream>
#include <string>

#include <unistd.h>

#include "platform/message_box.h"
#include "platform/port_list.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/posix/headless/headless_host.h"
#include "platform/socket_client.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "ui/core/driver_ui_types.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/property_sheets.h"
#include "ui/utility/printer_wait.h"

namespace ktr::tool {

namespace {

// One line per text: the message boxes' CR LF become blanks.
std::string Line(std::u16string_view text) {
    std::string line = ToUtf8(text);
    std::string out;
    for (char c : line) {
        if (c == '\r') continue;
        out.push_back(c == '\n' ? ' ' : c);
    }
    return out;
}

// On a terminal a question without --yes is asked there: y or yes (in
// any case) is Yes or OK, anything else No or Cancel.
bool AskOnTerminal(const std::string& question) {
    std::cout << question << " [y/N] " << std::flush;
    std::string answer;
    // End of input counts as No, so a closed input can't confirm anything.
    if (!std::getline(std::cin, answer)) {
        std::cout << "\n";
        return false;
    }
    // tolower is undefined for negative values, which a plain char from non-ASCII input may have,
    // hence the cast to unsigned.
    for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return answer == "y" || answer == "yes";
}

// Picks the answer without asking anyone. `said` is left empty for a box that has no choice to
// make, and the handler tells a notice from a question by that.
std::int32_t Answer(std::uint32_t style, bool confirm, std::string& said) {
    switch (style & port::kStyleButtons) {
    case port::kStyleOkCancel: said = confirm ? "OK" : "Cancel"; return confirm ? port::kChoseOk : port::kChoseCancel;
    case port::kStyleYesNo:
    case port::kStyleYesNoCancel: said = confirm ? "Yes" : "No"; return confirm ? port::kChoseYes : port::kChoseNo;
    // A retry is never automatic: the error it asks about would come back.
    case port::kStyleRetryCancel: said = "Cancel"; return port::kChoseCancel;
    default: return port::kChoseOk;
    }
}

// The three are chained: gInfo points to gHeader and gHeader to the text of gPrinter. They have to
// outlast Open because the destructor passes gInfo again.
PROPSHEETUI_INFO gInfo{};
DEVICEPROPERTYHEADER gHeader{};
std::u16string gPrinter;

} // namespace

UtilitySession::UtilitySession(std::string_view command, bool confirm)
    : command_(command), declined_(std::make_shared<bool>(false)) {
    auto declined = declined_;
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    headless::SetMessageBoxHandler([confirm, declined, terminal](const headless::ShownMessage& m) {
        std::string said;
        std::int32_t answer = Answer(m.style, confirm, said);
        const auto buttons = m.style & port::kStyleButtons;
        // The user is asked only on a terminal, without --yes, and for a real choice; a retry
        // question keeps its Cancel even there.
        const bool asked = terminal && !confirm && buttons != port::kStyleRetryCancel && !said.empty();
        if (asked) {
            const bool yes = AskOnTerminal(Line(m.text));
            const bool okCancel = buttons == port::kStyleOkCancel;
            answer =
                yes ? (okCancel ? port::kChoseOk : port::kChoseYes) : (okCancel ? port::kChoseCancel : port::kChoseNo);
        } else if (said.empty()) {
            std::cout << Line(m.text) << std::endl;
        } else {
            std::cout << Line(m.text) << " [" << said << (confirm ? "" : "; --yes answers otherwise") << "]"
                      << std::endl;
        }
        // A No typed at the terminal is the user's own and isn't recorded. A retry question sets
        // the flag even with --yes, since its answer is Cancel either way.
        if (!asked && (answer == port::kChoseNo || answer == port::kChoseCancel)) *declined = true;
        return answer;
    });
    // Each wait shows its message once and every new progress line.
    // (A dialog that opened since the last call is a new one.)
    auto lastProgress = std::make_shared<std::u16string>();
    headless::SetModalDriver([lastProgress](headless::HeadlessDialog& dialog, std::uint32_t templateId) {
        // A dialog in this list has opened since the last call, so the remembered progress is
        // dropped; otherwise a new wait starting with the same line would not show it.
        if (!headless::TakeModalDialogs().empty()) {
            lastProgress->clear();
            if (templateId == wait::kTemplate) std::cout << Line(dialog.Text(wait::kMessage)) << std::endl;
        }
        if (templateId != wait::kTemplate) return;
        const std::u16string progress = dialog.Text(wait::kProgress);
        if (!progress.empty() && progress != *lastProgress) {
            *lastProgress = progress;
            std::cout << "  " << Line(progress) << std::endl;
        }
    });
    headless::SetModalTimeout(std::chrono::minutes(30));
}

UtilitySession::UtilitySession(const UtilityPrompts& prompts)
    : command_("server"), declined_(std::make_shared<bool>(false)) {
    auto declined = declined_;
    headless::SetMessageBoxHandler([ask = prompts.message, declined](const headless::ShownMessage& m) {
        // The prompt decides each box from its text and style, and here every No or Cancel is
        // recorded.
        const std::int32_t answer = ask(Line(m.text), m.style);
        if (answer == port::kChoseNo || answer == port::kChoseCancel) *declined = true;
        return answer;
    });
    headless::SetModalDriver([onWait = prompts.wait](headless::HeadlessDialog& dialog, std::uint32_t templateId) {
        if (templateId != wait::kTemplate) return;
        // The prompt is called each time the wait dialog is driven; returning false presses Stop.
        if (!onWait(Line(dialog.Text(wait::kMessage)), Line(dialog.Text(wait::kProgress)))) dialog.Click(wait::kStop);
    });
    headless::SetModalTimeout(std::chrono::minutes(30));
}

UtilitySession::~UtilitySession() {
    if (open_) {
        // The handlers are removed only after the sheet has ended, so messages shown while it
        // closes still reach them.
        gInfo.Reason = PROPSHEETUI_REASON_DESTROY;
        DevicePropertySheets(&gInfo, 0, {});
    }
    headless::SetMessageBoxHandler(nullptr);
    headless::SetModalDriver(nullptr);
}

bool UtilitySession::Open(std::u16string_view printer, std::string& error) {
    printer_ = printer;
    // Must be set before its c_str() goes into the header, as a later assignment could move the
    // text.
    gPrinter = printer;
    gHeader = {};
    gHeader.cbSize = sizeof gHeader;
    gHeader.pszPrinterName = gPrinter.c_str();
    gInfo = {};
    gInfo.cbSize = sizeof gInfo;
    gInfo.Reason = PROPSHEETUI_REASON_INIT;
    gInfo.lParamInit = reinterpret_cast<std::intptr_t>(&gHeader);
    const std::int32_t started = DevicePropertySheets(&gInfo, 0, {});
    // Set even when the start failed, so the destructor sends the closing call in that case too.
    open_ = true;
    if (started != 1 || !CurrentSheet()) {
        // A result of 0 means a library is missing; anything else that brings us here, including a
        // start without a current sheet, is reported as the printer.
        error = started == 0 ? "the status library or the resource library cannot be loaded from the driver folder"
                             : "printer '" + ToUtf8(printer) + "' cannot be opened";
        return false;
    }
    return true;
}

// Valid only after Open returned true, since the current sheet is dereferenced unchecked.
PropertySheetContext& UtilitySession::context() { return *CurrentSheet(); }

std::string UtilitySession::PortNote() const {
    const port::PrinterHandle printer = port::OpenPrinter(printer_, port::PrinterAccess::Use);
    if (!printer) return {};
    port::PrinterInfo2 info;
    const bool known = port::GetPrinterInfo(printer, info);
    // Closed before the result is looked at, so both outcomes release the handle.
    port::ClosePrinter(printer);
    if (!known) return {};
    // Only the first port of the list decides. A socket port gives an empty note, as does a
    // printer that can't be opened or queried.
    const std::string first = port::SplitPortList(info.portName).front();
    if (port::IsSocketPortName(first)) return {};
    return " (sent to " + first + "; a file port gives no answer, so nothing was waited for)";
}

} // namespace ktr::tool
