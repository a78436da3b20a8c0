// The port library's entry points over a printer link. No C++ exception
// leaves them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "outside/pc/printer_link.h"
#include "outside/pc/zrt45pc.h"
#include "platform/socket_client.h"

namespace {

struct PortHandle {
    std::int32_t mode = ktr::pc::kModeReport;
    std::unique_ptr<ktr::printer::PrinterLink> link;
    // Filled only when empty: a 700-byte reply read with a 512-byte buffer gives 512 bytes, then
    // the other 188 without asking the printer again.
    std::vector<std::uint8_t> unread; // read from the printer, not yet handed to the caller
};

} // namespace

KTR_EXPORT std::int32_t NVQOpenPort(const char* printer, const char* port, std::int32_t mode, std::int32_t,
                                    void** handle) try {
    using namespace ktr::pc;
    // Cleared before the checks, so after a failed open the caller holds null and not an old
    // handle.
    if (handle) *handle = nullptr;
    if (!printer || !port || !handle || (mode != kModeReport && mode != kModeMonitor)) return -kOpenBadArguments;
    if (!ktr::port::IsSocketPortName(port)) return -kOpenPortKind;
    std::string error;
    auto link = ktr::printer::PrinterLink::Open(port, error);
    if (!link) return -kOpenUnreachable;
    // Nothing after this allocation can throw, so the raw pointer cannot leak; if the allocation
    // itself throws, `link` still closes the connection.
    auto* h = new PortHandle;
    h->mode = mode;
    h->link = std::move(link);
    *handle = h;
    return 1;
} catch (...) {
    // Any exception, running out of memory included, is reported as -3 like an unreachable
    // printer.
    return -ktr::pc::kOpenUnreachable;
}

KTR_EXPORT std::int32_t NVQReadPort(void* handle, void* buffer, std::uint32_t size, std::uint32_t* count) try {
    using Read = ktr::printer::PrinterLink::Read;
    auto* h = static_cast<PortHandle*>(handle);
    if (count) *count = 0;
    const bool monitor = h && h->mode == ktr::pc::kModeMonitor;
    // The modes read 0 and -1 differently, so the failure value is picked before the first check
    // that can fail. A null handle has no mode and gets report mode's 0.
    const std::int32_t failure = monitor ? -1 : 0;
    if (!h || !buffer || !count) return failure;
    Read result = Read::Complete;
    if (h->unread.empty()) {
        std::string error;
        result = h->link->ReadStatus(h->unread, ktr::pc::kReadTimeoutMs, error);
        if (result == Read::Failed) return failure;
    }
    const std::size_t n = std::min<std::size_t>(size, h->unread.size());
    if (n != 0) std::memcpy(buffer, h->unread.data(), n); // an empty vector's data() may be null
    h->unread.erase(h->unread.begin(), h->unread.begin() + static_cast<std::ptrdiff_t>(n));
    *count = static_cast<std::uint32_t>(n);
    // Complete and Nothing both return 1 here; a `count` of 0 is what tells the caller that no
    // bytes came.
    if (monitor) return result == Read::Partial ? 0 : 1;
    return n == 0 ? -1 : 1;
} catch (...) {
    // A monitor's reader reads 0 as "keep reading": its failure is -1.
    const auto* h = static_cast<const PortHandle*>(handle);
    return h && h->mode == ktr::pc::kModeMonitor ? -1 : 0;
}

// Either the whole block is sent and `written` is `length`, or the call returns 0 with `written`
// 0. Null data is accepted only with a zero length.
KTR_EXPORT std::int32_t NVQWritePort(void* handle, const void* data, std::uint32_t length, std::uint32_t* written) try {
    auto* h = static_cast<PortHandle*>(handle);
    if (written) *written = 0;
    if (!h || (!data && length)) return 0;
    std::string error;
    if (!h->link->Send({static_cast<const std::uint8_t*>(data), length}, error)) return 0;
    if (written) *written = length;
    return 1;
} catch (...) {
    return 0;
}

KTR_EXPORT std::int32_t NVQResetPort(void* handle, std::int32_t code) try {
    auto* h = static_cast<PortHandle*>(handle);
    // A negative code must stop here: the cast below would turn -1 into 4294967295.
    if (!h || code < 0) return 0;
    std::string error;
    return h->link->SendControl(static_cast<std::uint32_t>(code), error) ? 1 : 0;
} catch (...) {
    return 0;
}

// Takes the address of the handle so that it can null the caller's variable; a second close
// through the same variable then returns 0 and does not delete twice. Copies of the handle held
// elsewhere are not cleared and must not be used afterwards.
KTR_EXPORT std::int32_t NVQClosePort(void** handle) try {
    if (!handle || !*handle) return 0;
    delete static_cast<PortHandle*>(*handle);
    *handle = nullptr;
    return 1;
} catch (...) {
    return 0;
}
