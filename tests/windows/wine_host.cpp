// The package's test host. Built natively and for Windows, it runs the same
// steps on both, so that the stage under Wine can compare their output:
//   ktr_wine_host mcc4 FOLDER OUT       a few lines through ZRT45CC's entry points
//   ktr_wine_host caps FOLDER PRINTER OUT
//                                       capability answers and the driver's default
//                                       device mode through ZRT45UI's entry points, on
//                                       a handle of the system's spooler
//   ktr_wine_host print PRINTER IMAGE.ppm
//                                       prints the image as one label through the
//                                       rendering driver stand-in, ZRT45GD's exports and
//                                       the colour engine, as ktr print does
// and, on Windows only:
//   ktr_wine_host ports                 named pipes and posted messages on the real calls
//   ktr_wine_host setup FOLDER PRINTER PORT
//                                       adds the driver from FOLDER and a printer on PORT
//   ktr_wine_host install PRINTER       runs the driver's installation event
//   ktr_wine_host sheet FOLDER PRINTER SHOTS
//                                       opens the document sheet through
//                                       DrvDocumentPropertySheets, drives the cut page
//                                       with window messages, saves a picture of every
//                                       page and checks the device mode handed back.
//   ktr_wine_host paper-dialogs FOLDER PRINTER SHOTS FORM
//                                       opens the sheet in preferences mode, drives the
//                                       paper page and its dialogs (8000, 396, 126 and
//                                       ZRT45CP's), the stored-forms page (printing over
//                                       the form file FORM) and the layout page with
//                                       window messages, pictures each and checks the
//                                       device mode handed back.
//   ktr_wine_host installer MEDIA       installs with MEDIA\installer.exe, answering its
//                                       message boxes, checks the shell links, and
//                                       uninstalls through the temporary copy.
//   ktr_wine_host monitor FOLDER PRINTER PORT SHOTS FAULT_STATE
//                                       starts the status monitor of FOLDER for PRINTER
//                                       on the socket PORT, reads and pictures its window
//                                       (and FAULT_STATE once SHOTS\fault-sent appears),
//                                       its about box, and its auto-start link.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cc/mcc4.h"
#include "outside/render/print_request.h"
#include "outside/render/render.h"
#include "platform/library.h"
#include "platform/pnm.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "ui/zrt45ui.h"

namespace {

using namespace ktr;

int Usage() {
    std::fprintf(stderr, "usage: ktr_wine_host mcc4|caps|print|setup|install|sheet ...\n");
    return 2;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

template <typename T>
void Append(std::vector<std::uint8_t>& out, const T& value) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), b, b + sizeof value);
}

port::LibraryHandle Load(const std::string& folder, const char16_t* name) {
    port::LibraryHandle library = port::LoadLibraryFrom(FromUtf8(folder), name);
    if (!library) std::fprintf(stderr, "ktr_wine_host: %s\n", port::LastError().c_str());
    return library;
}

// Sixteen lines of a colour sweep through two halftoning methods.
int RunMcc4(const std::string& folder, const std::string& out) {
    port::LibraryHandle cc = Load(folder, kMcc4LibraryName);
    if (!cc) return 1;
    auto init = reinterpret_cast<Mcc4InitFn>(port::FindEntryPoint(cc, kMcc4InitName));
    auto execute = reinterpret_cast<Mcc4ExecutionFn>(port::FindEntryPoint(cc, kMcc4ExecutionName));
    auto close = reinterpret_cast<Mcc4CloseFn>(port::FindEntryPoint(cc, kMcc4CloseName));
    if (!init || !execute || !close) return 1;
    constexpr std::uint32_t kWidth = 300;
    constexpr std::uint32_t kLines = 16;
    std::vector<std::uint8_t> planes;
    for (std::int32_t method : {kMcc4HalftoneFineErrorDiffusion, 1}) {
        Mcc4Params p;
        std::memset(&p, 0, sizeof p);
        p.colour.planeCount = kMcc4PlanesColour;
        p.colour.matchingMode = kMcc4MatchingNone;
        p.colour.gammaSelect = 2;
        p.colour.halftoneMethod = method;
        p.colour.mediaCode = 1;
        p.colour.toneSelect = 255;
        p.lineWidth = kWidth;
        p.inputFormat = kMcc4InputRgb;
        Mcc4Context* context = init(&p);
        if (!context) {
            std::fprintf(stderr, "ktr_wine_host: MCC4Init failed\n");
            return 1;
        }
        for (std::uint32_t y = 0; y < kLines; ++y) {
            std::vector<std::uint8_t> line;
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                line.insert(line.end(), {static_cast<std::uint8_t>(x * 255 / kWidth), static_cast<std::uint8_t>(y * 16),
                                         static_cast<std::uint8_t>(255 - x % 256), 0});
            }
            std::vector<std::uint8_t> outLine(4 * ((kWidth + 7) / 8), 0);
            if (!execute(context, line.data(), outLine.data())) return 1;
            planes.insert(planes.end(), outLine.begin(), outLine.end());
        }
        close(context);
    }
    port::FreeLibrary(cc);
    return WriteFile(out, planes) ? 0 : 1;
}

using CapsFn = std::uint32_t (*)(port::PrinterHandle, const char16_t*, std::uint16_t, void*, const DevMode*);
using ConvertFn = BOOL (*)(const char16_t*, const DevMode*, DevMode*, std::int32_t*, std::uint32_t);

// The answers of a few capability queries and the default device mode,
// asked with a handle of the printer as the spooler gives it.
int RunCaps(const std::string& folder, const std::string& printer, const std::string& out) {
    port::LibraryHandle ui = Load(folder, u"ZRT45UI");
    if (!ui) return 1;
    auto caps = reinterpret_cast<CapsFn>(port::FindEntryPoint(ui, "DrvDeviceCapabilities"));
    auto convert = reinterpret_cast<ConvertFn>(port::FindEntryPoint(ui, "DrvConvertDevMode"));
    if (!caps || !convert) return 1;
    const std::u16string name = FromUtf8(printer);
    port::PrinterHandle handle = port::OpenPrinter(name, port::PrinterAccess::Use);
    if (!handle) {
        std::fprintf(stderr, "ktr_wine_host: %s\n", port::LastError().c_str());
        return 1;
    }
    std::vector<std::uint8_t> answers;
    for (std::uint16_t index :
         {DC_FIELDS, DC_PAPERS, DC_PAPERSIZE, DC_MINEXTENT, DC_MAXEXTENT, DC_SIZE, DC_EXTRA, DC_VERSION, DC_DRIVER,
          DC_ENUMRESOLUTIONS, DC_PAPERNAMES, DC_ORIENTATION, DC_COPIES, DC_COLORDEVICE, DC_NUP}) {
        const std::uint32_t count = caps(handle, name.c_str(), index, nullptr, nullptr);
        Append(answers, index);
        Append(answers, count);
        if (count == kCapabilityFailed || count > 4096) continue;
        std::vector<std::uint8_t> list(static_cast<std::size_t>(count) * 128 + 64, 0);
        const std::uint32_t again = caps(handle, name.c_str(), index, list.data(), nullptr);
        Append(answers, again);
        answers.insert(answers.end(), list.begin(), list.end());
    }
    DevMode dm{};
    std::int32_t size = sizeof dm;
    if (!convert(name.c_str(), nullptr, &dm, &size, CDM_DRIVER_DEFAULT)) {
        std::fprintf(stderr, "ktr_wine_host: DrvConvertDevMode failed\n");
        return 1;
    }
    // The device name is the printer's, which differs between the hosts.
    std::memset(dm.dmDeviceName, 0, sizeof dm.dmDeviceName);
    Append(answers, dm);
    port::ClosePrinter(handle);
    port::FreeLibrary(ui);
    return WriteFile(out, answers) ? 0 : 1;
}

// One label from a PPM file, printed with the printer's own job settings:
// the command stream goes wherever the printer's port sends it.
int RunPrint(const std::string& printer, const std::string& imagePath) {
    std::ifstream in(imagePath, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    port::Image image;
    std::string error;
    if (!DecodePnm(bytes, image, error)) {
        std::fprintf(stderr, "ktr_wine_host: %s: %s\n", imagePath.c_str(), error.c_str());
        return 1;
    }
    port::PrinterHandle handle = port::OpenPrinter(FromUtf8(printer), port::PrinterAccess::Use);
    if (!handle) {
        std::fprintf(stderr, "ktr_wine_host: %s\n", port::LastError().c_str());
        return 1;
    }
    DevMode dm{};
    render::JobResult result;
    const bool printed = render::BuildJobDevMode(handle, render::PrintRequest{}, dm, error) &&
                         render::PrintImages(
                             handle, dm, render::JobOptions{}, 1,
                             [&](std::size_t, port::Image& page, std::string&) {
                                 page = image;
                                 return true;
                             },
                             nullptr, result, error);
    port::ClosePrinter(handle);
    if (!printed) {
        std::fprintf(stderr, "ktr_wine_host: %s\n", error.c_str());
        return 1;
    }
    std::printf("print: job %u, %u x %u dots\n", static_cast<unsigned>(result.jobId),
                static_cast<unsigned>(result.page.width), static_cast<unsigned>(result.page.lines));
    return 0;
}

} // namespace

#if defined(_WIN32)
int RunSheet(const std::string& folder, const std::string& printer, const std::string& shots);
int RunSetup(const std::string& folder, const std::string& printer, const std::string& port);
int RunInstall(const std::string& printer);
int RunPorts();
int RunMonitorScenario(const std::string& folder, const std::string& printer, const std::string& port,
                       const std::string& shots, const std::string& faultState);
int RunInstallerScenario(const std::string& mediaFolder);
int RunPaperDialogs(const std::string& folder, const std::string& printer, const std::string& shots,
                    const std::string& form);
int RunPrinterSheet(const std::string& folder, const std::string& printer, const std::string& shots,
                    const std::string& tag);
int RunVersions(const std::string& folder, const std::string& version);
#endif

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "mcc4" && argc == 4) return RunMcc4(argv[2], argv[3]);
    if (command == "caps" && argc == 5) return RunCaps(argv[2], argv[3], argv[4]);
    if (command == "print" && argc == 4) return RunPrint(argv[2], argv[3]);
#if defined(_WIN32)
    if (command == "sheet" && argc == 5) return RunSheet(argv[2], argv[3], argv[4]);
    if (command == "setup" && argc == 5) return RunSetup(argv[2], argv[3], argv[4]);
    if (command == "install" && argc == 3) return RunInstall(argv[2]);
    if (command == "ports") return RunPorts();
    if (command == "monitor" && argc == 7) return RunMonitorScenario(argv[2], argv[3], argv[4], argv[5], argv[6]);
    if (command == "installer" && argc == 3) return RunInstallerScenario(argv[2]);
    if (command == "paper-dialogs" && argc == 6) return RunPaperDialogs(argv[2], argv[3], argv[4], argv[5]);
    if (command == "printer-sheet" && argc == 6) return RunPrinterSheet(argv[2], argv[3], argv[4], argv[5]);
    if (command == "versions" && argc == 4) return RunVersions(argv[2], argv[3]);
#endif
    return Usage();
}
