#include "server/web_pages.h"

namespace ktr::server {

void AddWebPages(pappl_system_t*) {}
void AddPrinterPages(pappl_printer_t*) {}

} // namespace ktr::server
