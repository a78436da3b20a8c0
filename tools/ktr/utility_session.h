// What the utility commands share: the printer's utility context (the
// printer sheet's context, opened without a sheet), message boxes shown on
// the terminal and answered by --yes, and the wait dialogs shown as
// progress lines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ktr {
struct PropertySheetContext;
}

namespace ktr::tool {

// How a session's message boxes and wait dialogs reach a person other than
// on the terminal (the printer application's web pages). Texts are one
// line each.
struct UtilityPrompts {
    // A message box: its text and style (MB_ buttons); returns the button
    // chosen (port::kChoseOk, ...).
    std::function<std::int32_t(const std::string& text, std::uint32_t style)> message;
    // Each tick of a wait dialog: its message and progress line; false
    // stops the wait (its Stop button).
    std::function<bool(const std::string& message, const std::string& progress)> wait;
};

class UtilitySession {
public:
    // `command` names the tool's command in its lines; `confirm` answers the
    // questions Yes (or OK) instead of No (or Cancel).
    UtilitySession(std::string_view command, bool confirm);
    // The same session with its questions and waits handed to `prompts`.
    // The handlers are process-wide: one session at a time.
    explicit UtilitySession(const UtilityPrompts& prompts);
    ~UtilitySession();
    UtilitySession(const UtilitySession&) = delete;
    UtilitySession& operator=(const UtilitySession&) = delete;

    // Opens the printer; false with `error` when it cannot be had.
    bool Open(std::u16string_view printer, std::string& error);
    PropertySheetContext& context();

    // True when a question was answered No or Cancel because --yes was
    // not given.
    bool declined() const { return *declined_; }

    // For a result line: " (sent to FILE; a file port gives no answer, so
    // nothing was waited for)" when the printer's port is a file, else empty.
    std::string PortNote() const;

private:
    std::string command_;
    std::u16string printer_;
    bool open_ = false;
    std::shared_ptr<bool> declined_;
};

} // namespace ktr::tool
