// Which kind of port a printer prints to, as the pages ask it.
#include "platform/posix/ports.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace ktr::port {

bool PrintsToFile(PrinterHandle printer) {
    PrinterInfo2 info;
    if (!GetPrinterInfo(printer, info)) return false;
    return posix::IsFilePort(posix::FirstPort(ToUtf8(info.portName)));
}

} // namespace ktr::port
