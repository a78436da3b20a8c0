// ktr print: prints label images, one page each, as one job through the
// rendering driver stand-in and the command library.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "outside/di/zrt45di.h"
#include "outside/render/print_request.h"
#include "outside/render/render.h"
#include "platform/image_codec.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/install_event.h"
#include "tools/ktr/print_job.h"
#include "tools/ktr/stored_value.h"

namespace ktr::tool {

namespace {

constexpr std::string_view kPrintHelp =
    "usage: ktr print IMAGE... (--printer NAME | -o FILE) [OPTIONS]\n"
    "\n"
    "Prints PNG, JPEG or PNM images, one page each, as one job. The images are\n"
    "scaled to fit the printable area of the paper (aspect ratio kept, centred),\n"
    "or placed at one pixel per dot with --actual-size.\n"
    "\n"
    "  --printer NAME        print on this printer of the store: its port, its\n"
    "                        device mode (or the model's defaults) and its settings\n"
    "  -o, --output FILE     write the command stream to FILE instead, through a\n"
    "                        temporary printer with the model's factory settings in a\n"
    "                        temporary store (the store is not touched)\n"
    "  --paper NUMBER        paper number from the printer's paper table\n"
    "  --resolution DPI      600 or 1200\n"
    "  --copies N            copies of each page, made by the printer\n"
    "  --orientation portrait|landscape\n"
    "                        landscape turns the image a quarter turn counter-clockwise\n"
    "  --black               black ink only (one plane)\n"
    "  --colour              hand 32-bit pixels; the colour engine converts them\n"
    "                        (the default)\n"
    "  --bits                hand 1-bit planes, no colour conversion: cyan where\n"
    "                        red < 128, magenta where green < 128, yellow where\n"
    "                        blue < 128, black instead of all three; with --black a\n"
    "                        dot where the pixel is darker than mid-grey\n"
    "  --layout lines|columns  band rows are page lines (the default) or page columns\n"
    "  --actual-size         one image pixel per dot from the top-left, cut to the page\n"
    "  --band-lines N        page lines per band (default: the printer's band height)\n"
    "  --cut-control N       cutter fields of the device mode: cutter control on (1)\n"
    "  --cut-value N           or off (0), the cut count, the pages between cuts and\n"
    "  --cut-interval N        the cut flags (bit 0 cut before the first page, bit 1\n"
    "  --cut-flags N           cut at the end, bits 4 and 8 every page, bit 5 every\n"
    "                          N pages)\n"
    "  --form FORM.ofe       print over a stored form (see 'ktr form'): the form's\n"
    "                        stream goes first and every page is bound to a stored\n"
    "                        page; the new dots are laid over the form's (overlay)\n"
    "  --knock-out           the form's dots under the new page's ink are left out\n"
    "  --mask                knock-out, and the printer receives the ink mask as an\n"
    "                        extra plane\n"
    "  --form-page N         the stored page the first page is bound to (from 0); a\n"
    "                        negative N binds every page to stored page N & 0xFFFF\n"
    "  --delete-form         delete the form file once it has been read\n"
    "\n"
    "Reports each page as it is done and a summary (pages, bytes, time).\n";

constexpr std::u16string_view kTemporaryPrinter = u"KTR-9100E (ktr print)";

// A store of its own for one -o job, removed afterwards.
class TemporaryStore {
public:
    bool Create(std::string& error) {
        std::error_code ec;
        const auto base = std::filesystem::temp_directory_path(ec);
        if (ec) {
            error = "no folder for temporary files: " + ec.message();
            return false;
        }
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto candidate = base / ("ktr-print-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate, ec)) {
                folder_ = candidate;
                break;
            }
        }
        if (folder_.empty()) {
            error = "cannot create a temporary folder in " + base.string();
            return false;
        }
        if (!port::SelectStore((folder_ / "store.db").string())) {
            error = port::LastError();
            return false;
        }
        return true;
    }
    const std::filesystem::path& folder() const { return folder_; }
    ~TemporaryStore() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

private:
    std::filesystem::path folder_;
};

// The file a printer's documents land in, when its first port is a file
// port with a path.
std::filesystem::path PortFile(port::PrinterHandle printer) {
    port::PrinterInfo2 info;
    if (!port::GetPrinterInfo(printer, info)) return {};
    std::string first = ToUtf8(info.portName.substr(0, info.portName.find(u',')));
    while (!first.empty() && first.front() == ' ') first.erase(first.begin());
    while (!first.empty() && first.back() == ' ') first.pop_back();
    if (first.size() >= 5 && (first.compare(0, 5, "FILE:") == 0 || first.compare(0, 5, "file:") == 0)) {
        first.erase(0, 5);
        return first;
    }
    return first.find('/') != std::string::npos ? std::filesystem::path(first) : std::filesystem::path();
}

struct Choices {
    render::PrintRequest request;
    render::JobOptions options;
};

// Reads the options into the request; a usage error's text on failure.
bool ReadChoices(const ParsedArguments& parsed, Choices& out, std::string& error) {
    auto number = [&](const char* name, std::int64_t low, std::int64_t high, auto& target) {
        const auto text = parsed.Value(name);
        if (!text) return true;
        std::int64_t value = 0;
        if (!ParseInteger(*text, low, high, value)) {
            error = std::string("option --") + name + " needs a number from " + std::to_string(low) + " to " +
                    std::to_string(high);
            return false;
        }
        target = static_cast<std::remove_reference_t<decltype(*target)>>(value);
        return true;
    };
    render::PrintRequest& r = out.request;
    if (!number("paper", 1, 0x7FFF, r.paper) || !number("resolution", 1, 0x7FFF, r.resolution) ||
        !number("copies", 1, 0x7FFF, r.copies) || !number("cut-control", 0, 0xFFFFFFFF, r.cutControl) ||
        !number("cut-value", 0, 0xFFFFFFFF, r.cutValue) || !number("cut-interval", 0, 0xFFFFFFFF, r.cutInterval) ||
        !number("cut-flags", 0, 0xFFFFFFFF, r.cutFlags)) {
        return false;
    }
    if (r.resolution && *r.resolution != 600 && *r.resolution != 1200) {
        error = "option --resolution takes 600 or 1200";
        return false;
    }
    if (const auto o = parsed.Value("orientation")) {
        if (*o != "portrait" && *o != "landscape") {
            error = "option --orientation takes portrait or landscape";
            return false;
        }
        r.landscape = *o == "landscape";
    }
    r.blackOnly = parsed.Has("black");
    if (parsed.Has("bits") && parsed.Has("colour")) {
        error = "options --bits and --colour exclude each other";
        return false;
    }
    if (parsed.Has("bits")) r.oneBitBands = true;
    if (parsed.Has("colour")) r.oneBitBands = false;
    if (const auto layout = parsed.Value("layout")) {
        if (*layout != "lines" && *layout != "columns") {
            error = "option --layout takes lines or columns";
            return false;
        }
        out.options.layout = *layout == "lines" ? render::BandLayout::Lines : render::BandLayout::Columns;
    }
    if (parsed.Has("actual-size")) out.options.placement = render::Placement::ActualSize;
    std::optional<std::uint32_t> bandLines;
    if (!number("band-lines", 1, render::kMaxBandLines, bandLines)) return false;
    out.options.bandLines = bandLines.value_or(0);
    return true;
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

constexpr OptionSpec kPrintOptions[] = {
    {"printer", true},      {"output", true},     {"paper", true},       {"resolution", true}, {"copies", true},
    {"orientation", true},  {"black", false},     {"bits", false},       {"colour", false},    {"layout", true},
    {"actual-size", false}, {"band-lines", true}, {"cut-control", true}, {"cut-value", true},  {"cut-interval", true},
    {"cut-flags", true},    {"form", true},       {"knock-out", false},  {"mask", false},      {"form-page", true},
    {"delete-form", false},
};

// The stored-form options of ktr print.
bool ReadFormChoice(const ParsedArguments& parsed, FormChoice& form, std::string& error) {
    const auto path = parsed.Value("form");
    if (!path) {
        for (const char* name : {"knock-out", "mask", "form-page", "delete-form"}) {
            if (parsed.Has(name)) {
                error = std::string("option --") + name + " needs --form";
                return false;
            }
        }
        return true;
    }
    if (path->empty()) {
        error = "option --form needs a form file";
        return false;
    }
    form.mode = FormChoice::Mode::PrintOver;
    form.path = std::filesystem::path(std::string(*path));
    form.knockOut = parsed.Has("knock-out") || parsed.Has("mask");
    form.mask = parsed.Has("mask");
    form.deleteAfter = parsed.Has("delete-form");
    if (const auto page = parsed.Value("form-page")) {
        std::int64_t value = 0;
        if (!ParseInteger(*page, -0x8000, 0xFFFF, value)) {
            error = "option --form-page needs a number from -32768 to 65535";
            return false;
        }
        form.page = static_cast<std::int32_t>(value);
    }
    return true;
}

void SetField(char16_t* field, std::size_t chars, std::u16string_view text) {
    std::fill(field, field + chars, u'\0');
    std::copy_n(text.begin(), std::min(text.size(), chars - 1), field);
}

} // namespace

std::span<const OptionSpec> PrintOptionSpecs() { return kPrintOptions; }

bool ApplyFormChoice(const FormChoice& form, DevMode& dm, std::string& error) {
    if (form.mode == FormChoice::Mode::None) return true;
    std::error_code ec;
    const std::u16string path = std::filesystem::absolute(form.path, ec).u16string();
    if (ec || path.size() >= std::size(dm.formPath)) {
        error = "the form file's path cannot be used";
        return false;
    }
    SetField(dm.formPath, std::size(dm.formPath), path);
    if (form.mode == FormChoice::Mode::Register) {
        dm.formMode = kFormOn | kFormRegister;
        SetField(dm.formName, std::size(dm.formName), form.name);
    } else {
        dm.formMode =
            kFormOn | (form.mask ? kFormPrintOver : kFormPrint) | (form.deleteAfter ? kFormDeleteAfterRead : 0);
        dm.formOption = form.knockOut ? kFormOptionKnockOut : kFormOptionOverlay;
    }
    dm.formPage = static_cast<std::uint32_t>(form.page);
    return true;
}

int RunPrintJob(std::string_view command, const ParsedArguments& parsed, const FormChoice& form) {
    const bool registering = form.mode == FormChoice::Mode::Register;
    const auto printerName = registering ? std::nullopt : parsed.Value("printer");
    const auto output = registering ? std::optional<std::string_view>("") : parsed.Value("output");
    if (printerName.has_value() == output.has_value())
        return UsageError(command, "give either --printer NAME or -o FILE");
    if ((printerName && printerName->empty()) || (output && output->empty() && !registering)) {
        return UsageError(command, "the printer name and the output file must not be empty");
    }
    Choices choices;
    std::string error;
    if (!ReadChoices(parsed, choices, error)) return UsageError(command, error);
    const std::vector<std::string> images(parsed.positional.begin(), parsed.positional.end());
    choices.options.documentName = FromUtf8(std::filesystem::path(images[0]).filename().string());

    TemporaryStore temporary;
    std::u16string name;
    std::filesystem::path target;
    if (output) {
        std::error_code ec;
        if (!registering) target = std::filesystem::absolute(std::filesystem::path(*output), ec);
        if (ec) return Failure(command, "cannot use " + std::string(*output) + ": " + ec.message());
        if (!temporary.Create(error)) return Failure(command, error);
        // A registration sends nothing to its printer; its port is a file
        // that goes with the temporary store.
        if (registering) target = temporary.folder() / "registration.prn";
        port::NewPrinter printer;
        printer.name = kTemporaryPrinter;
        printer.portName = FromUtf8("FILE:" + target.string());
        if (!port::AddPrinter(printer)) return Failure(command, port::LastError());
        name = printer.name;
    } else {
        name = FromUtf8(*printerName);
    }
    OpenedPrinter printer(name, output ? port::PrinterAccess::Administer : port::PrinterAccess::Use);
    if (!printer) return Failure(command, port::LastError());
    if (output && !RunInstallEvent(name, error))
        return Failure(command, "cannot set up the temporary printer: " + error);
    if (!output) target = PortFile(printer.get());

    DevMode dm{};
    if (!render::BuildJobDevMode(printer.get(), choices.request, dm, error)) return Failure(command, error);
    if (!ApplyFormChoice(form, dm, error)) return Failure(command, error);

    const auto started = std::chrono::steady_clock::now();
    render::JobResult result;
    const bool ok = render::PrintImages(
        printer.get(), dm, choices.options, images.size(),
        [&](std::size_t i, port::Image& image, std::string& why) {
            return port::DecodeImageFile(images[i], image, why);
        },
        [&](const render::PageDone& done) {
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::cout << "page " << done.page << "/" << done.pages << ": " << images[done.page - 1] << ", "
                      << done.size.width << " x " << done.size.lines << " dots, " << done.bands << " bands, "
                      << Seconds(s) << std::endl;
        },
        result, error);
    if (!ok) return Failure(command, error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (registering) {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(form.path, ec);
        std::cout << "registered " << result.pages << (result.pages == 1 ? " page" : " pages") << " as form \""
                  << ToUtf8(form.name) << "\" in " << form.path.string();
        if (!ec) std::cout << " (" << bytes << " bytes)";
        std::cout << " in " << Seconds(seconds) << "\n";
        return kExitOk;
    }

    std::cout << "printed " << result.pages << (result.pages == 1 ? " page" : " pages") << " as job " << result.jobId
              << " (" << dm.dmYResolution << " dpi, " << (dm.colourBlock.planeCount == 1 ? "black" : "colour") << ", "
              << (dm.monoBands == 1 ? "1-bit bands" : "32-bit bands") << ", "
              << (choices.options.layout == render::BandLayout::Lines ? "lines" : "columns") << " layout, "
              << result.bandLines << " lines per band)";
    std::error_code ec;
    const auto bytes = target.empty() ? 0 : std::filesystem::file_size(target, ec);
    if (!target.empty() && !ec) std::cout << ", " << bytes << " bytes to " << target.string();
    std::cout << " in " << Seconds(seconds) << "\n";
    return kExitOk;
}

namespace {

int Print(Arguments args) {
    int code = 0;
    const auto parsed = ParseCommandLine("print", kPrintHelp, args, kPrintOptions, 1, SIZE_MAX, code);
    if (!parsed) return code;
    FormChoice form;
    std::string error;
    if (!ReadFormChoice(*parsed, form, error)) return UsageError("print", error);
    return RunPrintJob("print", *parsed, form);
}

} // namespace

extern const Command kPrintCommand;
const Command kPrintCommand = {"print", "print label images as one job", kPrintHelp, Print};

} // namespace ktr::tool
