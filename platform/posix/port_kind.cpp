// Which kind of port a printer prints to, as the pages ask it.
#include "platform/posix/ports.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace ktr::port {

bool PrintsToFile(PrinterHandle printer) {
    PrinterInfo2 info;
    if (!GetPrinterInfo(printer, info)) return false;
    // A socket port ("socket:///path" too) is never a file, whatever its
    // slashes say; the spooler's port kinds are asked in the same order.
    const std::string first = posix::FirstPort(ToUtf8(info.portName));
    return !posix::IsSocketPort(first) && posix::IsFilePort(first);
}

} // namespace ktr::port
