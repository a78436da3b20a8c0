#include "platform/account.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/text.h"

namespace ktr::port {

namespace {

std::string ComputerName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return {};
    return host;
}

// The account's name from the user database; the environment only when
// the account has no entry.
std::string AccountName() {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name) {
        return found->pw_name;
    }
    for (const char* variable : {"USER", "LOGNAME"}) {
        if (const char* name = std::getenv(variable); name && *name) return name;
    }
    return {};
}

} // namespace

std::u16string CallerAccountName() { return FromUtf8(ComputerName() + "\\" + AccountName()); }

} // namespace ktr::port
