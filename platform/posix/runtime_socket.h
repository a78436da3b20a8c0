// Local sockets for named objects of the platform ("\\.\mailslot\NAME",
// "\\.\pipe\NAME"): the socket file is FILEPREFIX followed by 16
// hexadecimal digits, the 64-bit FNV-1a hash of the name's UTF-8 form with
// ASCII letters made lower case (the names are case-insensitive, and a
// hash keeps long names within the socket path limit). The folder is
// $XDG_RUNTIME_DIR/FOLDER when that variable is set, else /tmp/FOLDER-<uid>;
// it must belong to the user and be closed to everyone else (mode 0700),
// so only the user's own processes can reach the sockets in it.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <string_view>

namespace ktr::port::posix {

struct RuntimeSocketKind {
    std::string_view what;          // "mailslot", "pipe": for failure texts
    std::string_view folder;        // "ktr-mailslots"
    std::string_view filePrefix;    // "ms-"
    std::u16string_view namePrefix; // u"\\\\.\\mailslot\\"
};

// The socket address for `name`, creating the private folder when
// missing; false with the failure text set.
bool RuntimeSocketAddress(const RuntimeSocketKind& kind, std::u16string_view name, sockaddr_un& address,
                          socklen_t& length);

} // namespace ktr::port::posix
