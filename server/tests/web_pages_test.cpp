// The printer's own web pages as a browser and a person use them: the
// maintenance page's forms (with PAPPL's session token), a job's labels
// drawn from what it sent, the login needed beyond loopback, and the pages
// in headless Chromium.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <regex>
#include <thread>

#include <array>
#include <fstream>

#include "outside/render/sample_label.h"
#include "platform/image_codec.h"
#include "server/tests/server_fixture.h"

namespace ktr::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class WebPages : public ServerTest {
protected:
    std::string Url(const std::string& path) const { return base_ + path; }

    // curl's answer: the body in `out`, the status code last on its own line.
    struct Answer {
        int status = 0;
        std::string body;
    };
    Answer Curl(std::vector<std::string> args) {
        std::vector<std::string> command = {"curl", "-s", "-m", "20", "-w", "\n%{http_code}"};
        command.insert(command.end(), args.begin(), args.end());
        const auto run = RunProgram(command, folder(), 30s);
        Answer answer;
        const auto cut = run.out.rfind('\n');
        if (run.code != 0 || cut == std::string::npos) return answer;
        answer.body = run.out.substr(0, cut);
        answer.status = std::atoi(run.out.c_str() + cut + 1);
        return answer;
    }
    Answer Get(const std::string& path) { return Curl({Url(path)}); }
    Answer Post(const std::string& path, const std::string& form) { return Curl({"--data", form, Url(path)}); }

    static std::string Field(const std::string& html, const std::string& name) {
        std::smatch match;
        const std::regex field("name=\"" + name + "\" value=\"([^\"]*)\"");
        return std::regex_search(html, match, field) ? match[1].str() : std::string();
    }

    // Polls the maintenance page until it shows `text`.
    std::string WaitForPage(const std::string& path, const std::string& text, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string body;
        while (std::chrono::steady_clock::now() < deadline) {
            body = Get(path).body;
            if (body.find(text) != std::string::npos) break;
            std::this_thread::sleep_for(100ms);
        }
        return body;
    }

    bool StartWebServer() {
        if (!StartServer()) return false;
        base_ = "http://127.0.0.1:" + std::to_string(port_);
        return true;
    }

    std::string base_;
};

// A cleaning started on the maintenance page asks the driver's question on
// the page, runs once it is answered Yes and reaches the printer; one
// answered No, or whose wait for a ready printer is stopped, sends
// nothing; a form without the page's session token starts nothing; the
// information report is a download.
TEST_F(WebPages, MaintenanceRunsThroughTheDriversQuestionsAndReachesThePrinter) {
    Simulator& printer = AddSimulatedPrinter("Label");
    ASSERT_TRUE(StartWebServer()) << ReadFileText(server_.errFile);
    const std::string page = "/Label/ktr-maintenance";
    const Answer first = Get(page);
    ASSERT_EQ(first.status, 200);
    const std::string session = Field(first.body, "session");
    ASSERT_FALSE(session.empty()) << first.body;

    const Answer forged = Post(page, "session=forged&action=start&operation=cleaning");
    EXPECT_NE(forged.body.find("Invalid form submission."), std::string::npos) << forged.body;
    EXPECT_EQ(Post(page, "session=" + session + "&action=start&operation=format-disk").body.find("Done."),
              std::string::npos);

    ASSERT_EQ(Post(page, "session=" + session + "&action=start&operation=cleaning").status, 303);
    const std::string asked = WaitForPage(page, "name=\"question\"", 10s);
    ASSERT_NE(asked.find("Clean the print head?"), std::string::npos) << asked;
    EXPECT_EQ(printer.Log().find("utility command"), std::string::npos) << "ran before it was answered";
    ASSERT_EQ(
        Post(page, "session=" + session + "&action=answer&question=" + Field(asked, "question") + "&answer=6").status,
        303);
    const std::string done = WaitForPage(page, "Done.", 20s);
    EXPECT_NE(done.find("Done."), std::string::npos) << done;
    EXPECT_NE(printer.Log().find("utility command 2"), std::string::npos) << printer.Log();

    // Declined: nothing more reaches the printer.
    ASSERT_EQ(Post(page, "session=" + session + "&action=start&operation=feed").status, 303);
    const std::string feed = WaitForPage(page, "name=\"question\"", 10s);
    Post(page, "session=" + session + "&action=answer&question=" + Field(feed, "question") + "&answer=7");
    EXPECT_NE(WaitForPage(page, "Not carried out.", 10s).find("Not carried out."), std::string::npos);
    EXPECT_EQ(printer.Log().find("utility command 0"), std::string::npos) << printer.Log();

    // While the printer is not ready the operation waits, saying so, until
    // the person stops waiting; then the driver's message, and no command.
    Fault(printer, "cover-open");
    Post(page, "session=" + session + "&action=dismiss");
    ASSERT_EQ(Post(page, "session=" + session + "&action=start&operation=cleaning").status, 303);
    const std::string again = WaitForPage(page, "name=\"question\"", 10s);
    Post(page, "session=" + session + "&action=answer&question=" + Field(again, "question") + "&answer=6");
    const std::string waiting = WaitForPage(page, "Stop waiting", 10s);
    ASSERT_NE(waiting.find("Stop waiting"), std::string::npos) << waiting;
    ASSERT_EQ(Post(page, "session=" + session + "&action=stop").status, 303);
    EXPECT_NE(WaitForPage(page, "Did not complete.", 10s).find("The printer is not ready."), std::string::npos);
    const std::string log = printer.Log();
    EXPECT_EQ(log.find("utility command 2"), log.rfind("utility command 2")) << log;
    Fault(printer, "clear");

    // The report is refused while a status monitor runs on this machine
    // (another test's may): then it is tried again, for a while.
    std::string report;
    for (int attempt = 0; attempt < 10; ++attempt) {
        Post(page, "session=" + session + "&action=dismiss");
        ASSERT_EQ(Post(page, "session=" + session + "&action=start&operation=report").status, 303);
        report = WaitForPage(page, "</b></p>", 20s);
        if (report.find("Close the status monitor") == std::string::npos) break;
        std::this_thread::sleep_for(1s);
    }
    if (report.find("Close the status monitor") == std::string::npos) {
        ASSERT_NE(report.find("Download the information report"), std::string::npos) << report;
        const Answer text = Get("/Label/ktr-report");
        EXPECT_EQ(text.status, 200);
        EXPECT_NE(text.body.find("KTR-9100E"), std::string::npos) << text.body;
    }
    for (const std::string& path : {page, std::string("/Label/ktr-media"), std::string("/Label/ktr-status")}) {
        EXPECT_EQ(Get(path).body.find(folder().string()), std::string::npos) << path << " shows the store's folder";
    }
}

// The papers page says how the printer finds each paper's start: at the
// gap between die-cut labels, at a mark (black, clear, or a perforation it
// senses as one), or not at all on continuous stock.
TEST_F(WebPages, ThePapersPageTracksEachPaperAsTheStockNeeds) {
    AddSimulatedPrinter("Label");
    ASSERT_TRUE(StartWebServer()) << ReadFileText(server_.errFile);
    const std::string page = Get("/Label/ktr-media").body;
    const std::string body = page.substr(std::min(page.find("Papers of this printer"), page.size()));
    const std::pair<const char*, const char*> papers[] = {
        {"Die-cut label 100 x 50 mm", "labels with gaps"},
        {"Label on liner 100 x 60 mm", "labels with gaps"},
        {"Clear die-cut label 50 x 30 mm", "labels with gaps"},
        {"Continuous 50 x 100 mm", "continuous"},
        {"Tag stock 80 x 120 mm", "continuous"},
        {"Black mark 100 x 50 mm", "marks"},
        {"Black mark label 100 x 75 mm", "marks"},
        {"Black mark tag 50 x 100 mm", "marks"},
        {"Clear black mark 100 x 50 mm", "marks"},
        {"Perforated tag 50 x 100 mm", "marks"},
        {"Clear mark label 100 x 75 mm", "marks"},
    };
    for (const auto& [paper, tracking] : papers) {
        const auto row = body.find(paper);
        ASSERT_NE(row, std::string::npos) << paper;
        const std::string line = body.substr(row, body.find("</tr>", row) - row);
        EXPECT_NE(line.find(std::string(">") + tracking + "</td>"), std::string::npos) << line;
    }
}

// The papers page loads another paper: the form (with PAPPL's session
// token) stores it as the printer's paper, as `ktr settings --set` would;
// an unknown paper or a forged form changes nothing.
TEST_F(WebPages, ThePapersPageLoadsAPaperIntoTheStore) {
    AddSimulatedPrinter("Label");
    ASSERT_TRUE(StartWebServer()) << ReadFileText(server_.errFile);
    const std::string page = "/Label/ktr-media";
    const std::string first = Get(page).body;
    const std::string session = Field(first, "session");
    ASSERT_FALSE(session.empty()) << first;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(first, match, std::regex("name=\"media-type\"><option value=\"([^\"]+)\""))) << first;
    const std::string type = match[1].str();
    const std::string before = RunKtr(folder(), {"settings", "Label"}).out;
    EXPECT_NE(Post(page, "session=forged&paper=custom_continuous-50-x-100-mm_50x100mm&media-type=" + type)
                  .body.find("Invalid form submission."),
              std::string::npos);
    EXPECT_NE(Post(page, "session=" + session + "&paper=iso_a4_210x297mm&media-type=" + type)
                  .body.find("There is no such paper."),
              std::string::npos);
    EXPECT_EQ(RunKtr(folder(), {"settings", "Label"}).out, before);
    const std::string loaded =
        Post(page, "session=" + session + "&paper=custom_continuous-50-x-100-mm_50x100mm&media-type=" + type).body;
    EXPECT_NE(loaded.find("Loaded: Continuous 50 x 100 mm"), std::string::npos) << loaded;
    EXPECT_NE(RunKtr(folder(), {"settings", "Label"}).out.find("Paper size : Continuous 50 x 100 mm"),
              std::string::npos);
    EXPECT_NE(Get(page).body.find("Continuous 50 x 100 mm (loaded)"), std::string::npos);

    // PAPPL's own Media page names a paper by the size typed in: the
    // printer's paper of that size and tracking is loaded. Saved with no
    // size (its list has none of this printer's papers), the stored paper
    // stays loaded.
    const std::string pappl = "/Label/media";
    const std::string token = Field(Get(pappl).body, "session");
    ASSERT_FALSE(token.empty());
    const std::string custom = "session=" + token +
                               "&ready0-size=custom&ready0-custom-width=100&ready0-custom-length=50"
                               "&ready0-custom-units=mm&ready0-tracking=mark&ready0-type=" +
                               type;
    Post(pappl, custom);
    const auto settingsShow = [&](const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (RunKtr(folder(), {"settings", "Label"}).out.find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(200ms);
        return RunKtr(folder(), {"settings", "Label"}).out.find(text) != std::string::npos;
    };
    EXPECT_TRUE(settingsShow("Paper size : Black mark 100 x 50 mm")) << RunKtr(folder(), {"settings", "Label"}).out;
    Post(pappl, "session=" + token + "&ready0-tracking=mark&ready0-type=" + type); // no size chosen
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(settingsShow("Paper size : Black mark 100 x 50 mm"));
    EXPECT_EQ(PrinterAttribute("Label", "media-ready"), "custom_black-mark-100-x-50-mm_100x50mm");
}

// A job's page shows its label drawn from the command stream it sent: the
// picture has the printed page's proportions.
TEST_F(WebPages, AJobsPageShowsItsLabelAsSent) {
    Simulator& printer = AddSimulatedPrinter("Label");
    ASSERT_TRUE(StartWebServer()) << ReadFileText(server_.errFile);
    port::Image image;
    image.width = 400;
    image.height = 200;
    image.channels = 3;
    image.pixels.assign(std::size_t{400} * 200 * 3, 255);
    for (std::uint32_t y = 50; y < 150; ++y) {
        for (std::uint32_t x = 50; x < 200; ++x) image.pixels[(y * 400 + x) * 3 + 1] = 0; // magenta
    }
    std::string error;
    ASSERT_TRUE(port::EncodePng((folder() / "label.png").string(), image, error)) << error;
    const auto run = PrintAndWait("Label", "label.png", "image/png");
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    ASSERT_TRUE(printer.WaitForPages(1, 20s));
    const Answer list = Get("/Label/ktr-jobs");
    EXPECT_NE(list.body.find("ktr-job?job=1"), std::string::npos) << list.body;
    const Answer job = Get("/Label/ktr-job?job=1");
    ASSERT_EQ(job.status, 200);
    EXPECT_NE(job.body.find("ktr-preview?job=1&amp;page=1"), std::string::npos) << job.body;
    EXPECT_EQ(Get("/Label/ktr-preview?job=1&page=2").status, 404);
    EXPECT_EQ(Get("/Label/ktr-job?job=99").status, 404);

    const auto picture =
        RunProgram({"curl", "-s", "-o", "preview.png", Url("/Label/ktr-preview?job=1&page=1")}, folder(), 30s);
    ASSERT_EQ(picture.code, 0);
    port::Image preview, printed;
    ASSERT_TRUE(port::DecodeImageFile((folder() / "preview.png").string(), preview, error)) << error;
    ASSERT_TRUE(port::DecodeImageFile(printer.Pages().front().string(), printed, error)) << error;
    ASSERT_GT(preview.width, 0u);
    EXPECT_NEAR(double(preview.height) / preview.width, double(printed.height) / printed.width, 0.02);
    // Magenta where the image has it, white paper elsewhere.
    const auto at = [&](double fx, double fy) {
        const auto x = static_cast<std::uint32_t>(fx * preview.width),
                   y = static_cast<std::uint32_t>(fy * preview.height);
        const std::uint8_t* p = preview.pixels.data() + (std::size_t{y} * preview.width + x) * preview.channels;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto inside = at(0.3, 0.5), outside = at(0.8, 0.5);
    EXPECT_GT(inside[0], 150);
    EXPECT_LT(inside[1], 120);
    EXPECT_GT(outside[1], 200);
}

// The first IPv4 address of this machine's own that is not loopback.
std::string OwnAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string found;
    for (const ifaddrs* a = list; a != nullptr && found.empty(); a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_UP) == 0 ||
            (a->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text)) {
            found = text;
        }
    }
    freeifaddrs(list);
    return found;
}

// Listening beyond loopback, the maintenance page and its forms need a
// login: a request without one, or with a wrong one, is refused and starts
// nothing; the status page and printing stay open to all.
TEST_F(WebPages, BeyondLoopbackMaintenanceNeedsALoginAndPrintingDoesNot) {
    const std::string address = OwnAddress();
    if (address.empty()) GTEST_SKIP() << "this machine has no address but loopback";
    Simulator& printer = AddSimulatedPrinter("Label");
    port_ = FreeLoopbackPort();
    const std::string listen = address + ":" + std::to_string(port_);
    server_ = StartKtr(folder(), "server", {"server", "--listen", listen});
    base_ = "http://" + listen;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (ReadFileText(server_.errFile).find("ktr server: serving") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(ReadFileText(server_.errFile).find("ktr server: serving"), std::string::npos)
        << ReadFileText(server_.errFile);
    const Answer status = Get("/Label/ktr-status");
    EXPECT_EQ(status.status, 200);
    // Its link to the maintenance page leads to https, where the login is.
    EXPECT_NE(status.body.find("href=\"https://" + listen + "/Label/ktr-maintenance\""), std::string::npos)
        << status.body;
    // Over plain HTTP PAPPL asks for TLS first (a GET is sent on to https);
    // over TLS it asks for the login.
    for (const auto& answer :
         {Curl({"-k", "-L", Url("/Label/ktr-maintenance")}), Curl({"-k", "-L", Url("/Label/ktr-report")}),
          Post("/Label/ktr-maintenance", "session=x&action=start&operation=cleaning"),
          Curl({"-k", "--data", "session=x&action=start&operation=cleaning",
                "https://" + listen + "/Label/ktr-maintenance"}),
          Curl({"-k", "-u", "nobody:wrong", "https://" + listen + "/Label/ktr-maintenance"})}) {
        EXPECT_TRUE(answer.status == 401 || answer.status == 426) << answer.status << answer.body;
        EXPECT_EQ(answer.body.find("Cleaning"), std::string::npos);
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(printer.Log().find("utility command"), std::string::npos) << printer.Log();

    // Printing is open to everyone who reaches the printer, as on any
    // network printer (over TLS).
    WritePwgRaster(folder() / "page.pwg", "custom_die-cut-label-100-x-50-mm_100x50mm", 300, "sgray_8");
    const std::string uri = "ipps://" + listen + "/ipp/print/Label";
    const auto printed =
        Ipptool({"-d", "filetype=image/pwg-raster", "-f", (folder() / "page.pwg").string(), uri, "print-job.test"});
    EXPECT_EQ(printed.code, 0) << printed.out << printed.err;
    EXPECT_TRUE(printer.WaitForPages(1, 30s)) << printer.Log();
}

// The status, papers, defaults, maintenance (asking its question) and job
// pages in headless Chromium, each as a picture. KTR_WEB_SCREENSHOTS names
// a folder to keep them in, to be looked at.
TEST_F(WebPages, ThePagesInHeadlessChromium) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // What the pages look like does not change under the sanitizers, and
    // the server's paths behind them are run there by the other cases.
    GTEST_SKIP() << "five browsers against a sanitized server take too long on a small machine";
#endif
#endif
    if (!fs::exists("/usr/bin/chromium")) GTEST_SKIP() << "no chromium";
    AddSimulatedPrinter("Label");
    ASSERT_TRUE(StartWebServer()) << ReadFileText(server_.errFile);
    std::string error;
    ASSERT_TRUE(port::EncodePng((folder() / "label.png").string(), render::DrawSampleLabel(960, 480), error)) << error;
    ASSERT_EQ(PrintAndWait("Label", "label.png", "image/png").code, 0);
    const std::string page = "/Label/ktr-maintenance";
    const std::string session = Field(Get(page).body, "session");
    Post(page, "session=" + session + "&action=start&operation=cleaning");
    WaitForPage(page, "name=\"question\"", 10s);
    Get("/Label/ktr-job?job=1"); // draws the preview

    const std::pair<const char*, std::string> pages[] = {
        {"status", "/Label/ktr-status"}, {"papers", "/Label/ktr-media"},  {"defaults", "/Label/printing"},
        {"maintenance", page},           {"job", "/Label/ktr-job?job=1"},
    };
    // One browser per page, all at once; each stops loading after 6 s
    // (the pages are small and local; the time bound keeps a page that
    // refreshes itself from holding the browser).
    std::string script;
    for (const auto& [name, path] : pages) {
        script +=
            "chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --disable-background-networking "
            "--no-first-run --timeout=6000 --window-size=1000,1300 --user-data-dir=chromium-" +
            std::string(name) + " --screenshot=" + name + ".png '" + Url(path) + "' >/dev/null 2>&1 &\n";
    }
    script += "wait\n";
    RunProgram({"sh", "-c", script}, folder(), 90s, {"HOME=" + folder().string()});
    const char* keep = std::getenv("KTR_WEB_SCREENSHOTS");
    for (const auto& [name, path] : pages) {
        const fs::path shot = folder() / (std::string(name) + ".png");
        port::Image picture;
        ASSERT_TRUE(port::DecodeImageFile(shot.string(), picture, error)) << name << ": " << error;
        EXPECT_EQ(picture.width, 1000u);
        // PAPPL's black title bar across the top: the page itself was drawn.
        EXPECT_LT(picture.pixels[(10 * picture.width + 500) * picture.channels], 40) << name;
        if (keep != nullptr) {
            std::error_code ec;
            fs::create_directories(keep, ec);
            fs::copy_file(shot, fs::path(keep) / shot.filename(), fs::copy_options::overwrite_existing, ec);
        }
    }
    // The question still open is answered No before the server stops.
    const std::string asked = Get(page).body;
    Post(page, "session=" + session + "&action=answer&question=" + Field(asked, "question") + "&answer=7");
}

} // namespace
} // namespace ktr::test
