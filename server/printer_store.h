// The store stays the one place for printers and their settings while
// PAPPL serves them: a printer added through PAPPL (Create-Printer, the web
// interface's Add Printer) is added to the store as `ktr printer add` adds
// one, a printer deleted there is removed from it, and defaults set over
// IPP or in the web interface are written back to the printer's device
// mode through the same edit as `ktr settings --set`.
#pragma once

#include <string>

#include <pappl/pappl.h>

namespace ktr::server {

// PAPPL's printer-creation callback: every printer PAPPL makes, at start-up
// and later.
void OnPrinterCreated(pappl_printer_t* printer, void* data);
// PAPPL's event callback: a deleted printer leaves the store.
void OnSystemEvent(pappl_system_t* system, pappl_printer_t* printer, pappl_job_t* job, pappl_event_t event, void* data);
// PAPPL's save callback, run after its configuration changed: defaults
// changed in PAPPL are written to the store (or, refused, put back).
bool SaveDefaults(pappl_system_t* system, void* data);
// The same for one printer at once (a page that changed its defaults);
// false, with the reason, when the driver refused them.
bool StoreChangedDefaults(pappl_printer_t* printer, std::string& refusal);
// A timer callback: the same, and settings changed in the store while the
// server runs (`ktr settings --set`) shown as PAPPL's defaults.
bool RefreshDefaults(pappl_system_t* system, void* data);

// Checks a request before PAPPL acts on it: a Set-Printer-Attributes whose
// defaults, or a Validate-Job or Print-Job whose vendor attributes, the
// driver refuses gets client-error-attributes-or-values-not-supported
// naming the attribute. It is PAPPL's authorisation callback, so it also
// decides access as PAPPL does without authentication (local clients
// only): it is set only where the server has no authentication of its own.
http_status_t CheckRequest(pappl_client_t* client, const char* group, gid_t groupId, void* data);
// True for a client on this machine: a local-domain socket or loopback.
bool IsLocalClient(pappl_client_t* client);
// The same checks of the request's values, for any client; always lets
// the request go on (a refusal is in the response).
http_status_t CheckRequestValues(pappl_client_t* client);

} // namespace ktr::server
