#include "server/web_pages.h"

#include <cstdio>
#include <string>

#include "server/ktr_driver.h"

namespace ktr::server {

namespace {

constexpr int kRefreshSeconds = 10;

const char* TrackingText(pappl_media_tracking_t tracking) {
    switch (tracking) {
    case PAPPL_MEDIA_TRACKING_CONTINUOUS: return "continuous";
    case PAPPL_MEDIA_TRACKING_GAP: return "labels with gaps";
    case PAPPL_MEDIA_TRACKING_MARK: return "marks";
    default: return "unknown";
    }
}

void Escaped(pappl_client_t* client, const std::string& text) { papplClientHTMLEscape(client, text.c_str(), 0); }

// The printer's state as the printer itself reports it: state, reasons,
// the four inks as gauges, and the loaded paper. Nothing of the store or of
// raw printer data is shown.
bool StatusPage(pappl_client_t* client, void* data) {
    auto* printer = static_cast<pappl_printer_t*>(data);
    papplClientHTMLPrinterHeader(client, printer, "Printer status", kRefreshSeconds, nullptr, nullptr);
    static const char* const kStates[] = {"idle", "printing", "stopped"};
    const ipp_pstate_t state = papplPrinterGetState(printer);
    papplClientHTMLPuts(client, "<div class=\"row\"><div class=\"col-12\"><h2 class=\"title\">State</h2><p>");
    papplClientHTMLPuts(client, kStates[(state - IPP_PSTATE_IDLE) % 3]);
    const pappl_preason_t reasons = papplPrinterGetReasons(printer);
    static const struct {
        pappl_preason_t bit;
        const char* text;
    } kReasons[] = {
        {PAPPL_PREASON_MEDIA_EMPTY, "out of paper"},      {PAPPL_PREASON_MEDIA_JAM, "cutter jammed"},
        {PAPPL_PREASON_DOOR_OPEN, "cover open"},          {PAPPL_PREASON_COVER_OPEN, "ink-tank cover open"},
        {PAPPL_PREASON_MARKER_SUPPLY_EMPTY, "ink empty"}, {PAPPL_PREASON_MARKER_SUPPLY_LOW, "ink low"},
        {PAPPL_PREASON_OFFLINE, "does not answer"},       {PAPPL_PREASON_OTHER, "needs attention"},
    };
    for (const auto& r : kReasons) {
        if ((reasons & r.bit) != 0) papplClientHTMLPrintf(client, ", %s", r.text);
    }
    papplClientHTMLPuts(client, "</p>");
    const std::string identify = IdentifyMessage(printer);
    if (!identify.empty()) {
        papplClientHTMLPuts(client, "<p>Identify: ");
        Escaped(client, identify);
        papplClientHTMLPuts(client, "</p>");
    }

    papplClientHTMLPuts(client, "<h2 class=\"title\">Ink</h2><table class=\"meter\">");
    pappl_supply_t supplies[PAPPL_MAX_SUPPLY];
    const int count = papplPrinterGetSupplies(printer, PAPPL_MAX_SUPPLY, supplies);
    static const char* const kColours[] = {"#00FFFF", "#FF00FF", "#FFFF00", "#000000"};
    for (int i = 0; i < count; ++i) {
        const int level = supplies[i].level < 0 ? 0 : supplies[i].level > 100 ? 100 : supplies[i].level;
        papplClientHTMLPuts(client, "<tr><th>");
        Escaped(client, supplies[i].description);
        papplClientHTMLPrintf(client,
                              "</th><td><div style=\"width:240px;height:16px;border:1px solid #888\">"
                              "<div style=\"width:%dpx;height:16px;background:%s\"></div></div></td><td>%s</td></tr>",
                              level * 240 / 100, kColours[i % 4],
                              supplies[i].level < 0 ? "unknown" : (std::to_string(level) + " %").c_str());
    }
    if (count == 0) papplClientHTMLPuts(client, "<tr><td>The printer reports no inks.</td></tr>");
    papplClientHTMLPuts(client, "</table>");

    pappl_pr_driver_data_t driver;
    papplPrinterGetDriverData(printer, &driver);
    papplClientHTMLPuts(client, "<h2 class=\"title\">Paper</h2><p>");
    Escaped(client, driver.media_ready[0].size_name);
    char size[64];
    std::snprintf(size, sizeof size, " (%.1f x %.1f mm)", driver.media_ready[0].size_width / 100.0,
                  driver.media_ready[0].size_length / 100.0);
    papplClientHTMLPuts(client, size);
    papplClientHTMLPuts(client, ", media type ");
    Escaped(client, driver.media_ready[0].type);
    papplClientHTMLPrintf(client, ", %s</p></div></div>\n", TrackingText(driver.media_ready[0].tracking));
    papplClientHTMLPrinterFooter(client);
    return true;
}

} // namespace

void AddWebPages(pappl_system_t*) {}

void AddPrinterPages(pappl_printer_t* printer) {
    char path[256];
    papplPrinterGetPath(printer, "ktr-status", path, sizeof path);
    papplSystemAddResourceCallback(papplPrinterGetSystem(printer), path, "text/html", StatusPage, printer);
    papplPrinterAddLink(printer, "Printer status", path, PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_STATUS);
}

} // namespace ktr::server
