// The PAPPL driver "Prismalane KTR-9100E": the printer's capabilities read
// from the store, and the job callbacks that hand PAPPL's raster lines and
// PDF pages to the shared print session.
#pragma once

#include <optional>
#include <string>

#include <pappl/pappl.h>

#include "server/printer_catalog.h"

namespace ktr::server {

inline constexpr const char* kDriverName = "ktr9100e";
inline constexpr const char* kDriverDescription = "Prismalane KTR-9100E";
inline constexpr const char* kDeviceScheme = "ktr";
// The printer's own command stream, the format the driver's filters make:
// PDF, JPEG and PNG documents are drawn into it, and a stream sent in this
// format goes to the printer as it is.
inline constexpr const char* kDriverFormat = "application/vnd.prismalane-ktr";

// The device URI of a store printer (ktr:///NAME with NAME escaped), and
// the name back from it (empty when the URI is not one).
std::string DeviceUriOf(const std::string& printerName);
std::string PrinterNameOf(const std::string& deviceUri);

// The store printer a PAPPL printer serves: NAME of its ktr:///NAME device,
// else (a printer added through PAPPL) its own name.
std::string StoreNameOf(pappl_printer_t* printer);
// The store port a device URI of a printer added through PAPPL names
// (socket://HOST[:PORT] or file:///PATH); empty when it names none.
std::string PortOfDeviceUri(const std::string& deviceUri);
// Reads the store printer's capabilities and defaults into PAPPL again.
bool RefreshDriverData(pappl_printer_t* printer, const std::string& storeName, std::string& error);
// Drops what the server keeps of a store printer that is no longer served.
void ForgetPrinter(const std::string& storeName);
bool IsServed(const std::string& storeName);
// The papers and media of a served printer.
std::optional<PrinterCatalog> CatalogOf(pappl_printer_t* printer);

// Registers the device schemes, the driver and the PDF filter on `system`;
// the test page is drawn into `spoolFolder`. `createCallback` runs on every
// printer PAPPL makes.
void RegisterDriver(pappl_system_t* system, const std::string& spoolFolder, pappl_pr_create_cb_t createCallback);

// The message of the printer's last Identify-Printer request (empty when none).
std::string IdentifyMessage(pappl_printer_t* printer);

} // namespace ktr::server
