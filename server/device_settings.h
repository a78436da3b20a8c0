// The printer's device mode as IPP shows it: the colour page's and the cut
// page's settings as vendor attributes (ktr-density, ktr-cut, ...), the
// standard defaults (media, print-quality, ...), and the words of
// `ktr settings --set` each becomes, so that every change made over IPP or
// in the web interface goes through the pages' own rules.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <pappl/pappl.h>

#include "platform/spooler.h"
#include "server/printer_catalog.h"
#include "ui/core/records.h"

namespace ktr::server {

// The vendor attributes' names, for PAPPL's driver data.
std::vector<const char*> VendorNames();
bool IsVendorAttribute(const std::string& name);
// NAME-supported (the device mode's ranges and choices) and NAME-default
// (from `dm`) of each vendor attribute.
void AddVendorAttributes(ipp_t* attrs, const DevMode& dm);

// The printer's defaults as plain name = value texts: the vendor
// attributes by their names, and "media", "media-type", "print-color-mode",
// "print-quality", "printer-resolution", "orientation-requested" and
// "label-mode".
using Defaults = std::map<std::string, std::string>;
Defaults DefaultsOf(const DevMode& dm, const PrinterCatalog& catalog);
// The defaults PAPPL holds for the printer now.
Defaults PapplDefaults(pappl_printer_t* printer, const PrinterCatalog& catalog);
// The default of one xxx-default (or label-mode-configured) attribute of a
// Set-Printer-Attributes request; false when it is none of the above.
bool RequestDefault(ipp_attribute_t* attr, std::string& name, std::string& value);

// One IPP value as settings words.
struct SettingChange {
    std::string attribute; // the IPP attribute it came from, to name it when refused
    std::vector<std::string> words;
};

// The words for NAME = VALUE (a name of Defaults, or a vendor attribute of
// a job); none when `dm` has that value already. False with `error` when
// VALUE cannot be one of NAME's.
bool WordsFor(const std::string& name, const std::string& value, const DevMode& dm, const PrinterCatalog& catalog,
              std::vector<std::string>& words, std::string& error);

// Puts changes in the order they are applied: paper, media and the cutter
// first, then the vendor attributes in the order of the pages (grayscale
// before its tone, the cut choice before its count).
void SortChanges(std::vector<SettingChange>& changes);

// Applies `changes` to `dm` through the same edit as `ktr settings --set`
// (one edit at a time: the pages run in one headless host). False with
// `error` and `refused` (the attribute refused) when the pages refuse one.
bool EditSettings(const std::string& printerName, port::PrinterHandle printer,
                  const std::vector<SettingChange>& changes, DevMode& dm, std::string& error, std::string& refused);

// PAPPL's defaults and ready media set from `dm`.
void ApplyDefaults(pappl_printer_t* printer, const DevMode& dm, const PrinterCatalog& catalog);

// A paper's tracking as PAPPL names it.
pappl_media_tracking_t PapplTracking(Tracking tracking);
// The printer's one media source (its roll).
inline constexpr char kMediaSource[] = "main-roll";
// A paper as PAPPL's media collection, with its own margins and tracking.
void FillMediaCol(const CatalogPaper& paper, const std::string& type, pappl_media_col_t& col);

} // namespace ktr::server
