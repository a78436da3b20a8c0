/*
 * Turns the name of a mailslot-like or pipe-like object into the address of a local socket file.
 * The name is checked against its kind's prefix, lowered and hashed into a file name, and the
 * user's private folder is created or verified before the address is filled in. Nothing is bound
 * or connected here.
 */
#include "platform/posix/runtime_socket.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/last_error.h"
#include "platform/text.h"

namespace ktr::port::posix {

namespace {

bool PrivateFolder(const RuntimeSocketKind& kind, std::string& folder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        folder = std::string(runtime) + "/" + std::string(kind.folder);
    } else {
        folder = "/tmp/" + std::string(kind.folder) + "-" + std::to_string(::geteuid());
    }
    const std::string what(kind.what);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Fail("cannot create the " + what + " folder " + folder + ": " + ErrnoText(errno));
    }
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link fails the folder test even when it
    // points to a good folder. mkdir accepts EEXIST, which is why owner and mode are checked
    // afterwards.
    if (::lstat(folder.c_str(), &info) != 0) return Fail("cannot read the " + what + " folder " + folder);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        return Fail(what + " folder " + folder + " is not a private folder of this user");
    }
    return true;
}

std::u16string Lower(std::u16string_view text) {
    std::u16string lower(text);
    for (auto& c : lower) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return lower;
}

} // namespace

bool RuntimeSocketAddress(const RuntimeSocketKind& kind, std::u16string_view name, sockaddr_un& address,
                          socklen_t& length) {
    const std::string what(kind.what);
    // A bare prefix is refused too: at least one character must follow it.
    if (name.size() <= kind.namePrefix.size()) return Fail("not a " + what + " name: " + Quoted(name));
    const std::u16string lower = Lower(name);
    if (lower.compare(0, kind.namePrefix.size(), Lower(kind.namePrefix)) != 0) {
        return Fail("not a " + what + " name: " + Quoted(name));
    }
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char byte : ToUtf8(lower)) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string file(kind.filePrefix);
    // Highest four bits first, leading zeros kept, so the length is constant: 0x0123456789ABCDEF
    // gives "0123456789abcdef".
    for (int shift = 60; shift >= 0; shift -= 4) file += kHex[(hash >> shift) & 0xF];

    std::string folder;
    if (!PrivateFolder(kind, folder)) return false;
    const std::string path = folder + "/" + file;
    address = {};
    address.sun_family = AF_UNIX;
    // Equality fails as well, because the terminating zero needs the last byte of sun_path.
    if (path.size() >= sizeof address.sun_path) return Fail(what + " path " + path + " is too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

} // namespace ktr::port::posix
