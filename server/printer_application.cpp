/*
 * Brings the print server up and keeps it in the foreground until it is stopped. RunServer works
 * in a fixed order: it selects the store, parses the address, lists the printers and makes the
 * spool folder, then creates the PAPPL system, hooks in the callbacks and web pages, and adds the
 * printers. A failure before the printers are added ends the start with exit code 1, while one
 * printer that fails is only skipped. Whether the host is loopback decides both TLS and who may
 * administer. Once running, two timers do the regular work, one for printer state and one for
 * settings.
 */
#include "server/printer_application.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

#include <pappl/pappl.h>

#include "platform/spooler.h"
#include "platform/text.h"
#include "server/ktr_driver.h"
#include "server/printer_status.h"
#include "server/printer_store.h"
#include "server/remote_login.h"
#include "server/web_pages.h"
#include "tools/ktr/private_folder.h"
#include "tools/ktr/stored_value.h"

// PAPPL 1.3.1's papplSystemDelete does not free the footer text that
// papplSystemSetFooterHTML copied (25 bytes, once a run, at exit). The leak
// is the library's; only that allocation is let through, so a leak of the
// server's own still fails the sanitizer build.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" const char* __lsan_default_suppressions() { return "leak:papplSystemSetFooterHTML\n"; }
#endif
#endif

namespace ktr::server {

namespace {

constexpr const char* kSystemName = "KTR-9100E Printer Application";
// How often the printers' state is read while nobody asks.
constexpr int kStatusSeconds = 3;
// How often settings changed in the store are looked for.
constexpr int kDefaultsSeconds = 2;

// The spool folder: private to this user, removed when the server stops.
class SpoolFolder {
public:
    // A folder named by the caller may exist already and is used as it is. With an empty name a
    // new private folder is made under the system's temporary directory, and only that one is
    // marked as owned.
    bool Create(const std::string& wanted, std::string& error) {
        if (!wanted.empty()) {
            path_ = wanted;
            std::error_code ec;
            std::filesystem::create_directories(path_, ec);
            if (ec) {
                error = "cannot create " + wanted + ": " + ec.message();
                return false;
            }
            return true;
        }
        std::error_code ec;
        const auto base = std::filesystem::temp_directory_path(ec);
        if (ec) {
            error = "no folder for temporary files";
            return false;
        }
        std::random_device random;
        // Only a name that is already taken leads to another try; any other failure would repeat,
        // so it ends the loop at once with the error MakePrivateFolder gave.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto candidate =
                base / ("ktr-server-" + std::to_string(tool::ThisProcessId()) + "-" + std::to_string(random()));
            bool exists = false;
            if (tool::MakePrivateFolder(candidate, exists, error)) {
                path_ = candidate;
                owned_ = true;
                return true;
            }
            if (!exists) return false;
        }
        error = "no free name for the spool folder";
        return false;
    }
    // The error_code overload keeps remove_all from throwing out of the destructor.
    ~SpoolFolder() {
        std::error_code ec;
        if (owned_) std::filesystem::remove_all(path_, ec);
    }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
    // Stays false for a folder the caller named, so that a person's own folder is not deleted at
    // exit.
    bool owned_ = false;
};

// Has the shape of a PAPPL printer callback, so it serves both the timer's iteration and the
// direct call at startup. A printer that cannot be opened is passed over and keeps the state it
// last showed.
void ReadStatusOf(pappl_printer_t* printer, void*) {
    const std::string name = StoreNameOf(printer);
    tool::OpenedPrinter handle(FromUtf8(name), port::PrinterAccess::Use);
    if (!handle) return;
    ApplyPrinterStatus(printer, ReadPrinterStatus(handle.get()));
}

// Returning true keeps the timer repeating. The printers are read one after another, so one that
// is slow to reply delays those after it.
bool StatusTimer(pappl_system_t* system, void*) {
    papplSystemIteratePrinters(system, ReadStatusOf, nullptr);
    return true;
}

} // namespace

// `port` is written only on success, but `host` may already be changed when the port is refused.
bool ParseListen(const std::string& text, std::string& host, int& port, std::string& error) {
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        // The bounds test comes before the index, so "[::1]" with nothing after the bracket is
        // refused without reading past the end. "[::1]:8631" has its bracket at 4, which gives
        // host "::1" and port text from 6, "8631".
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            error = "--listen takes HOST:PORT or [ADDRESS]:PORT, not '" + text + "'";
            return false;
        }
        host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else {
        // The last colon separates the port, so "::1:8631" without brackets still gives host
        // "::1". A colon in first place means no host, which is refused.
        const auto colon = text.rfind(':');
        if (colon == std::string::npos || colon == 0) {
            error = "--listen takes HOST:PORT, not '" + text + "'";
            return false;
        }
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    char* end = nullptr;
    const long value = std::strtol(portText.c_str(), &end, 10);
    // `end` stops at the first character that is no digit, which catches "8631x". A number too
    // large for long is clamped by strtol and then fails the range test.
    if (portText.empty() || *end != '\0' || value < 1 || value > 65535) {
        error = "--listen needs a port from 1 to 65535, not '" + portText + "'";
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

// Compares text and resolves nothing: another name that happens to resolve to loopback is treated
// as remote.
bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

int RunServer(const ServerOptions& options) {
    if (!options.store.empty() && !port::SelectStore(options.store)) {
        std::cerr << "ktr server: " << port::LastError() << "\n";
        return 1;
    }
    std::string host, error;
    int portNumber = 0;
    if (!ParseListen(options.listen, host, portNumber, error)) {
        std::cerr << "ktr server: " << error << "\n";
        return 1;
    }
    // Only a failed listing stops the start. An empty list is accepted, as printers can still be
    // added through PAPPL.
    const auto printers = port::ListPrinters();
    if (!printers) {
        std::cerr << "ktr server: " << port::LastError() << "\n";
        return 1;
    }
    // Declared before the system is created, so that its destructor removes the folder only after
    // papplSystemDelete, on the error returns as well.
    SpoolFolder spool;
    if (!spool.Create(options.spoolFolder, error)) {
        std::cerr << "ktr server: " << error << "\n";
        return 1;
    }
    const bool loopback = IsLoopbackHost(host);
    // Beyond loopback, administration needs a login and TLS is offered.
    pappl_soptions_t soptions = PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG;
    if (loopback) {
        soptions |= PAPPL_SOPTIONS_NO_TLS;
    } else {
        soptions |= PAPPL_SOPTIONS_WEB_REMOTE | PAPPL_SOPTIONS_WEB_SECURITY | PAPPL_SOPTIONS_WEB_TLS;
    }
    // Empty exactly when the host is loopback, whatever service the options name; the choice of
    // the authorisation callback below relies on this.
    const std::string auth = loopback ? std::string() : (options.authService.empty() ? "login" : options.authService);
    // The "-" sends PAPPL's log to standard error, and the last argument leaves unencrypted
    // connections allowed even where TLS is offered.
    pappl_system_t* system = papplSystemCreate(
        soptions, kSystemName, portNumber, "_print,_universal", spool.path().c_str(), "-",
        options.debugLog ? PAPPL_LOGLEVEL_DEBUG : PAPPL_LOGLEVEL_INFO, auth.empty() ? nullptr : auth.c_str(), false);
    if (system == nullptr) {
        std::cerr << "ktr server: the printer application cannot be created\n";
        return 1;
    }
    const bool anyAddress = host == "*" || host == "0.0.0.0" || host == "::";
    if (!papplSystemAddListeners(system, anyAddress ? nullptr : host.c_str())) {
        std::cerr << "ktr server: cannot listen on " << options.listen << "\n";
        papplSystemDelete(system);
        return 1;
    }
    if (loopback) papplSystemSetHostName(system, host == "::1" ? "localhost" : host.c_str());
    papplSystemSetFooterHTML(system, "KTR-9100E driver package");
    // Printers added and deleted through PAPPL, and defaults set there,
    // reach the store.
    RegisterDriver(system, spool.path(), OnPrinterCreated);
    papplSystemSetEventCallback(system, OnSystemEvent, nullptr);
    papplSystemSetSaveCallback(system, SaveDefaults, nullptr);
    // SaveDefaults only carries PAPPL's changes to the store. RefreshDefaults does the same first
    // and, when there was nothing to carry, shows what changed in the store.
    papplSystemAddTimerCallback(system, 0, kDefaultsSeconds, RefreshDefaults, nullptr);
    if (auth.empty()) {
        papplSystemSetAuthCallback(system, "Basic", CheckRequest, nullptr);
    } else {
        // Printing stays open beyond loopback; administration needs a login.
        static std::string pamService;
        // PAPPL keeps the pointer to this string as callback data, so it must outlive this block.
        // Assigning it apart from the declaration lets a later call of RunServer take its own
        // service.
        pamService = auth;
        papplSystemSetAdminGroup(system, kAdminMarker);
        papplSystemSetAuthCallback(system, "Basic", AuthorizeRemote, &pamService);
    }
    AddWebPages(system, spool.path());

    int served = 0;
    for (const auto& name : *printers) {
        const std::string utf8 = ToUtf8(name);
        // The driver must be registered by now, since PAPPL looks up kDriverName here. ID 0 asks
        // PAPPL to number the printer itself.
        pappl_printer_t* printer = papplPrinterCreate(system, 0, utf8.c_str(), kDriverName,
                                                      "MFG:Prismalane;MDL:KTR-9100E;", DeviceUriOf(utf8).c_str());
        if (printer == nullptr) {
            std::cerr << "ktr server: printer '" << utf8 << "' cannot be served\n";
            continue;
        }
        // Its state before the first job: a printer that cannot print
        // holds its queue from the start.
        ReadStatusOf(printer, nullptr);
        ++served;
    }
    // A new system numbers its printers from 1, so the first one served becomes the default.
    if (served > 0) papplSystemSetDefaultPrinterID(system, 1);
    papplSystemAddTimerCallback(system, 0, kStatusSeconds, StatusTimer, nullptr);
    std::cerr << "ktr server: serving " << served << (served == 1 ? " printer" : " printers") << " on "
              << (host.find(':') != std::string::npos ? "[" + host + "]" : host) << ":" << portNumber << std::endl;
    // Blocks until the server is told to stop; the lines after it are the orderly shutdown, with
    // the web pages stopped while the system still exists.
    papplSystemRun(system);
    StopWebPages();
    papplSystemDelete(system);
    std::cerr << "ktr server: stopped" << std::endl;
    return 0;
}

} // namespace ktr::server
