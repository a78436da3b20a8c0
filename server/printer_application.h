// ktr server: the store's printers as IPP Everywhere printers, on PAPPL.
// PAPPL is the queue and the web interface; every job goes through the
// same device mode, command context and port as `ktr print`.
#pragma once

#include <string>

namespace ktr::server {

struct ServerOptions {
    // Where to listen: "HOST:PORT". Loopback ("localhost") unless a person
    // names another address.
    std::string listen = "localhost:8631";
    // The store to serve (KTR_STORE or the user's store when empty).
    std::string store;
    // Where PAPPL keeps its spool files; a private folder beside the store
    // when empty.
    std::string spoolFolder;
    // A PAM service that authenticates administration when listening
    // beyond loopback ("login" unless another is named).
    std::string authService;
    bool debugLog = false;
};

// Splits "HOST:PORT" ("[v6]:PORT" too); false with `error` set.
bool ParseListen(const std::string& text, std::string& host, int& port, std::string& error);
// True for the names and addresses of this machine's loopback.
bool IsLoopbackHost(const std::string& host);

// Runs in the foreground, logging to standard error, until SIGTERM or
// SIGINT. The exit code: 0 after a clean stop, 1 when it cannot start.
int RunServer(const ServerOptions& options);

} // namespace ktr::server
