#include "server/job_settings.h"

#include <cstring>

namespace ktr::server {

namespace {
constexpr int kFine = 1200, kNormal = 600;
} // namespace

int DeviceResolution(int requested) { return requested >= kFine ? kFine : kNormal; }

bool ReadJobSettings(const pappl_pr_options_t& options, const PrinterCatalog& catalog, DocumentKind kind,
                     JobSettings& out, std::string& error) {
    out = {};
    render::PrintRequest& r = out.request;
    const CatalogPaper* paper = catalog.PaperByName(options.media.size_name);
    if (paper == nullptr) {
        error = std::string("media '") + options.media.size_name + "' is not a paper of this printer";
        return false;
    }
    r.paper = paper->record.paperNumber;
    if (options.media.type[0] != '\0') {
        const CatalogMedia* media = catalog.MediaByKeyword(options.media.type);
        if (media == nullptr) {
            error = std::string("media-type '") + options.media.type + "' is not a media type of this printer";
            return false;
        }
        r.media = render::PrintRequest::MediaChoice{media->number, media->kind};
    }
    r.resolution = DeviceResolution(options.printer_resolution[1]);
    // PAPPL repeats the pages of an image for its copies; raster from a
    // client and PDF pages are repeated by the printer.
    r.copies = kind == DocumentKind::PapplImage ? 1 : options.copies;
    // PAPPL and raster clients have turned the page already.
    const bool landscape = options.orientation_requested == IPP_ORIENT_LANDSCAPE ||
                           options.orientation_requested == IPP_ORIENT_REVERSE_LANDSCAPE;
    r.landscape = kind == DocumentKind::Pdf && landscape;
    r.blackOnly = options.print_color_mode == PAPPL_COLOR_MODE_MONOCHROME ||
                  options.print_color_mode == PAPPL_COLOR_MODE_BI_LEVEL;
    // A PDF page at its own size, filling the label (cut centred), or
    // fitted; PAPPL lays out images itself.
    out.placement = render::Placement::Fit;
    if (kind == DocumentKind::Pdf && options.print_scaling == PAPPL_SCALING_NONE)
        out.placement = render::Placement::ActualSize;
    if (kind == DocumentKind::Pdf && options.print_scaling == PAPPL_SCALING_FILL)
        out.placement = render::Placement::Fill;
    return true;
}

} // namespace ktr::server
