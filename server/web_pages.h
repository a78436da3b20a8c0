// The printer's own pages in PAPPL's web interface: status, paper and
// media, maintenance, and each job's labels as sent.
#pragma once

#include <string>

#include <pappl/pappl.h>

namespace ktr::server {

// `spoolFolder` is the server's private folder: the maintenance page's
// report and the jobs' kept command streams live there.
void AddWebPages(pappl_system_t* system, const std::string& spoolFolder);
void AddPrinterPages(pappl_printer_t* printer);
// At shutdown, before the system goes: ends a running maintenance operation.
void StopWebPages();

} // namespace ktr::server
