// A two-way connection to a printer's raw port, speaking the requests of
// the printer language: status requests, data requests and control codes.
// The port library's handles and the status library's queries are built
// on it. Every wait has a time bound.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ktr::printer {

inline constexpr int kLinkConnectTimeoutMs = 3000;
inline constexpr int kLinkReplyTimeoutMs = 1500;

class PrinterLink {
public:
    // Opens the port ("socket://HOST:PORT" or "socket:///path"); null with
    // `error` set when the port is of another kind or cannot be reached.
    static std::unique_ptr<PrinterLink> Open(std::string_view portName, std::string& error);
    ~PrinterLink();
    PrinterLink(const PrinterLink&) = delete;
    PrinterLink& operator=(const PrinterLink&) = delete;

    bool Send(std::span<const std::uint8_t> bytes, std::string& error);

    enum class Read { Complete, Partial, Nothing, Failed };
    // Asks for the status and collects the replies up to and including
    // the status reply (data blocks that came first are kept in front).
    // Bytes that are no reply at all are handed over as they came.
    Read ReadStatus(std::vector<std::uint8_t>& out, int timeoutMs, std::string& error);
    // Sends data request n and waits for its block's data.
    bool RequestData(std::uint8_t request, std::vector<std::uint8_t>& data, int timeoutMs, std::string& error);
    // Sends a control code: 0 cancels the job being printed, 10 resumes
    // after an operator stop, 11 feeds, 12 cuts.
    bool SendControl(std::uint32_t code, std::string& error);

private:
    explicit PrinterLink(int fd) : fd_(fd) {}
    // Reads what arrives within the time left; false when the connection failed or ended.
    bool Fill(int timeoutMs, std::string& error);

    int fd_;
    std::vector<std::uint8_t> pending_;
};

} // namespace ktr::printer
