// Where a spooler document goes: a writer for the printer's port. Each kind
// of port (a file, a printer's raw network port) is
// one entry in the table in ports.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/spooler.h"

namespace ktr::port::posix {

// Asked by a writer whose printer takes no data (or cannot be reached):
// PortFault::None waits on, any other fault ends the document with it and
// `reason` (empty: the writer's own words).
using PortWaitHook = std::function<PortFault(const PortWait& wait, std::string& reason)>;

class PortWriter {
public:
    virtual ~PortWriter() = default;
    // Failure texts are set on false; failures of the port itself with
    // FailPort, naming the fault.
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
    // The document is complete: make it reach the device as a whole.
    virtual bool Finish() = 0;
    // The document will not be completed: drop what was written.
    virtual void Abandon() = 0;
    // Where the document goes, as a person would look for it (a file's
    // path); empty when the port has nothing better than its name.
    virtual std::string Destination() const { return {}; }
};

struct PortTarget {
    std::string port;        // one port of the printer's list
    std::string printerName; // UTF-8
    std::filesystem::path storeFolder;
    std::uint32_t jobId = 0;
    PortWaitHook wait; // null: give up at each port's own bound
};

struct PortKind {
    const char* name;
    bool (*claims)(std::string_view port);
    // Null with the failure text set when the port cannot be opened.
    std::unique_ptr<PortWriter> (*open)(const PortTarget& target);
    // Checks a port of this kind when a printer is added and brings it to
    // the form that is kept (false with the failure text set when it can
    // never take a document). Null: kept as given.
    bool (*normalize)(std::string& port);
};

// The port a document goes to: the first of a comma-separated list,
// without surrounding blanks.
std::string FirstPort(std::string_view portList);

// Opens the port's writer; null with the failure text set when no kind
// claims the port or it cannot be opened.
std::unique_ptr<PortWriter> OpenPortWriter(const PortTarget& target);

// A printer's comma-separated port list as it is kept: each port that a
// kind claims checked and normalized by its kind, the others kept as given.
// False with the failure text set when a port is refused.
bool NormalizePortList(std::string& portList);

// The file port (file_port.cpp).
bool IsFilePort(std::string_view port);
std::unique_ptr<PortWriter> OpenFilePort(const PortTarget& target);
// FILE:PATH and paths are made absolute; their folder must exist.
bool NormalizeFilePort(std::string& port);
// Removes the temporary files that file-port writers of ended processes
// left in `folder`.
void RemoveStaleTemporaryFiles(const std::filesystem::path& folder);

// The socket port (socket_port.cpp): socket://HOST:PORT, a printer's raw port.
bool IsSocketPort(std::string_view port);
std::unique_ptr<PortWriter> OpenSocketPort(const PortTarget& target);

} // namespace ktr::port::posix
