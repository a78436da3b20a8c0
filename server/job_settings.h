// A job's settings: the printer's stored device mode merged with what the
// job asked for over IPP, through the same set-up `ktr print` uses.
#pragma once

#include <optional>
#include <string>

#include <pappl/pappl.h>

#include "outside/render/page_raster.h"
#include "outside/render/print_request.h"
#include "server/printer_catalog.h"

namespace ktr::server {

struct JobSettings {
    render::PrintRequest request;
    render::Placement placement = render::Placement::Fit;
};

// How the document reaches the bands: PAPPL's raster is laid out already
// (turned, scaled, copies made for images), a PDF page is drawn here.
enum class DocumentKind { PapplImage, ClientRaster, Pdf };

// False with `error` naming the refused attribute.
bool ReadJobSettings(const pappl_pr_options_t& options, const PrinterCatalog& catalog, DocumentKind kind,
                     JobSettings& out, std::string& error);

// The device resolution a job asked for: 1200 for 1200 dpi and up, else 600
// (300 dpi pages are scaled up to 600).
int DeviceResolution(int requested);

} // namespace ktr::server
