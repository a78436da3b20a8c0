// Loading the package's libraries by name from a folder.
#include <dlfcn.h>

#include "platform/library.h"
#include "platform/posix/last_error.h"
#include "platform/text.h"

namespace ktr::port {

using namespace posix;

namespace {
constexpr char16_t kLibraryExtension[] = u".so";
}

// No "lib" is put in front: "demo" gives "demo.so".
std::u16string LibraryFileName(std::u16string_view baseName) { return std::u16string(baseName) + kLibraryExtension; }

LibraryHandle LoadLibraryFrom(std::u16string_view directory, std::u16string_view baseName) {
    // Only a plain name inside the given folder: no search path, no way out
    // of the folder.
    if (directory.empty()) {
        Fail("no folder given to load " + Quoted(baseName) + " from");
        return nullptr;
    }
    if (baseName.empty() || baseName.find(u'/') != std::u16string_view::npos ||
        baseName.find(u'\\') != std::u16string_view::npos || baseName == u"." || baseName == u"..") {
        Fail("library name " + Quoted(baseName) + " is not a plain name");
        return nullptr;
    }
    std::string path = ToUtf8(directory);
    if (path.back() != '/') path += '/';
    path += ToUtf8(LibraryFileName(baseName));
    // RTLD_NOW makes a missing function fail here, not at its first call; RTLD_LOCAL keeps the
    // library's symbols from serving libraries loaded later. The path holds a '/', so dlopen does
    // not search for it.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        Fail("cannot load " + path + ": " + (why ? why : "unknown error"));
    }
    return library;
}

void* FindEntryPoint(LibraryHandle library, const char* name) {
    if (!library || !name) {
        Fail("no library or entry point name");
        return nullptr;
    }
    ::dlerror();
    // The dlerror call before this drops any older message, so the text read below belongs to this
    // lookup. A symbol whose address is null leaves no message and is treated as not found.
    void* entry = ::dlsym(library, name);
    if (!entry) {
        const char* why = ::dlerror();
        Fail(std::string("no entry point ") + name + ": " + (why ? why : "null symbol"));
    }
    return entry;
}

bool FreeLibrary(LibraryHandle library) {
    if (!library) return Fail("no library to free");
    // Gives up one reference; the library stays loaded while others remain. Pointers from
    // FindEntryPoint must not be used once it is unloaded.
    if (::dlclose(library) != 0) {
        const char* why = ::dlerror();
        return Fail(std::string("cannot unload library: ") + (why ? why : "unknown error"));
    }
    return true;
}

} // namespace ktr::port
