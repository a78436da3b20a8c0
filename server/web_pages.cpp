/*
 * Registers a printer's web pages with PAPPL and draws them on request. AddPrinterPages ties each
 * path to a callback and hands it the printer as its data; the callback writes HTML to the client
 * piece by piece, so a redirect or a "not found" has to be decided before the header is written.
 * The pages keep no state of their own: for each request they read PAPPL, the printer's catalog,
 * the job previews or the shared maintenance view afresh. AddWebPages sets the folders that
 * maintenance and the previews use, and StopWebPages ends a running operation.
 */
#include "server/web_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/text.h"
#include "server/device_settings.h"
#include "server/job_preview.h"
#include "server/job_progress.h"
#include "server/ktr_driver.h"
#include "server/printer_catalog.h"
#include "server/printer_status.h"
#include "server/printer_store.h"
#include "server/web_maintenance.h"
#include "tools/ktr/stored_value.h"

namespace ktr::server {

namespace {

// Seconds handed to PAPPL's page header, which makes the browser reload the page; pages that pass
// 0 are not reloaded. The shorter time is for work whose progress the person is watching.
constexpr int kRefreshSeconds = 10;
constexpr int kBusyRefreshSeconds = 2;
// The jobs listed on the jobs page, newest first.
constexpr int kListedJobs = 20;

const char* TrackingText(pappl_media_tracking_t tracking) {
    switch (tracking) {
    case PAPPL_MEDIA_TRACKING_CONTINUOUS: return "continuous";
    case PAPPL_MEDIA_TRACKING_GAP: return "labels with gaps";
    case PAPPL_MEDIA_TRACKING_MARK: return "marks";
    default: return "unknown";
    }
}

// Turns the catalog's own tracking value into PAPPL's, so both kinds share one set of words.
const char* TrackingText(Tracking tracking) { return TrackingText(PapplTracking(tracking)); }

// For text written with papplClientHTMLPuts around it, which sends its string as it is. The length
// 0 tells PAPPL to read up to the terminating null.
void Escaped(pappl_client_t* client, const std::string& text) { papplClientHTMLEscape(client, text.c_str(), 0); }

std::string StoreName(pappl_printer_t* printer) { return StoreNameOf(printer); }

std::string PathOf(pappl_printer_t* printer, const char* subpath) {
    char path[512];
    papplPrinterGetPath(printer, subpath, path, sizeof path);
    return path;
}

// The record's name, which fills its field when it is 64 characters long.
std::string PaperName(const PaperRecord& paper) {
    const std::size_t size = std::size(paper.paperName);
    std::size_t length = 0;
    while (length < size && paper.paperName[length] != u'\0') ++length;
    // The length is passed on explicitly because a name of full length has no terminator to stop
    // at.
    return ToUtf8(std::u16string_view(paper.paperName, length));
}

// Takes tenths of a millimetre, as the paper records hold them: 1016 gives "101.6". PAPPL's own
// sizes are in hundredths and are divided by 100 where they are printed.
std::string Millimetres(std::uint32_t tenths) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
    return text;
}

// The form's (or the query's) variables.
class Form {
public:
    // PAPPL allocates the option array and stores its address in options_, and the destructor
    // frees it. For a GET request the variables come from the query, which is how the job pages
    // get their numbers.
    explicit Form(pappl_client_t* client) : count_(papplClientGetForm(client, &options_)) {}
    ~Form() { cupsFreeOptions(count_, options_); }
    // A copy would free the same array a second time.
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    // Null when the variable is missing. The text belongs to the form's array, so it must not be
    // used after the Form is gone.
    const char* Get(const char* name) const { return cupsGetOption(name, count_, options_); }
    // Gives -1 for whatever is not a whole number from 0 to 1,000,000,000: a missing or empty
    // value, "12a" (the parse stops at the a), "-3", or a number too long for a long, which strtol
    // turns into its largest value. The upper limit keeps the cast to int in range.
    int Number(const char* name) const {
        const char* text = Get(name);
        if (text == nullptr || *text == '\0') return -1;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        return *end == '\0' && value >= 0 && value <= 1'000'000'000 ? static_cast<int>(value) : -1;
    }
    // Checks the session token that papplClientHTMLStartForm put into the form. It has to pass
    // before a POST is allowed to change something.
    bool Valid(pappl_client_t* client) const { return papplClientIsValidForm(client, count_, options_); }

private:
    // Must stay declared before count_. Members are initialised in this order, and count_'s
    // initialiser fills options_; the other way round, the null here would overwrite the array's
    // address.
    cups_option_t* options_ = nullptr;
    int count_;
};

void NotFound(pappl_client_t* client) { papplClientRespond(client, HTTP_STATUS_NOT_FOUND, nullptr, nullptr, 0, 0); }

void SendBytes(pappl_client_t* client, const char* type, const void* data, std::size_t size) {
    // The size goes into the response header, so the body must be exactly that long. Nothing is
    // written if the header could not be sent.
    if (papplClientRespond(client, HTTP_STATUS_OK, nullptr, type, 0, size)) {
        httpWrite2(papplClientGetHTTP(client), static_cast<const char*>(data), size);
    }
}

// ---------------------------------------------------------------------------
// Printer status: the printer's state as the printer itself reports it:
// state, reasons, the four inks as gauges, and the loaded paper. Nothing of
// the store or of raw printer data is shown.

bool StatusPage(pappl_client_t* client, void* data) {
    auto* printer = static_cast<pappl_printer_t*>(data);
    papplClientHTMLPrinterHeader(client, printer, "Printer status", kRefreshSeconds, nullptr, nullptr);
    static const char* const kStates[] = {"idle", "printing", "stopped"};
    const ipp_pstate_t state = papplPrinterGetState(printer);
    papplClientHTMLPuts(client, "<div class=\"row\"><div class=\"col-12\"><h2 class=\"title\">State</h2><p>");
    // The IPP states idle, processing and stopped are 3, 4 and 5, so stopped gives 5 - 3 = 2, the
    // last word.
    papplClientHTMLPuts(client, kStates[(state - IPP_PSTATE_IDLE) % 3]);
    const pappl_preason_t reasons = papplPrinterGetReasons(printer);
    // Reasons are separate bits and several can be set at once; they are listed in this table's
    // order. The words say what a bit means on this printer, which is not always what PAPPL's name
    // suggests: the media jam bit is shown as a jammed cutter.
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
    // Why it cannot print, in the words `ktr print` uses while it waits.
    std::string why = PrinterStateMessage(printer);
    if (!why.empty()) {
        // The message is written to follow other words, so its first letter is raised and a full
        // stop added to make a sentence. Only a to z are changed; another first character stays as
        // it is.
        if (why[0] >= 'a' && why[0] <= 'z') why[0] = static_cast<char>(why[0] - 'a' + 'A');
        papplClientHTMLPuts(client, "<p>");
        Escaped(client, why + ".");
        papplClientHTMLPuts(client, "</p>");
    }
    const std::string identify = IdentifyMessage(printer);
    if (!identify.empty()) {
        papplClientHTMLPuts(client, "<p>Identify: ");
        Escaped(client, identify);
        papplClientHTMLPuts(client, "</p>");
    }

    papplClientHTMLPuts(client, "<h2 class=\"title\">Ink</h2><table class=\"meter\">");
    pappl_supply_t supplies[PAPPL_MAX_SUPPLY];
    const int count = papplPrinterGetSupplies(printer, PAPPL_MAX_SUPPLY, supplies);
    // Cyan, magenta, yellow and black, picked by the supply's position and not by its description.
    // The order has to match the order in which the driver reports its inks.
    static const char* const kColours[] = {"#00FFFF", "#FF00FF", "#FFFF00", "#000000"};
    for (int i = 0; i < count; ++i) {
        // A negative level means unknown and draws an empty gauge with that word beside it. Values
        // over 100 are cut so that the bar stays within its frame.
        const int level = supplies[i].level < 0 ? 0 : supplies[i].level > 100 ? 100 : supplies[i].level;
        papplClientHTMLPuts(client, "<tr><th>");
        Escaped(client, supplies[i].description);
        // The bar is 240 pixels wide at 100 %, so a level of 55 gives 55 * 240 / 100 = 132 pixels.
        // The multiplication comes first because 55 / 100 would be 0 in whole numbers. The
        // temporary string behind the last argument lives until the call has returned.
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
    // A reference into the local copy of the driver data, so driver has to outlive its uses below.
    // The first entry is the loaded paper, the one LoadPaper sets.
    const pappl_media_col_t& ready = driver.media_ready[0];
    papplClientHTMLPuts(client, "<h2 class=\"title\">Paper</h2><p>");
    std::string error;
    tool::OpenedPrinter handle(FromUtf8(StoreName(printer)), port::PrinterAccess::Use);
    // The catalog only supplies readable names here. If the printer cannot be opened or its lists
    // cannot be read, both pointers stay null and the page shows the IPP names PAPPL holds.
    const auto catalog = handle ? ReadCatalog(handle.get(), error) : std::nullopt;
    const CatalogPaper* paper = catalog ? catalog->PaperByName(ready.size_name) : nullptr;
    const CatalogMedia* media = catalog ? catalog->MediaByKeyword(ready.type) : nullptr;
    Escaped(client, paper != nullptr ? PaperName(paper->record) : std::string(ready.size_name));
    // PAPPL gives sizes in hundredths of a millimetre: 10160 is printed as 101.6.
    papplClientHTMLPrintf(client, " (%.1f x %.1f mm), ", ready.size_width / 100.0, ready.size_length / 100.0);
    Escaped(client, media != nullptr ? media->name : std::string(ready.type));
    papplClientHTMLPrintf(client, ", %s</p></div></div>\n", TrackingText(ready.tracking));
    papplClientHTMLPrinterFooter(client);
    return true;
}

// ---------------------------------------------------------------------------
// Media: the loaded paper with its media type and tracking, and the papers
// and media types of the printer's lists. The loaded paper is set on
// PAPPL's own media page.

// The paper and media type chosen on the papers page, loaded as PAPPL's
// own Media page would and stored as the printer's settings through the
// same edit as `ktr settings --set` (PAPPL's page lists no custom sizes,
// and every paper of this printer has one). What to tell the person.
std::string LoadPaper(pappl_client_t* client, pappl_printer_t* printer) {
    Form form(client);
    // Comes before the printer is opened, so a form without a matching token has no effect at all.
    if (!form.Valid(client)) return "Invalid form submission.";
    std::string error;
    tool::OpenedPrinter handle(FromUtf8(StoreName(printer)), port::PrinterAccess::Use);
    const auto catalog = handle ? ReadCatalog(handle.get(), error) : std::nullopt;
    if (!catalog) return "The printer's lists cannot be read.";
    const char* paperName = form.Get("paper");
    const char* typeName = form.Get("media-type");
    // Both names are looked up in the printer's own lists, so a value typed into a request by hand
    // is refused unless the printer has it.
    const CatalogPaper* paper = paperName != nullptr ? catalog->PaperByName(paperName) : nullptr;
    const CatalogMedia* media = typeName != nullptr ? catalog->MediaByKeyword(typeName) : nullptr;
    if (paper == nullptr) return "There is no such paper.";
    if (media == nullptr) return "There is no such media type.";
    pappl_media_col_t col;
    FillMediaCol(*paper, media->keyword, col);
    // Done before StoreChangedDefaults, which is given only the printer and so cannot be told the
    // chosen paper directly.
    papplPrinterSetReadyMedia(printer, 1, &col);
    std::string refusal;
    if (!StoreChangedDefaults(printer, refusal)) return "The paper was not loaded: " + refusal;
    return "Loaded: " + PaperName(paper->record) + ", " + media->name + ".";
}

bool MediaPage(pappl_client_t* client, void* data) {
    auto* printer = static_cast<pappl_printer_t*>(data);
    const std::string self = PathOf(printer, "ktr-media");
    std::string status;
    if (papplClientGetMethod(client) == HTTP_STATE_POST) {
        // When this is false PAPPL has already answered the client, with its login for instance.
        // Returning true says the request is dealt with, and nothing more may be written. Only
        // loading a paper asks for this; looking at the lists does not.
        if (!papplClientHTMLAuthorize(client)) return true;
        // Runs before the driver data is read below, so the page that reports the result already
        // shows the newly loaded paper.
        status = LoadPaper(client, printer);
    }
    // No reload, which would throw away a choice the person has made in the lists but not yet
    // sent.
    papplClientHTMLPrinterHeader(client, printer, "Papers and media types", 0, nullptr, nullptr);
    if (!status.empty()) {
        papplClientHTMLPuts(client, "<div class=\"row\"><div class=\"col-12\"><div class=\"banner\">");
        Escaped(client, status);
        papplClientHTMLPuts(client, "</div></div></div>");
    }
    pappl_pr_driver_data_t driver;
    papplPrinterGetDriverData(printer, &driver);
    const pappl_media_col_t& ready = driver.media_ready[0];
    std::string error;
    tool::OpenedPrinter handle(FromUtf8(StoreName(printer)), port::PrinterAccess::Use);
    const auto catalog = handle ? ReadCatalog(handle.get(), error) : std::nullopt;
    // These point at elements inside the catalog, and the loops below find the loaded entry by
    // comparing addresses. The catalog must therefore stay unchanged and alive for the rest of the
    // page.
    const CatalogPaper* loaded = catalog ? catalog->PaperByName(ready.size_name) : nullptr;
    const CatalogMedia* media = catalog ? catalog->MediaByKeyword(ready.type) : nullptr;

    papplClientHTMLPuts(client,
                        "<div class=\"row\"><div class=\"col-12\"><h2 class=\"title\">Loaded paper</h2>"
                        "<table class=\"form\"><tbody>");
    papplClientHTMLPuts(client, "<tr><th>Paper:</th><td>");
    if (loaded != nullptr) {
        Escaped(client, PaperName(loaded->record));
        const PaperRecord& p = loaded->record;
        papplClientHTMLPrintf(client,
                              "</td></tr><tr><th>Size:</th><td>%s x %s mm</td></tr>"
                              "<tr><th>Printable area:</th><td>%s x %s mm</td></tr>"
                              "<tr><th>Margins:</th><td>top %s, bottom %s, left %s, right %s mm</td></tr>",
                              Millimetres(p.paperWidth).c_str(), Millimetres(p.paperLength).c_str(),
                              Millimetres(p.printableWidth).c_str(), Millimetres(p.printableLength).c_str(),
                              Millimetres(p.topMargin).c_str(), Millimetres(p.bottomMargin).c_str(),
                              Millimetres(p.leftMargin).c_str(), Millimetres(p.rightMargin).c_str());
        // Zero means the paper has no gap, as with continuous paper, and the row is left out.
        if (p.labelGap != 0) {
            papplClientHTMLPrintf(client, "<tr><th>Gap between labels:</th><td>%s mm</td></tr>",
                                  Millimetres(p.labelGap).c_str());
        }
    } else {
        // Reached when the catalog could not be read and also when the loaded paper is not in it,
        // so this part relies on PAPPL's values alone.
        Escaped(client, ready.size_name);
        papplClientHTMLPrintf(client, "</td></tr><tr><th>Size:</th><td>%.1f x %.1f mm</td></tr>",
                              ready.size_width / 100.0, ready.size_length / 100.0);
    }
    papplClientHTMLPuts(client, "<tr><th>Media type:</th><td>");
    Escaped(client, media != nullptr ? media->name : std::string(ready.type));
    papplClientHTMLPrintf(client, "</td></tr><tr><th>Tracking:</th><td>%s</td></tr></tbody></table>",
                          TrackingText(ready.tracking));
    if (catalog) {
        // Loading another paper: both lists, the loaded ones chosen.
        papplClientHTMLStartForm(client, self.c_str(), false);
        papplClientHTMLPuts(client, "<p><label>Paper <select name=\"paper\">");
        // Has to loop by reference: a copy would have its own address, never equal to loaded, and
        // no entry would be chosen. If the loaded paper is not in the list nothing is marked, and
        // browsers then show the first one.
        for (const auto& paper : catalog->papers) {
            papplClientHTMLPuts(client, "<option value=\"");
            // The IPP name is what the form sends back and what LoadPaper looks up; the readable
            // name is only for show.
            Escaped(client, paper.pwgName);
            papplClientHTMLPuts(client, &paper == loaded ? "\" selected>" : "\">");
            Escaped(client, PaperName(paper.record));
            papplClientHTMLPuts(client, "</option>");
        }
        papplClientHTMLPuts(client, "</select></label> <label>Media type <select name=\"media-type\">");
        for (const auto& m : catalog->media) {
            papplClientHTMLPuts(client, "<option value=\"");
            Escaped(client, m.keyword);
            papplClientHTMLPuts(client, &m == media ? "\" selected>" : "\">");
            Escaped(client, m.name);
            papplClientHTMLPuts(client, "</option>");
        }
        papplClientHTMLPuts(client, "</select></label> <input type=\"submit\" value=\"Load\"></p></form>");
    }

    if (catalog) {
        papplClientHTMLPuts(client,
                            "<h2 class=\"title\">Papers of this printer</h2><table class=\"list\"><thead>"
                            "<tr><th>Paper</th><th>Size (mm)</th><th>Printable (mm)</th><th>Tracking</th>"
                            "<th>Name in IPP</th></tr></thead><tbody>");
        for (const auto& paper : catalog->papers) {
            const PaperRecord& p = paper.record;
            papplClientHTMLPuts(client, &paper == loaded ? "<tr><td><b>" : "<tr><td>");
            Escaped(client, PaperName(p));
            // (PAPPL escapes the strings it formats in.)
            papplClientHTMLPuts(client, &paper == loaded ? " (loaded)</b>" : "");
            papplClientHTMLPrintf(
                client,
                "</td><td style=\"white-space:nowrap\">%s x %s</td><td style=\"white-space:nowrap\">"
                "%s x %s</td><td style=\"white-space:nowrap\">%s</td><td style=\"word-break:break-all\">",
                Millimetres(p.paperWidth).c_str(), Millimetres(p.paperLength).c_str(),
                Millimetres(p.printableWidth).c_str(), Millimetres(p.printableLength).c_str(),
                TrackingText(TrackingOf(p)));
            Escaped(client, paper.pwgName);
            papplClientHTMLPuts(client, "</td></tr>");
        }
        papplClientHTMLPuts(client,
                            "</tbody></table><h2 class=\"title\">Media types</h2><table class=\"list\"><thead>"
                            "<tr><th>Media</th><th>Name in IPP</th></tr></thead><tbody>");
        for (const auto& m : catalog->media) {
            papplClientHTMLPuts(client, &m == media ? "<tr><td><b>" : "<tr><td>");
            Escaped(client, m.name);
            papplClientHTMLPuts(client, &m == media ? " (loaded)</b></td><td>" : "</td><td>");
            Escaped(client, m.keyword);
            papplClientHTMLPuts(client, "</td></tr>");
        }
        papplClientHTMLPuts(client, "</tbody></table>");
    } else {
        papplClientHTMLPuts(client, "<p>The printer's lists cannot be read.</p>");
    }
    papplClientHTMLPuts(client, "</div></div>\n");
    papplClientHTMLPrinterFooter(client);
    return true;
}

// ---------------------------------------------------------------------------
// Maintenance: the utility page's remote operations. Starting one, the
// answers to its questions and the Stop of its waits are forms with
// PAPPL's session token; beyond loopback they need a login.

using Fields = std::vector<std::pair<const char*, std::string>>;

// A one-button form with PAPPL's session token and `fields` hidden.
void MaintenanceForm(pappl_client_t* client, const std::string& action, const Fields& fields,
                     const std::string& label) {
    // Writes the opening tag and the hidden session token that Form::Valid later asks for. The
    // last argument says that no file is uploaded.
    papplClientHTMLStartForm(client, action.c_str(), false);
    for (const auto& [name, value] : fields) {
        // The field names are literals from this code, while the values go through Escaped, since
        // a quote in one would end the attribute early.
        papplClientHTMLPrintf(client, "<input type=\"hidden\" name=\"%s\" value=\"", name);
        Escaped(client, value);
        papplClientHTMLPuts(client, "\">");
    }
    papplClientHTMLPuts(client, "<input type=\"submit\" value=\"");
    Escaped(client, label);
    papplClientHTMLPuts(client, "\"></form>");
}

// Falls back to the bare key, so the heading is never empty for an operation the table does not
// know.
std::string TitleOf(const std::string& key) {
    const WebOperation* op = FindWebOperation(key);
    return op != nullptr ? std::string(op->title) : key;
}

// What a POST asked; an empty text when it was done.
std::string HandleMaintenancePost(pappl_client_t* client, pappl_printer_t* printer) {
    Form form(client);
    if (!form.Valid(client)) return "Invalid form submission.";
    const char* action = form.Get("action");
    const std::string what = action != nullptr ? action : "";
    if (what == "start") {
        const char* key = form.Get("operation");
        std::string error;
        // A missing key skips the call and leaves error empty, which the next line turns into a
        // message. Unknown keys and an operation already running are refused by StartMaintenance
        // with its own words.
        if (key == nullptr || !StartMaintenance(StoreName(printer), key, error)) {
            return error.empty() ? "There is no such maintenance operation." : error;
        }
        // There is no user name when the client did not have to log in, as on the same machine.
        papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Maintenance '%s' started from the web interface by %s.", key,
                        papplClientGetUsername(client) ? papplClientGetUsername(client) : "a local client");
        return {};
    }
    // The server has one operation for all printers, and the requests below act on it without
    // naming a printer. This check keeps one printer's page from answering, stopping or dismissing
    // what belongs to another. Starting needs no such check, because StartMaintenance refuses
    // while an operation runs.
    const MaintenanceView view = ViewMaintenance();
    if (view.present && view.printer != StoreName(printer)) return "That operation runs on another printer.";
    if (what == "answer") {
        const int question = form.Number("question"), answer = form.Number("answer");
        // Number gives -1 for a missing or malformed field, which must be caught before the cast
        // to unsigned makes a large number of it. AnswerMaintenance then checks that this question
        // is still open and has such a button.
        if (question < 0 || answer < 0 || !AnswerMaintenance(static_cast<unsigned>(question), answer)) {
            return "That question is no longer open.";
        }
        return {};
    }
    if (what == "stop") {
        StopMaintenanceWait();
        return {};
    }
    if (what == "dismiss") {
        DismissMaintenance();
        return {};
    }
    return "Unknown request.";
}

bool MaintenancePage(pappl_client_t* client, void* data) {
    auto* printer = static_cast<pappl_printer_t*>(data);
    // Asked for on every request, GET included, because the page shows the driver's questions and
    // messages as well as taking orders.
    if (!papplClientHTMLAuthorize(client)) return true;
    const std::string self = PathOf(printer, "ktr-maintenance");
    std::string status;
    if (papplClientGetMethod(client) == HTTP_STATE_POST) {
        status = HandleMaintenancePost(client, printer);
        // A request that was carried out is answered with a redirect, so that reloading the page
        // fetches it again and does not send the form a second time. A refused one goes on below
        // and shows its reason in the banner.
        if (status.empty()) return papplClientRespondRedirect(client, HTTP_STATUS_SEE_OTHER, self.c_str());
    }
    // One copy serves the whole page. Asking again further down could mix two moments, such as a
    // question from before an answer with the buttons from after it.
    const MaintenanceView view = ViewMaintenance();
    // mine says whether the operation or its result belongs to this printer, while busy is about
    // the whole server. Both are needed, since another printer's operation blocks this page's
    // buttons but its messages are not shown here.
    const bool mine = view.present && view.printer == StoreName(printer);
    const bool busy = view.running;
    // Reloads every 2 seconds while the operation works, but stays still while a question is open,
    // so the buttons do not vanish under the person's hand. Answering redirects to a fresh page,
    // which starts reloading again.
    papplClientHTMLPrinterHeader(client, printer, "Maintenance",
                                 busy && view.question.empty() ? kBusyRefreshSeconds : 0, nullptr, nullptr);
    papplClientHTMLPuts(client, "<div class=\"row\"><div class=\"col-12\">");
    if (!status.empty()) {
        papplClientHTMLPuts(client, "<div class=\"banner\">");
        Escaped(client, status);
        papplClientHTMLPuts(client, "</div>");
    }
    if (mine) {
        papplClientHTMLPuts(client, "<h2 class=\"title\">");
        Escaped(client, TitleOf(view.operation));
        papplClientHTMLPuts(client, busy ? " (running)</h2>" : "</h2>");
        for (const auto& line : view.messages) {
            papplClientHTMLPuts(client, "<p>");
            Escaped(client, line);
            papplClientHTMLPuts(client, "</p>");
        }
        if (!view.question.empty()) {
            papplClientHTMLPuts(client, "<div class=\"banner\"><p>");
            Escaped(client, view.question);
            papplClientHTMLPuts(client, "</p><div style=\"display:flex;gap:8px\">");
            for (const auto& [answer, label] : ButtonsOf(view.questionStyle)) {
                // Each button is a form of its own that carries the question's number. If the
                // question has timed out or was answered from another window, the number no longer
                // fits and the reply is refused.
                MaintenanceForm(client, self,
                                {{"action", "answer"},
                                 {"question", std::to_string(view.questionId)},
                                 {"answer", std::to_string(answer)}},
                                std::string(label));
            }
            papplClientHTMLPuts(client, "</div></div>");
        }
        if (!view.waitMessage.empty()) {
            papplClientHTMLPuts(client, "<div class=\"banner\"><p>");
            Escaped(client, view.waitMessage);
            if (!view.waitProgress.empty()) {
                papplClientHTMLPuts(client, "</p><p>");
                Escaped(client, view.waitProgress);
            }
            papplClientHTMLPuts(client, "</p>");
            MaintenanceForm(client, self, {{"action", "stop"}}, "Stop waiting");
            papplClientHTMLPuts(client, "</div>");
        } else if (busy && view.question.empty()) {
            // Shown between dialogs, when the worker has neither asked something nor reported a
            // wait within the last half second.
            papplClientHTMLPuts(client, "<p>Working\xE2\x80\xA6</p>");
        }
        if (!busy) {
            papplClientHTMLPuts(client, view.succeeded ? "<p><b>" : "<p><b style=\"color:#a00\">");
            Escaped(client, view.result);
            papplClientHTMLPuts(client, "</b></p>");
            // Set only for a report that succeeded. The link leads to ReportDownload, and the file
            // name the browser uses comes from the download attribute.
            if (view.hasReport) {
                papplClientHTMLPrintf(client,
                                      "<p><a class=\"btn\" href=\"%s\" download=\"setting.txt\">Download the "
                                      "information report</a></p>",
                                      PathOf(printer, "ktr-report").c_str());
            }
            // Offered only after the end, since DismissMaintenance ignores a running operation.
            MaintenanceForm(client, self, {{"action", "dismiss"}}, "OK");
        }
    } else if (busy) {
        papplClientHTMLPuts(client,
                            "<div class=\"banner\">Another printer's maintenance operation is running; "
                            "this printer's can start when it has ended.</div>");
    }

    papplClientHTMLPuts(client,
                        "<h2 class=\"title\">Operations</h2><p>Each operation asks before it starts, "
                        "waits until the printer is idle and then tells its result here.</p>"
                        "<table class=\"form\"><tbody>");
    for (const auto& op : WebOperations()) {
        papplClientHTMLPuts(client, "<tr><th>");
        // While an operation runs on whichever printer, the buttons are drawn disabled and outside
        // a form, so they send nothing. This only saves the person a refusal; StartMaintenance
        // makes the real check.
        if (busy) {
            papplClientHTMLPuts(client, "<input type=\"submit\" disabled style=\"opacity:.4;cursor:default\" value=\"");
            Escaped(client, std::string(op.title));
            papplClientHTMLPuts(client, "\">");
        } else {
            MaintenanceForm(client, self, {{"action", "start"}, {"operation", std::string(op.key)}},
                            std::string(op.title));
        }
        papplClientHTMLPuts(client, "</th><td>");
        Escaped(client, std::string(op.summary));
        papplClientHTMLPuts(client, "</td></tr>");
    }
    papplClientHTMLPuts(client, "</tbody></table></div></div>\n");
    papplClientHTMLPrinterFooter(client);
    return true;
}

bool ReportDownload(pappl_client_t* client, void* data) {
    auto* printer = static_cast<pappl_printer_t*>(data);
    if (!papplClientHTMLAuthorize(client)) return true;
    // A copy, so the bytes being sent do not change if a new operation clears the stored report
    // meanwhile. It is empty when the last operation was not a successful report on this printer.
    const auto report = MaintenanceReport(StoreName(printer));
    if (!report) {
        NotFound(client);
        return true;
    }
    SendBytes(client, "text/plain; charset=utf-8", report->data(), report->size());
    return true;
}

// ---------------------------------------------------------------------------
// Jobs: each job's page shows its pages as they will look on the label,
// drawn from the command stream it sent.

const char* JobStateText(ipp_jstate_t state) {
    switch (state) {
    case IPP_JSTATE_PENDING: return "pending";
    case IPP_JSTATE_HELD: return "held";
    case IPP_JSTATE_PROCESSING: return "printing";
    case IPP_JSTATE_STOPPED: return "stopped";
    case IPP_JSTATE_CANCELED: return "cancelled";
    case IPP_JSTATE_ABORTED: return "aborted";
    case IPP_JSTATE_COMPLETED: return "completed";
    }
    // Reached for values outside the cases above. With no default in the switch, a compiler can
    // warn when a state is left out.
    return "unknown";
}

std::string TimeText(time_t t) {
    // A time not yet set is 0, as the completion time of a job still printing, and would otherwise
    // show as a date around 1970.
    if (t <= 0) return "-";
    char text[64];
    struct tm local {};
    // Writes into the caller's own struct. The plain localtime shares one buffer between threads,
    // and requests may be handled side by side.
    localtime_r(&t, &local);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// What JobRow needs, passed through PAPPL's single data pointer. The count comes back the same way
// and tells JobsPage whether there was a job to list.
struct JobRows {
    pappl_client_t* client;
    pappl_printer_t* printer;
    int rows = 0;
};

// Called by PAPPL once for each job listed; it writes one table row straight to the client, so the
// rows appear in the order of the calls.
void JobRow(pappl_job_t* job, void* data) {
    auto* rows = static_cast<JobRows*>(data);
    ++rows->rows;
    const int id = papplJobGetID(job);
    const std::string link = PathOf(rows->printer, "ktr-job") + "?job=" + std::to_string(id);
    papplClientHTMLPrintf(rows->client, "<tr><td><a href=\"%s\">%d</a></td><td><a href=\"%s\">", link.c_str(), id,
                          link.c_str());
    const char* name = papplJobGetName(job);
    // Both a missing and an empty name are replaced, because the name is the text of a link and
    // would leave nothing to click on.
    Escaped(rows->client, name != nullptr && *name != '\0' ? name : "(untitled)");
    papplClientHTMLPrintf(rows->client, "</a></td><td>%s</td><td>%d</td><td>%s</td></tr>",
                          JobStateText(papplJobGetState(job)), papplJobGetImpressionsCompleted(job),
                          TimeText(papplJobGetTimeCreated(job)).c_str());
}

bool JobsPage(pappl_client_t* client, void* data) {
    auto* printer = static_cast<pappl_printer_t*>(data);
    papplClientHTMLPrinterHeader(client, printer, "Jobs and their labels", kRefreshSeconds, nullptr, nullptr);
    papplClientHTMLPuts(client,
                        "<div class=\"row\"><div class=\"col-12\"><p>Each job's page shows its labels as the "
                        "printer was told to print them.</p><table class=\"list\"><thead><tr><th>Job</th>"
                        "<th>Name</th><th>State</th><th>Pages</th><th>Submitted</th></tr></thead><tbody>");
    JobRows rows{client, printer};
    // Counting starts at 1, the first job, and stops after kListedJobs. JobRow has run for all of
    // them when this returns, so the row count can be tested right after.
    papplPrinterIterateAllJobs(printer, JobRow, &rows, 1, kListedJobs);
    if (rows.rows == 0) papplClientHTMLPuts(client, "<tr><td colspan=\"5\">No jobs.</td></tr>");
    papplClientHTMLPuts(client, "</tbody></table></div></div>\n");
    papplClientHTMLPrinterFooter(client);
    return true;
}

bool JobPage(pappl_client_t* client, void* data) {
    auto* printer = static_cast<pappl_printer_t*>(data);
    const Form form(client);
    const int id = form.Number("job");
    // The number comes from the query. A missing or malformed one is -1 and, like 0, never reaches
    // the search.
    pappl_job_t* job = id > 0 ? papplPrinterFindJob(printer, id) : nullptr;
    if (job == nullptr) {
        NotFound(client);
        return true;
    }
    const ipp_jstate_t state = papplJobGetState(job);
    // The IPP job states are ordered: pending, held, processing and stopped are 3 to 6, and
    // cancelled, aborted and completed are 7 to 9. One comparison therefore covers the three final
    // states.
    const bool ended = state >= IPP_JSTATE_CANCELED;
    const JobPreview preview = ended ? PreviewOf(id) : JobPreview{};
    const std::string title = "Job " + std::to_string(id);
    // The copy is closed a moment after the job ends.
    const bool drawn = ended && (!preview.kept || preview.complete);
    // drawn means that nothing more will change: the job has ended and its command copy is either
    // complete or not kept at all. Until then the page reloads every 2 seconds, which includes the
    // short time after the end when the copy is still being closed.
    papplClientHTMLPrinterHeader(client, printer, title.c_str(), drawn ? 0 : kBusyRefreshSeconds, nullptr, nullptr);
    papplClientHTMLPuts(client,
                        "<div class=\"row\"><div class=\"col-12\"><table class=\"form\"><tbody><tr><th>"
                        "Name:</th><td>");
    const char* name = papplJobGetName(job);
    Escaped(client, name != nullptr && *name != '\0' ? name : "(untitled)");
    papplClientHTMLPrintf(client, "</td></tr><tr><th>State:</th><td>%s</td></tr>", JobStateText(state));
    // A completed job's last message (a wait it got over) is no news.
    const std::string message = state == IPP_JSTATE_COMPLETED ? std::string() : JobMessage(job);
    if (!message.empty()) {
        papplClientHTMLPuts(client, "<tr><th>Message:</th><td>");
        Escaped(client, message);
        papplClientHTMLPuts(client, "</td></tr>");
    }
    papplClientHTMLPrintf(client,
                          "<tr><th>Pages printed:</th><td>%d</td></tr><tr><th>Submitted:</th><td>%s</td></tr>"
                          "<tr><th>Completed:</th><td>%s</td></tr></tbody></table>",
                          papplJobGetImpressionsCompleted(job), TimeText(papplJobGetTimeCreated(job)).c_str(),
                          TimeText(papplJobGetTimeCompleted(job)).c_str());
    papplClientHTMLPuts(client, "<h2 class=\"title\">As it will look on the label</h2>");
    // Also covers a job that has just ended but whose copy is not yet complete; the next reload
    // shows its pages.
    if (!drawn) {
        papplClientHTMLPuts(client, "<p>The job is not finished; its labels are drawn once it has been sent.</p>");
    } else if (!preview.kept) {
        papplClientHTMLPrintf(client,
                              "<p>Nothing was sent to the printer for this job, or it is older than the %zu "
                              "newest jobs whose commands are kept.</p>",
                              kKeptStreams);
    } else {
        papplClientHTMLPrintf(client,
                              "<p>Drawn from the %llu bytes of printer commands the job sent: %u %s.</p>"
                              "<div style=\"display:flex;flex-wrap:wrap;gap:16px\">",
                              static_cast<unsigned long long>(preview.bytes), preview.pages,
                              preview.pages == 1 ? "page" : "pages");
        // Pages count from 1. Only the drawn ones get an image, and each image is a separate
        // request to PreviewImage, so the HTML itself goes out without waiting for the pictures.
        // The doubled percent signs come out as single ones, since this is a format string.
        for (std::uint32_t page = 1; page <= preview.drawn; ++page) {
            papplClientHTMLPrintf(client,
                                  "<figure style=\"margin:0\"><img src=\"%s?job=%d&amp;page=%u\" alt=\"Page %u\" "
                                  "style=\"max-width:100%%;max-height:70vh;border:1px solid #999;"
                                  "box-shadow:2px 2px 6px #0004;background:#fff\"><figcaption>Page %u</figcaption>"
                                  "</figure>",
                                  PathOf(printer, "ktr-preview").c_str(), id, page, page, page);
        }
        papplClientHTMLPuts(client, "</div>");
        // Fewer pages drawn than sent can have two reasons. With no problem noted the number shown
        // was merely limited; otherwise the text below names what stopped the drawing, and this
        // sentence would mislead.
        if (preview.pages > preview.drawn && preview.problem.empty()) {
            papplClientHTMLPrintf(client, "<p>The first %u pages are shown.</p>", preview.drawn);
        }
        if (!preview.problem.empty()) {
            papplClientHTMLPuts(client, "<p>");
            Escaped(client, "Not all of it can be drawn: " + preview.problem + ".");
            papplClientHTMLPuts(client, "</p>");
        }
    }
    papplClientHTMLPrintf(client, "<p><a class=\"btn\" href=\"%s\">All jobs</a></p></div></div>\n",
                          PathOf(printer, "ktr-jobs").c_str());
    papplClientHTMLPrinterFooter(client);
    return true;
}

bool PreviewImage(pappl_client_t* client, void* data) {
    auto* printer = static_cast<pappl_printer_t*>(data);
    const Form form(client);
    const int id = form.Number("job"), page = form.Number("page");
    // PreviewPicture is given only the job's number, so the search in this printer's jobs is what
    // ties the picture to the printer in the path. The page must be positive before the cast to
    // unsigned below.
    if (id <= 0 || page <= 0 || papplPrinterFindJob(printer, id) == nullptr) {
        NotFound(client);
        return true;
    }
    const auto png = PreviewPicture(id, static_cast<std::uint32_t>(page));
    // No picture for that page, so the answer is "not found" and not an empty image.
    if (png.empty()) {
        NotFound(client);
        return true;
    }
    SendBytes(client, "image/png", png.data(), png.size());
    return true;
}

void AddPage(pappl_printer_t* printer, const char* subpath, const char* type, pappl_resource_cb_t callback,
             const char* link = nullptr, pappl_loptions_t options = 0) {
    const std::string path = PathOf(printer, subpath);
    // The printer is registered as the callback's data and comes back as the void pointer each
    // page casts, so it must exist as long as the path does. The path already contains the
    // printer's own part, which lets several printers use the same subpaths.
    papplSystemAddResourceCallback(papplPrinterGetSystem(printer), path.c_str(), type, callback, printer);
    // Without a link text the page works but appears in no menu.
    if (link != nullptr) papplPrinterAddLink(printer, link, path.c_str(), options);
}

} // namespace

// To be called before an operation is started or a job's commands are kept, since both use these
// folders. The copies of sent commands get a subfolder of their own, apart from the report's file.
void AddWebPages(pappl_system_t*, const std::string& spoolFolder) {
    SetMaintenanceFolder(spoolFolder);
    SetSentStreamFolder(spoolFolder + "/sent");
}

// The maintenance link leads a client beyond loopback to https, where it
// can log in.
void AddPrinterPages(pappl_printer_t* printer) {
    AddPage(printer, "ktr-status", "text/html", StatusPage, "Printer status",
            PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_STATUS);
    AddPage(printer, "ktr-media", "text/html", MediaPage, "Papers", PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_STATUS);
    AddPage(printer, "ktr-maintenance", "text/html", MaintenancePage, "Maintenance",
            PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_CONFIGURATION | PAPPL_LOPTIONS_HTTPS_REQUIRED);
    AddPage(printer, "ktr-jobs", "text/html", JobsPage, "Job labels", PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_JOB);
    // These three have no menu entry because they need something from the page before them: the
    // job page and the picture need numbers in the query, and the download needs a finished
    // report.
    AddPage(printer, "ktr-job", "text/html", JobPage);
    AddPage(printer, "ktr-preview", "image/png", PreviewImage);
    AddPage(printer, "ktr-report", "text/plain", ReportDownload);
}

// Can block for up to 10 seconds while the running operation comes to its end. Afterwards no new
// operation can be started in this process.
void StopWebPages() { StopMaintenance(); }

} // namespace ktr::server
