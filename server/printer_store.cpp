#include "server/printer_store.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/text.h"
#include "server/device_settings.h"
#include "server/ktr_driver.h"
#include "server/web_pages.h"
#include "tools/ktr/printer_devmode.h"
#include "tools/ktr/printer_setup.h"
#include "tools/ktr/stored_value.h"
#include "ui/core/stored_devmode.h"

namespace ktr::server {

namespace {

// Per store printer: PAPPL's defaults as last taken from the store (what
// differs from them has been changed in PAPPL; the rest stays as the store
// has it, so a `ktr settings --set` made while the server runs is kept),
// and the store's own then (what differs from them has been changed in the
// store, and is shown in PAPPL).
std::mutex snapshotMutex;
struct Snapshot {
    Defaults pappl, store;
};
std::map<std::string, Snapshot>& Snapshots() {
    static std::map<std::string, Snapshot> snapshots;
    return snapshots;
}

Defaults StoreDefaults(port::PrinterHandle handle, const PrinterCatalog& catalog) {
    DevMode dm{};
    return ReadStoredDevMode(handle, dm) ? DefaultsOf(dm, catalog) : Defaults{};
}

void TakeSnapshot(pappl_printer_t* printer, const std::string& name, port::PrinterHandle handle,
                  const PrinterCatalog& catalog) {
    Snapshot now{PapplDefaults(printer, catalog), StoreDefaults(handle, catalog)};
    std::lock_guard lock(snapshotMutex);
    Snapshots()[name] = std::move(now);
}

// The store's device mode shown again as PAPPL's defaults.
void ShowStored(pappl_printer_t* printer, const std::string& name, port::PrinterHandle handle,
                const PrinterCatalog& catalog) {
    DevMode dm{};
    if (ReadStoredDevMode(handle, dm)) ApplyDefaults(printer, dm, catalog);
    TakeSnapshot(printer, name, handle, catalog);
}

// PAPPL's changed defaults into the store; true when there were any (or
// when PAPPL lost one). `refusal`, when given, gets why they were not
// stored.
bool SyncDefaults(pappl_printer_t* printer, std::string* refusal = nullptr) {
    const std::string name = StoreNameOf(printer);
    const auto catalog = CatalogOf(printer);
    if (!catalog) return false;
    const Defaults now = PapplDefaults(printer, *catalog);
    Defaults before;
    {
        std::lock_guard lock(snapshotMutex);
        const auto it = Snapshots().find(name);
        if (it == Snapshots().end()) return false;
        before = it->second.pappl;
    }
    std::vector<std::pair<std::string, std::string>> changed;
    for (const auto& [key, value] : now) {
        const auto it = before.find(key);
        if (it == before.end() || it->second != value) changed.emplace_back(key, value);
    }
    if (changed.empty()) {
        // A default PAPPL no longer has (its own Media page, which lists no
        // custom paper sizes, saves an empty loaded paper): the store's is
        // shown again, as nothing was chosen.
        bool lost = false;
        for (const auto& entry : before) lost = lost || now.find(entry.first) == now.end();
        if (!lost) return false;
        tool::OpenedPrinter handle(FromUtf8(name), port::PrinterAccess::Use);
        if (handle) ShowStored(printer, name, handle.get(), *catalog);
        papplLogPrinter(printer, PAPPL_LOGLEVEL_WARN, "A setting was cleared; the stored one is shown again.");
        return true;
    }
    tool::OpenedPrinter handle(FromUtf8(name), port::PrinterAccess::Administer);
    DevMode dm{};
    if (!handle || !ReadStoredDevMode(handle.get(), dm)) {
        papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR,
                        "The defaults cannot be stored: the printer is not in the store.");
        return true;
    }
    std::vector<SettingChange> changes;
    std::string error, refused;
    bool ok = true;
    for (const auto& [key, value] : changed) {
        SettingChange change{key, {}};
        if (!WordsFor(key, value, dm, *catalog, change.words, error)) {
            refused = key;
            ok = false;
            break;
        }
        changes.push_back(std::move(change));
    }
    if (ok) {
        SortChanges(changes);
        ok = EditSettings(name, handle.get(), changes, dm, error, refused);
    }
    if (ok) ok = tool::StorePrinterDevMode(handle.get(), dm, error);
    if (ok) {
        std::string list;
        for (const auto& [key, value] : changed) list += (list.empty() ? "" : ", ") + key + "=" + value;
        papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Stored the defaults: %s.", list.c_str());
    } else {
        papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "The defaults were not stored: %s: %s", refused.c_str(),
                        error.c_str());
        if (refusal != nullptr) *refusal = refused + ": " + error;
    }
    // PAPPL shows what the store holds now: the values as the pages made
    // them, or the old ones after a refusal.
    ShowStored(printer, name, handle.get(), *catalog);
    return true;
}

void SyncPrinter(pappl_printer_t* printer, void* fromStore) {
    if (SyncDefaults(printer) || fromStore == nullptr) return;
    // Settings changed in the store (`ktr settings --set`) are shown.
    const std::string name = StoreNameOf(printer);
    const auto catalog = CatalogOf(printer);
    tool::OpenedPrinter handle(FromUtf8(name), port::PrinterAccess::Use);
    if (!catalog || !handle) return;
    const Defaults stored = StoreDefaults(handle.get(), *catalog);
    {
        std::lock_guard lock(snapshotMutex);
        const auto it = Snapshots().find(name);
        if (it == Snapshots().end() || stored.empty() || it->second.store == stored) return;
    }
    ShowStored(printer, name, handle.get(), *catalog);
}

// The words of the attributes of `request` in `group` that the check
// covers, each with its attribute.
struct Checked {
    ipp_attribute_t* attr;
    SettingChange change;
};

bool Refuse(pappl_client_t* client, ipp_attribute_t* attr, const std::string& why) {
    papplClientRespondIPPUnsupported(client, attr);
    papplClientRespondIPP(client, IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES, "%s: %s", ippGetName(attr), why.c_str());
    return false;
}

// True when the request may go on to PAPPL as it is.
bool CheckValues(pappl_client_t* client, pappl_printer_t* printer, ipp_t* request, bool defaults) {
    const auto catalog = CatalogOf(printer);
    if (!catalog) return true;
    const std::string name = StoreNameOf(printer);
    tool::OpenedPrinter handle(FromUtf8(name), port::PrinterAccess::Use);
    DevMode dm{};
    if (!handle || !ReadStoredDevMode(handle.get(), dm)) return true; // the job fails with the reason
    std::vector<Checked> checked;
    std::string error;
    for (ipp_attribute_t* attr = ippFirstAttribute(request); attr != nullptr; attr = ippNextAttribute(request)) {
        std::string key, value;
        if (defaults) {
            if (ippGetGroupTag(attr) != IPP_TAG_PRINTER || !RequestDefault(attr, key, value)) continue;
        } else {
            const char* attrName = ippGetName(attr);
            if (ippGetGroupTag(attr) != IPP_TAG_JOB || attrName == nullptr || !IsVendorAttribute(attrName)) continue;
            char text[256];
            ippAttributeString(attr, text, sizeof text);
            key = attrName;
            value = text;
        }
        Checked c{attr, {ippGetName(attr), {}}};
        if (!WordsFor(key, value, dm, *catalog, c.change.words, error)) return Refuse(client, attr, error);
        checked.push_back(std::move(c));
    }
    std::vector<SettingChange> changes;
    changes.reserve(checked.size());
    for (const auto& c : checked) changes.push_back(c.change);
    SortChanges(changes);
    std::string refused;
    if (EditSettings(name, handle.get(), changes, dm, error, refused)) return true;
    // One attribute named, or (the pages refusing them together) a list.
    const std::string list = ", " + refused + ", ";
    for (const auto& c : checked) {
        if (list.find(", " + c.change.attribute + ", ") != std::string::npos)
            papplClientRespondIPPUnsupported(client, c.attr);
    }
    papplClientRespondIPP(client, IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES, "%s: %s", refused.c_str(), error.c_str());
    return false;
}

} // namespace

void OnPrinterCreated(pappl_printer_t* printer, void*) {
    const std::string name = papplPrinterGetName(printer);
    const std::string uri = papplPrinterGetDeviceURI(printer);
    if (PrinterNameOf(uri).empty()) {
        // Added through PAPPL with a port: now a printer of the store, as
        // `ktr printer add NAME --port PORT` makes one.
        port::NewPrinter added;
        added.name = FromUtf8(name);
        added.portName = FromUtf8(PortOfDeviceUri(uri));
        bool madeDefault = false;
        std::string error;
        if (!tool::AddStorePrinter(added, madeDefault, error)) {
            // PAPPL has made the printer already; it takes no jobs and says why.
            papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "The printer cannot be added to the store: %s",
                            error.c_str());
            papplPrinterSetReasons(printer, PAPPL_PREASON_OTHER, PAPPL_PREASON_NONE);
            papplPrinterDisable(printer);
            return;
        }
        papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Added to the store with port %s%s.",
                        ToUtf8(added.portName).c_str(), madeDefault ? " as the default printer" : "");
        if (!RefreshDriverData(printer, name, error)) {
            papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "The printer's settings cannot be read: %s", error.c_str());
        }
    }
    tool::OpenedPrinter handle(FromUtf8(StoreNameOf(printer)), port::PrinterAccess::Use);
    if (const auto catalog = CatalogOf(printer); catalog && handle)
        TakeSnapshot(printer, StoreNameOf(printer), handle.get(), *catalog);
    AddPrinterPages(printer);
}

void OnSystemEvent(pappl_system_t*, pappl_printer_t* printer, pappl_job_t*, pappl_event_t event, void*) {
    if ((event & PAPPL_EVENT_PRINTER_DELETED) == 0 || printer == nullptr) return;
    // Deleted by a person (IPP Delete-Printer, the web interface); PAPPL
    // sends no such event for the printers it drops when it stops.
    const std::string name = StoreNameOf(printer);
    ForgetPrinter(name);
    {
        std::lock_guard lock(snapshotMutex);
        Snapshots().erase(name);
    }
    std::string error;
    if (tool::RemoveStorePrinter(FromUtf8(name), error)) {
        papplLog(papplPrinterGetSystem(printer), PAPPL_LOGLEVEL_INFO, "Removed printer '%s' from the store.",
                 name.c_str());
    } else {
        papplLog(papplPrinterGetSystem(printer), PAPPL_LOGLEVEL_ERROR,
                 "Printer '%s' cannot be removed from the store: %s", name.c_str(), error.c_str());
    }
}

bool StoreChangedDefaults(pappl_printer_t* printer, std::string& refusal) {
    refusal.clear();
    SyncDefaults(printer, &refusal);
    return refusal.empty();
}

bool SaveDefaults(pappl_system_t* system, void*) {
    papplSystemIteratePrinters(system, SyncPrinter, nullptr);
    return true;
}

bool RefreshDefaults(pappl_system_t* system, void*) {
    static int fromStore = 1;
    papplSystemIteratePrinters(system, SyncPrinter, &fromStore);
    return true;
}

http_status_t CheckRequest(pappl_client_t* client, const char*, gid_t, void*) {
    // Access as PAPPL decides it without authentication: local clients only.
    return IsLocalClient(client) ? CheckRequestValues(client) : HTTP_STATUS_FORBIDDEN;
}

bool IsLocalClient(pappl_client_t* client) {
    http_t* http = papplClientGetHTTP(client);
    const http_addr_t* address = http != nullptr ? httpGetAddress(http) : nullptr;
    return address != nullptr &&
           (httpAddrFamily(const_cast<http_addr_t*>(address)) == AF_LOCAL || httpAddrLocalhost(address));
}

http_status_t CheckRequestValues(pappl_client_t* client) {
    http_t* http = papplClientGetHTTP(client);
    ipp_t* request = papplClientGetRequest(client);
    pappl_printer_t* printer = papplClientGetPrinter(client);
    const char* type = http != nullptr ? httpGetField(http, HTTP_FIELD_CONTENT_TYPE) : nullptr;
    if (request == nullptr || printer == nullptr || type == nullptr || std::strcmp(type, "application/ipp") != 0)
        return HTTP_STATUS_CONTINUE;
    // A request may be authorised more than once; it is checked once.
    thread_local const ipp_t* lastRequest = nullptr;
    thread_local int lastId = 0;
    if (request == lastRequest && ippGetRequestId(request) == lastId) return HTTP_STATUS_CONTINUE;
    lastRequest = request;
    lastId = ippGetRequestId(request);
    switch (ippGetOperation(request)) {
    case IPP_OP_SET_PRINTER_ATTRIBUTES: CheckValues(client, printer, request, true); break;
    case IPP_OP_VALIDATE_JOB:
    case IPP_OP_PRINT_JOB: CheckValues(client, printer, request, false); break;
    default: break;
    }
    // A refusal is in the response: PAPPL keeps the worse status and, for a
    // Set-Printer-Attributes, applies nothing.
    return HTTP_STATUS_CONTINUE;
}

} // namespace ktr::server
