// The PAPPL driver "Prismalane KTR-9100E": the printer's capabilities read
// from the store, and the job callbacks that hand PAPPL's raster lines and
// PDF pages to the shared print session.
#pragma once

#include <string>

#include <pappl/pappl.h>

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

// Registers the device scheme, the driver and the PDF filter on `system`;
// the test page is drawn into `spoolFolder`.
void RegisterDriver(pappl_system_t* system, const std::string& spoolFolder);

// The message of the printer's last Identify-Printer request (empty when none).
std::string IdentifyMessage(pappl_printer_t* printer);

} // namespace ktr::server
