// ktr server: the printers of the store as IPP Everywhere printers, in the
// foreground until SIGTERM or SIGINT.
#include <string>

#include "server/printer_application.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"

namespace ktr::tool {

namespace {

constexpr std::string_view kServerHelp =
    "usage: ktr server [--listen HOST:PORT] [--store PATH] [--auth-service NAME]\n"
    "                  [--spool DIR] [--debug]\n"
    "\n"
    "Runs the printer application in the foreground, logging to standard error:\n"
    "every printer of the store is an IPP Everywhere printer at\n"
    "ipp://HOST:PORT/ipp/print/NAME, with a web interface at http://HOST:PORT/.\n"
    "Jobs wait while a printer is stopped or does not answer. Stops on SIGTERM or\n"
    "Ctrl-C.\n"
    "\n"
    "  --listen HOST:PORT   where to listen (default localhost:8631); an address\n"
    "                       other than loopback (or * for every address) lets\n"
    "                       other machines print, and then the administration\n"
    "                       pages and operations need a login\n"
    "  --store PATH         serve this store (default: KTR_STORE, else the user's)\n"
    "  --auth-service NAME  the PAM service that checks logins (default login)\n"
    "  --spool DIR          keep spooled documents here (default: a private\n"
    "                       temporary folder, removed on exit)\n"
    "  --debug              log PAPPL's debugging messages too\n";

int Server(Arguments args) {
    // True marks an option that takes a value; debug is a bare switch and is read with Has()
    // alone.
    static constexpr OptionSpec options[] = {
        {"listen", true}, {"store", true}, {"auth-service", true}, {"spool", true}, {"debug", false}};
    int code = 0;
    // No positional words are accepted, so a stray word cannot pass for a store or an address.
    // When nothing is returned, code already holds the exit status.
    const auto parsed = ParseCommandLine("server", kServerHelp, args, options, 0, 0, code);
    if (!parsed) return code;
    server::ServerOptions o;
    // An option given with an empty value is a usage error, which is not the same as leaving it
    // out. Testing this before the assignments keeps an empty string from replacing a default in
    // o. A new option that takes a value has to be added to this list as well as to options.
    for (const char* name : {"listen", "store", "auth-service", "spool"}) {
        if (parsed->Value(name) && parsed->Value(name)->empty()) {
            return UsageError("server", std::string("option --") + name + " needs a value");
        }
    }
    // Each field is assigned when its option was given; otherwise it keeps the value ServerOptions
    // starts with. The text is copied into the options, which RunServer receives.
    if (const auto v = parsed->Value("listen")) o.listen = std::string(*v);
    if (const auto v = parsed->Value("store")) o.store = std::string(*v);
    if (const auto v = parsed->Value("auth-service")) o.authService = std::string(*v);
    if (const auto v = parsed->Value("spool")) o.spoolFolder = std::string(*v);
    o.debugLog = parsed->Has("debug");
    std::string host, error;
    int port = 0;
    // The address is parsed here for its check: a bad one ends as a usage error before the server
    // starts. The resulting host and port are not passed on, since RunServer gets the text in
    // o.listen.
    if (!server::ParseListen(o.listen, host, port, error)) return UsageError("server", error);
    // This call lasts as long as the server runs. Zero becomes the success exit code and every
    // other result the general failure code.
    return server::RunServer(o) == 0 ? kExitOk : kExitFailure;
}

} // namespace

// The extern declaration gives the const object external linkage, which it would otherwise lack at
// namespace scope.
extern const Command kServerCommand;
const Command kServerCommand = {"server", "serve the printers to IPP clients, CUPS and browsers", kServerHelp, Server};

} // namespace ktr::tool
