// The printer's own pages in PAPPL's web interface.
#pragma once

#include <pappl/pappl.h>

namespace ktr::server {

void AddWebPages(pappl_system_t* system);
void AddPrinterPages(pappl_printer_t* printer);

} // namespace ktr::server
