// Maintenance started from the web interface. Each operation runs on a
// worker thread through the same utility session and operations as `ktr
// maintain`, `ktr report` and `ktr align --print`: the driver's own
// questions are put to the person on the page and wait for the answer,
// the printer waits show as progress, and the driver's messages become the
// result. One operation runs at a time in the server (the utility
// session's message and wait handlers are process-wide).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ktr::server {

struct WebOperation {
    std::string_view key;   // the form's value and the operation's name in `ktr maintain`
    std::string_view title; // the button
    std::string_view summary;
};
// Those that make sense away from the printer, in the utility page's order.
std::span<const WebOperation> WebOperations();
const WebOperation* FindWebOperation(std::string_view key);

struct MaintenanceView {
    bool present = false; // an operation runs, or its result waits to be seen
    std::string printer;  // the store printer it runs on
    std::string operation;
    bool running = false;
    std::vector<std::string> messages; // what the driver said, and the answers given
    std::string waitMessage, waitProgress;
    std::string question;
    std::uint32_t questionStyle = 0;
    unsigned questionId = 0;
    std::string result;
    bool succeeded = false;
    bool hasReport = false;
};

// Where the information report is drawn up (a private folder); before any
// operation starts.
void SetMaintenanceFolder(const std::string& folder);
// False with `error` when another operation runs.
bool StartMaintenance(const std::string& printer, std::string_view key, std::string& error);
MaintenanceView ViewMaintenance();
// The answer to question `questionId` (a port::kChose... value the
// question offers); false when it is not the open question or no button of it.
bool AnswerMaintenance(unsigned questionId, std::int32_t answer);
// The Stop button of the wait dialog showing.
void StopMaintenanceWait();
// Forgets a finished operation's result.
void DismissMaintenance();
// The information report of the last finished `report` on `printer`.
std::optional<std::string> MaintenanceReport(const std::string& printer);
// The buttons a message box of `style` shows, as (answer, label).
std::vector<std::pair<std::int32_t, std::string_view>> ButtonsOf(std::uint32_t style);
// At shutdown: open questions are answered Cancel or No, waits stopped, and
// the worker joined.
void StopMaintenance();

} // namespace ktr::server
