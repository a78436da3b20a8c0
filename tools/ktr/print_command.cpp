// ktr print: prints label images, one page each, as one job through the
// rendering driver stand-in and the command library.
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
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
#include "tools/ktr/chosen_printer.h"
#include "tools/ktr/command.h"
#include "tools/ktr/install_event.h"
#include "tools/ktr/paper_media.h"
#include "tools/ktr/print_job.h"
#include "tools/ktr/print_sources.h"
#include "tools/ktr/print_wait.h"
#include "tools/ktr/private_folder.h"
#include "tools/ktr/stored_value.h"
#include "ui/core/model_handle.h"
#include "ui/zrt45ui.h"

namespace ktr::tool {

// 'ktr preview' draws the pages of a previewed job.
extern const Command kPreviewCommand;

namespace {

// The limits and defaults quoted here are typed by hand. 600 and 1200 repeat the check in
// ReadChoices, and the 30 seconds repeat kDefaultPatienceSeconds, so a change to one needs a
// change to the other.
constexpr std::string_view kPrintHelp =
    "usage: ktr print FILE... [--printer NAME | -o FILE] [OPTIONS]\n"
    "\n"
    "Prints PNG, JPEG or PNM images, one page each, and PDF files, one page per\n"
    "PDF page drawn at the printer's resolution, as one job; '-' reads an image\n"
    "or a PDF from standard input. Pages are scaled to fit the printable area\n"
    "of the paper (aspect ratio kept, centred), or placed at one pixel per dot\n"
    "(a PDF at its own size) with --actual-size.\n"
    "\n"
    "  -d, --printer NAME    print on this printer of the store: its port, its\n"
    "                        device mode (or the model's defaults) and its settings;\n"
    "                        without it (and without -o): KTR_PRINTER, else the\n"
    "                        default printer ('ktr printer default NAME')\n"
    "  -o, --output FILE     write the command stream to FILE instead, through a\n"
    "                        temporary printer with the model's factory settings in a\n"
    "                        temporary store (the store is not touched)\n"
    "  --paper PAPER         a paper of the printer, by number or name ('ktr paper\n"
    "                        list PRINTER' shows them)\n"
    "  --media MEDIA         a media type of the printer, by number or name ('ktr\n"
    "                        media list PRINTER')\n"
    "  --resolution DPI      600 or 1200\n"
    "  -n, --copies N        copies of each page, made by the printer (1 to the\n"
    "                        model's maximum)\n"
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
    "  --pages LIST          the pages of each PDF to print: 1,3-5 (default all)\n"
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
    "  --wait SECONDS        how long to try a printer that does not answer\n"
    "                        (default 30; 0 tries once)\n"
    "  --favourite NAME      start from a favourite of the printer (by name or\n"
    "                        position, see 'ktr favourites list') for this job\n"
    "                        only; the printer's settings are left as they are\n"
    "  --preview PAGE.png    print nothing: draw what the printer's settings (and\n"
    "                        the options given) would print, as 'ktr preview'\n"
    "                        draws a stream; further pages go to PAGE-2.png...\n"
    "\n"
    "  -q, --quiet           say nothing on success\n"
    "\n"
    "Reports each page as it is done and a summary: pages, the job, the port\n"
    "and the file the job was written to, bytes and time. While the printer\n"
    "takes no data (out of paper, cover open, an empty ink tank) the job waits\n"
    "and says why on a line of its own: 'waiting: the printer is stopped:\n"
    "paper out (load paper; Ctrl+C cancels)'; it goes on when the fault is\n"
    "cleared. Ctrl+C, or 'ktr cancel JOB', ends the job as cancelled. A job is\n"
    "reported printed only once the printer has taken all of it.\n";

// Used both for the printer behind -o or a registration and for the copy a preview prints on. The
// two cannot collide: RunPrintJob refuses --preview together with -o, and either way the printer
// is added to a freshly made store.
constexpr std::u16string_view kTemporaryPrinter = u"KTR-9100E (ktr print)";

// A store of its own for one -o job, removed afterwards: a private folder
// ktr-print-PID-N in the temporary folder. Folders that killed runs left
// behind (their process is gone) are removed first.
class TemporaryStore {
public:
    // Shared by Create, which builds folder names from it, and RemoveLeftovers, which recognises
    // them by it. Folders made under another prefix would not be found again.
    static constexpr std::string_view kPrefix = "ktr-print-";

    // Makes the folder first and then selects a store file inside it. From then on the port calls
    // work on the new store, so whatever is needed from the user's store has to be read before
    // this call.
    bool Create(std::string& error) {
        std::error_code ec;
        const auto base = std::filesystem::temp_directory_path(ec);
        if (ec) {
            error = "no folder for temporary files: " + ec.message();
            return false;
        }
        RemoveLeftovers(base);
        std::random_device random;
        std::string why = "no free name";
        // Another random number is tried only when the name was already taken. A different
        // failure, such as a folder that cannot be written to, would repeat with every name, so it
        // ends the loop at once with its reason left in `why`.
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto candidate =
                base / (std::string(kPrefix) + std::to_string(ThisProcessId()) + "-" + std::to_string(random()));
            bool exists = false;
            if (MakePrivateFolder(candidate, exists, why)) {
                // Set only after the folder was really made by this object, because the destructor
                // deletes whatever folder_ names.
                folder_ = candidate;
                break;
            }
            if (!exists) break;
        }
        // An empty folder_ covers both ways out of the loop without success: a hard failure, or a
        // hundred names that were all taken.
        if (folder_.empty()) {
            error = "cannot create a temporary folder in " + base.string() + ": " + why;
            return false;
        }
        // If the store cannot be selected, folder_ is already set, so the destructor still removes
        // the folder.
        if (!port::SelectStore((folder_ / "store.db").string())) {
            error = port::LastError();
            return false;
        }
        return true;
    }
    const std::filesystem::path& folder() const { return folder_; }
    // The error_code overload keeps a failed removal from throwing out of the destructor. An
    // object whose Create was not called, or failed to make a folder, has an empty folder_ and
    // removes nothing.
    ~TemporaryStore() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

private:
    // Only this user's folders, and only those whose process has ended.
    static void RemoveLeftovers(const std::filesystem::path& base) {
        std::error_code ec;
        // When the base folder cannot be read, the iterator starts at its end and nothing is
        // cleaned up; Create goes on regardless.
        for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
            const auto name = entry.path().filename().string();
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for the prefix.
            if (name.rfind(kPrefix, 0) != 0) continue;
            std::uint64_t pid = 0;
            const char* digits = name.c_str() + kPrefix.size();
            const auto [end, bad] = std::from_chars(digits, name.c_str() + name.size(), pid);
            // The number must be followed by the dash Create puts there. "ktr-print-4711-99" gives
            // 4711 with `end` on the dash. "ktr-print-4711" stops at the string's closing null,
            // which c_str() makes readable, and is skipped, as is a number too large for 64 bits.
            if (bad != std::errc() || *end != '-') continue;
            if (IsLeftoverOfEndedProcess(entry.path(), pid)) {
                // A leftover that cannot be removed is passed over, and the loop goes on with the
                // next entry.
                std::error_code ignored;
                std::filesystem::remove_all(entry.path(), ignored);
            }
        }
    }

    // Empty until Create has made the folder; the destructor relies on that.
    std::filesystem::path folder_;
};

// The most copies the model makes of a page.
std::int64_t MaxCopies() {
    // Serves as the fallback when the model cannot be asked and as the upper limit on its answer.
    // A model reporting 999 gives 999; one reporting 0 or 40000 gives 32767.
    constexpr std::int64_t kLargest = 32767;
    const ModelHandle model;
    const std::int64_t maximum = model.ok() ? DifmGetCopiesInf(model.get()) : kLargest;
    return maximum <= 0 || maximum > kLargest ? kLargest : maximum;
}

// The two halves of a job's settings. `request` goes to BuildJobDevMode, which turns it into a
// device mode, while `options` goes straight to PrintImageRows. RunPrintJob adds the parts that do
// not come from plain options, such as the paper, the media and the document name.
struct Choices {
    render::PrintRequest request;
    render::JobOptions options;
};

// Reads the options into the request; a usage error's text on failure.
bool ReadChoices(const ParsedArguments& parsed, Choices& out, std::string& error) {
    // Returns true and leaves the target alone when the option was not given, so an unset optional
    // still means "not asked for" to later code. It returns false only for a bad value, with
    // `error` filled in.
    auto number = [&](const char* name, std::int64_t low, std::int64_t high, auto& target) {
        const auto text = parsed.Value(name);
        if (!text) return true;
        std::int64_t value = 0;
        if (!ParseInteger(*text, low, high, value)) {
            error = std::string("option --") + name +
                    (high == INT32_MAX ? " needs a whole number from " + std::to_string(low)
                                       : " needs a number from " + std::to_string(low) + " to " + std::to_string(high));
            return false;
        }
        // The value type is taken from the optional being filled. The cast does not check anything
        // itself, so the limits passed by the caller have to fit that type.
        target = static_cast<std::remove_reference_t<decltype(*target)>>(value);
        return true;
    };
    render::PrintRequest& r = out.request;
    // Papers and media are looked up with the printer; the range of copies
    // is the model's.
    if (!number("resolution", 1, 0x7FFF, r.resolution) || !number("copies", 1, MaxCopies(), r.copies) ||
        !number("cut-control", 0, 0xFFFFFFFF, r.cutControl) || !number("cut-value", 0, 0xFFFFFFFF, r.cutValue) ||
        !number("cut-interval", 0, 0xFFFFFFFF, r.cutInterval) || !number("cut-flags", 0, 0xFFFFFFFF, r.cutFlags)) {
        return false;
    }
    // The range check above accepts any positive 15-bit number, so 300 gets this far and is turned
    // down here. An absent option skips the test.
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
    // With neither option the field keeps the state PrintRequest gave it, so that "not chosen"
    // stays distinct from an explicit --colour.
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
    // `number` writes through an optional, so the value is read into one first. Without the option
    // the band height becomes 0, which stands for the printer's own band height.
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

// The flag after the name says whether the option takes a value, and the letter is its short form.
// The names must match the strings given to Value and Has in this file, since those are looked up
// by text.
constexpr OptionSpec kPrintOptions[] = {
    {"printer", true, 'd'}, {"output", true},       {"paper", true},        {"media", true},       {"resolution", true},
    {"copies", true, 'n'},  {"orientation", true},  {"black", false},       {"bits", false},       {"colour", false},
    {"layout", true},       {"actual-size", false}, {"band-lines", true},   {"cut-control", true}, {"cut-value", true},
    {"cut-interval", true}, {"cut-flags", true},    {"pages", true},        {"form", true},        {"knock-out", false},
    {"mask", false},        {"form-page", true},    {"delete-form", false}, {"favourite", true},   {"preview", true},
    {"wait", true},
};

// The stored-form options of ktr print.
bool ReadFormChoice(const ParsedArguments& parsed, FormChoice& form, std::string& error) {
    // Without --form the choice is left as it came in, which for ktr print means no form at all.
    // Options that make sense only with a form are refused then, so that they are not silently
    // ignored.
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
    // --mask includes knock-out, so it sets both flags. ApplyFormChoice depends on this: it takes
    // the form mode from `mask` and the form option from `knockOut`.
    form.knockOut = parsed.Has("knock-out") || parsed.Has("mask");
    form.mask = parsed.Has("mask");
    form.deleteAfter = parsed.Has("delete-form");
    // Negative numbers are let through on purpose, as they bind every page to one stored page.
    // Without the option the page keeps FormChoice's initial value.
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

// Adds the temporary printer, writing its jobs to `stream`, to a new
// temporary store, with the device mode and every value of `source`'s
// printer data (papers, media, colour settings...).
bool CopyToTemporaryPrinter(port::PrinterHandle source, TemporaryStore& temporary, std::filesystem::path& stream,
                            std::string& error) {
    port::PrinterInfo2 info;
    // Everything is read from the source printer before the temporary store is created, because
    // Create switches to the other store.
    const auto names = port::ListPrinterData(source);
    if (!port::GetPrinterInfo(source, info) || !names) {
        error = port::LastError();
        return false;
    }
    // Holds one printer data value in memory between reading it from one store and writing it to
    // the other.
    struct Value {
        std::u16string name;
        port::DataType type{};
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Value> values;
    for (const auto& name : *names) {
        Value v{name, {}, {}};
        std::uint32_t needed = 0;
        // Asks for the size with no buffer, then reads into a buffer of that size. The first
        // result is not looked at, since a value that cannot be read, or that has grown in
        // between, makes the second call fail and is reported there.
        port::GetPrinterData(source, name, &v.type, nullptr, 0, &needed);
        v.bytes.resize(needed);
        if (port::GetPrinterData(source, name, &v.type, v.bytes.data(), needed, &needed) != port::kOk) {
            error = "cannot read " + ToUtf8(name) + " of the printer: " + port::LastError();
            return false;
        }
        values.push_back(std::move(v));
    }
    if (!temporary.Create(error)) return false;
    // The stream lies inside the temporary folder and disappears with it, so its pages have to be
    // drawn while `temporary` still exists.
    stream = temporary.folder() / "preview.prn";
    port::NewPrinter printer;
    printer.name = kTemporaryPrinter;
    printer.portName = FromUtf8("FILE:" + stream.string());
    if (!port::AddPrinter(printer)) {
        error = port::LastError();
        return false;
    }
    // Writing the device mode and printer data is done with administer access. This handle closes
    // when the function returns, and RunPrintJob opens the copy again for plain use.
    OpenedPrinter copy(printer.name, port::PrinterAccess::Administer);
    // A source without a device mode of its own is copied without one, which does not count as a
    // failure.
    bool ok = copy && (info.devMode.empty() || port::SetPrinterDevMode(copy.get(), info.devMode));
    // The loop stops at the first value that cannot be written, so LastError below still speaks of
    // that value.
    for (std::size_t i = 0; ok && i < values.size(); ++i) {
        ok = port::SetPrinterData(copy.get(), values[i].name, values[i].type, values[i].bytes) == port::kOk;
    }
    if (!ok) error = "cannot set up the preview printer: " + port::LastError();
    return ok;
}

// Draws each page of the previewed job: PAGE.png, then PAGE-2.png... for
// more pages, through 'ktr preview'.
int DrawPreview(std::string_view command, const std::filesystem::path& stream, std::string_view picture,
                std::size_t pages, bool quiet) {
    const std::filesystem::path first{std::string(picture)};
    for (std::size_t page = 1; page <= pages; ++page) {
        auto path = first;
        if (page > 1) {
            // Only the file name changes and the folder stays. For label.png the second page goes
            // to label-2.png and the third to label-3.png.
            path.replace_filename(first.stem().string() + "-" + std::to_string(page) + first.extension().string());
        }
        // `words` holds views, not copies, so these strings need names that live until the command
        // has run.
        const std::string streamText = stream.string(), pathText = path.string(), pageText = std::to_string(page);
        const std::vector<std::string_view> words = {streamText, "-o", pathText, "--page", pageText};
        // Without a buffer, cout drops what the preview command writes to it, which keeps a quiet
        // run silent.
        std::streambuf* kept = quiet ? std::cout.rdbuf(nullptr) : nullptr;
        const int code = kPreviewCommand.run(words);
        // Putting the buffer back also clears the error state that cout was in without one, so
        // later output works again.
        if (quiet) std::cout.rdbuf(kept);
        // The first page that fails ends the drawing with its exit code; pictures already written
        // stay.
        if (code != kExitOk) return code;
    }
    if (!quiet) {
        std::cout << "previewed " << pages << (pages == 1 ? " page" : " pages")
                  << " with the printer's settings; nothing was printed\n";
    }
    (void)command;
    return kExitOk;
}

// Fills the whole field with nulls and then copies at most chars - 1 units, so the text is always
// terminated and nothing of an older value remains behind it. In a field of 4, "abcdef" becomes
// "abc" and a null. `chars` must be at least 1, or the subtraction wraps around.
void SetField(char16_t* field, std::size_t chars, std::u16string_view text) {
    std::fill(field, field + chars, u'\0');
    std::copy_n(text.begin(), std::min(text.size(), chars - 1), field);
}

} // namespace

// Opens the table, otherwise local to this file, to other code. The span points at static data and
// stays valid for the whole run.
std::span<const OptionSpec> PrintOptionSpecs() { return kPrintOptions; }

// Writes the form fields over a device mode that is already built, so it has to run after
// BuildJobDevMode. With no form chosen the device mode is left exactly as it is.
bool ApplyFormChoice(const FormChoice& form, DevMode& dm, std::string& error) {
    if (form.mode == FormChoice::Mode::None) return true;
    std::error_code ec;
    // Stored as an absolute path, so that its meaning does not depend on the folder the reader
    // happens to run in.
    const std::u16string path = std::filesystem::absolute(form.path, ec).u16string();
    // A path exactly as long as the field is refused too, because the closing null needs a place.
    // SetField would otherwise cut the path, and it would name a different file.
    if (ec || path.size() >= std::size(dm.formPath)) {
        error = "the form file's path cannot be used";
        return false;
    }
    SetField(dm.formPath, std::size(dm.formPath), path);
    if (form.mode == FormChoice::Mode::Register) {
        dm.formMode = kFormOn | kFormRegister;
        SetField(dm.formName, std::size(dm.formName), form.name);
    } else {
        // Exactly one of the two printing modes is set: kFormPrintOver with a mask, kFormPrint
        // without. The delete flag is added on top of either.
        dm.formMode =
            kFormOn | (form.mask ? kFormPrintOver : kFormPrint) | (form.deleteAfter ? kFormDeleteAfterRead : 0);
        dm.formOption = form.knockOut ? kFormOptionKnockOut : kFormOptionOverlay;
    }
    // The cast keeps the bits of a negative number: -1 becomes 0xFFFFFFFF, whose low 16 bits are
    // stored page 65535.
    dm.formPage = static_cast<std::uint32_t>(form.page);
    return true;
}

namespace {

constexpr std::int64_t kDefaultPatienceSeconds = 30;
// Upper limit for --wait: 86400 seconds are 24 hours.
constexpr std::int64_t kMaxPatienceSeconds = 86400;

// The plural follows the total, not the count taken: "1 of 3 pages", but "1 of 1 page".
std::string PagesOf(std::size_t taken, std::size_t pages) {
    return std::to_string(taken) + " of " + std::to_string(pages) + (pages == 1 ? " page" : " pages");
}

// A job that ended unfinished: said as it ended (cancelled or failed, and
// why), with the pages the printer had taken, which the job's record keeps.
int JobFailed(std::string_view command, port::PrinterHandle printer, const render::JobResult& result, std::size_t pages,
              PrintWait* wait, const std::string& error) {
    // Job number 0 means that no job came into being, so there is no record to read or update and
    // the plain error is all there is to say.
    if (result.jobId == 0) return Failure(command, error);
    port::JobInfo job;
    const bool known = port::GetJob(printer, result.jobId, job);
    // Either sign is enough: the port reported the cancellation, or the job's record was marked
    // cancelled, as another command may do.
    const bool cancelled =
        result.fault == port::PortFault::Cancelled || (known && job.state == port::JobState::Cancelled);
    // Two counts may exist, one from the wait and one from the record, and the larger wins. The
    // result is then capped at the pages sent: with 2 and 3 taken and 3 sent it is 3, but with 2
    // sent it is 2.
    std::uint32_t taken = wait ? wait->PagesTaken(cancelled) : 0;
    if (known) taken = std::max(taken, job.pagesTaken);
    taken = static_cast<std::uint32_t>(std::min<std::size_t>(taken, result.pagesSent));
    std::string why = error;
    // The reason in the record replaces the error text when the job was cancelled from elsewhere.
    // After an interruption of this very command, the error at hand is kept.
    if (cancelled && known && !job.reason.empty() && !(wait && wait->Interrupted())) why = ToUtf8(job.reason);
    // The printer's own count says best how far it got.
    if (result.fault == port::PortFault::ConnectionClosed && taken > 0)
        why = "the printer closed the connection after page " + std::to_string(taken) + " of " + std::to_string(pages);
    // The count and the reason are written to the job's record, so that it agrees with the message
    // printed below.
    port::SetJobProgress(printer, result.jobId, taken, FromUtf8(why));
    const std::string outcome =
        taken == 0 ? "; nothing was printed" : "; the printer had taken " + PagesOf(taken, pages);
    if (cancelled) return Failure(command, "cancelled job " + std::to_string(result.jobId) + ": " + why + outcome);
    return Failure(command, "failed: " + why + outcome);
}

} // namespace

// Runs one job for both printing and registering a form, told apart by form.mode. The job goes to
// a printer of the store, to a file through a temporary printer, or, for a preview, to a temporary
// copy of the chosen printer. All three share the same steps: open the sources, open the printer,
// build the device mode, then let PrintImageRows fetch the pages one after another.
int RunPrintJob(std::string_view command, const ParsedArguments& parsed, const FormChoice& form) {
    const bool registering = form.mode == FormChoice::Mode::Register;
    // For a registration, --printer, --preview and --favourite are not even looked at, so the
    // checks below cannot trip over them.
    const auto printerName = registering ? std::nullopt : parsed.Value("printer");
    // A registration runs on a temporary printer whose port is a file that
    // goes with the temporary store.
    const auto output = registering ? std::optional<std::string_view>("registration.prn") : parsed.Value("output");
    if (printerName && output) return UsageError(command, "give either --printer NAME or -o FILE, not both");
    if (output && output->empty()) return UsageError(command, "the output file must not be empty");
    const auto preview = registering ? std::nullopt : parsed.Value("preview");
    if (preview && output) return UsageError(command, "give either --preview PAGE.png or -o FILE, not both");
    if (preview && preview->empty()) return UsageError(command, "the preview picture's file must not be empty");
    const auto favourite = registering ? std::nullopt : parsed.Value("favourite");
    if (favourite && output) return UsageError(command, "--favourite needs a printer of the store, not -o FILE");
    Choices choices;
    std::string error;
    if (!ReadChoices(parsed, choices, error)) return UsageError(command, error);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    if (const auto pages = parsed.Value("pages")) {
        auto parsedRanges = ParsePageRanges(*pages, error);
        if (!parsedRanges) return UsageError(command, error);
        ranges = std::move(*parsedRanges);
    }
    PrintSources sources;
    // The sources are opened before a store is created or a printer chosen, so a file that cannot
    // be used ends the command without touching either.
    if (!sources.Open({parsed.positional.begin(), parsed.positional.end()}, ranges, error)) {
        return Failure(command, error);
    }
    choices.options.documentName = FromUtf8(sources.DocumentName());

    // Declared before the printer handles on purpose. Locals are destroyed in reverse order, so
    // the handles close before the folder with the store is removed. When neither -o, a
    // registration nor a preview needs it, Create is not called and it does nothing.
    TemporaryStore temporary;
    std::u16string name;
    std::filesystem::path target;
    if (output) {
        std::error_code ec;
        if (!registering) target = std::filesystem::absolute(std::filesystem::path(*output), ec);
        if (ec) return Failure(command, "cannot use " + std::string(*output) + ": " + ec.message());
        if (!temporary.Create(error)) return Failure(command, error);
        // The stream of a registration is a by-product, so it is placed in the temporary folder
        // and goes away with it. A file given with -o was made absolute above and remains.
        if (registering) target = temporary.folder() / *output;
        port::NewPrinter printer;
        printer.name = kTemporaryPrinter;
        printer.portName = FromUtf8("FILE:" + target.string());
        if (!port::AddPrinter(printer)) return Failure(command, port::LastError());
        name = printer.name;
    } else if (const int chosen = ChoosePrinter(printerName, name, error); chosen != kExitOk) {
        return chosen == kExitUsage ? UsageError(command, error) : Failure(command, error);
    }
    OpenedPrinter printer(name, output ? port::PrinterAccess::Administer : port::PrinterAccess::Use);
    if (!printer) return Failure(command, port::LastError());
    // A printer added a moment ago still has to be set up, and this must happen before its papers,
    // media and settings are read below. Printers of the user's store skip it.
    if (output && !RunInstallEvent(name, error))
        return Failure(command, "cannot set up the temporary printer: " + error);

    if (const auto paper = parsed.Value("paper")) {
        const auto papers = PrinterPapers(printer.get(), error);
        // One null check covers two failures, a paper list that cannot be read and a paper that is
        // not in it; `error` holds the text of whichever happened.
        const PaperRecord* found = papers ? FindPaper(*papers, *paper, error) : nullptr;
        if (!found) return Failure(command, error);
        choices.request.paper = found->paperNumber;
    }
    if (const auto wanted = parsed.Value("media")) {
        const auto media = PrinterMedia(printer.get(), error);
        const Media* found = media ? FindMedia(*media, *wanted, error) : nullptr;
        if (!found) return Failure(command, error);
        // A media type is passed on as number and kind together, both taken from the printer's own
        // record.
        choices.request.media = render::PrintRequest::MediaChoice{found->number, found->kind};
    }

    if (favourite) {
        // The favourite for this job only: the printer's settings stay.
        DevMode base{};
        if (!FavouriteSettings(printer.get(), *favourite, base, error)) return Failure(command, error);
        choices.request.base = base;
    }
    DevMode dm{};
    if (!render::BuildJobDevMode(printer.get(), choices.request, dm, error)) return Failure(command, error);
    if (!ApplyFormChoice(form, dm, error)) return Failure(command, error);

    // A preview prints on a copy of the printer in a temporary store, to a
    // file whose pages are then drawn: the same settings, nothing printed.
    std::filesystem::path previewStream;
    std::optional<OpenedPrinter> copy;
    if (preview) {
        // The device mode above was built from the original printer, options and favourite
        // included. The copy supplies the printer data that goes with it.
        if (!CopyToTemporaryPrinter(printer.get(), temporary, previewStream, error)) return Failure(command, error);
        copy.emplace(kTemporaryPrinter, port::PrinterAccess::Use);
        if (!*copy) return Failure(command, port::LastError());
    }
    // The printer the job really runs on. Calls about this job, such as the ones in JobFailed,
    // have to use this handle, because in a preview `printer` is the original and does not have
    // the job.
    const port::PrinterHandle jobPrinter = copy ? copy->get() : printer.get();
    // In the foreground: a printer that takes no data is waited for, and
    // the wait is told.
    std::unique_ptr<PrintWait> wait;
    // Jobs that end in a file have no printer to wait for, so `wait` stays null for them and the
    // code below tests it before use.
    if (!output && !preview) {
        std::int64_t patience = kDefaultPatienceSeconds;
        // An absent --wait leaves the default in `patience`; text that is not a number, or is out
        // of range, is a usage error.
        if (const auto text = parsed.Value("wait"); text && !ParseInteger(*text, 0, kMaxPatienceSeconds, patience)) {
            return UsageError(
                command, "option --wait needs a number of seconds from 0 to " + std::to_string(kMaxPatienceSeconds));
        }
        port::PrinterInfo2 info;
        if (port::GetPrinterInfo(printer.get(), info)) {
            // A port name may list several ports separated by commas. The first is taken and its
            // spaces trimmed: "USB001 , LPT1:" gives "USB001". Without a comma the whole name is
            // used.
            std::string port = ToUtf8(info.portName.substr(0, info.portName.find(u',')));
            while (!port.empty() && port.front() == ' ') port.erase(port.begin());
            while (!port.empty() && port.back() == ' ') port.pop_back();
            wait = MakePrintWait(ToUtf8(name), port, std::chrono::seconds(patience));
        }
        if (wait) port::SetPortWaitHandler(printer.get(), wait->Handler());
    }

    // The driver's document event once the job has started: on a shared
    // printer of a print server it starts the status monitor.
    choices.options.documentStarted = [jobPrinter](std::uint32_t jobId) {
        // The job number is the event's input and no output is expected. Any answer other than
        // DOCUMENTEVENT_FAILURE counts as success, including one saying that the event is not
        // supported.
        return DrvDocumentEvent(jobPrinter, nullptr, DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId, 0, nullptr) !=
               DOCUMENTEVENT_FAILURE;
    };
    // The clock starts after all the preparation, so the times shown cover the job itself.
    const auto started = std::chrono::steady_clock::now();
    render::JobResult result;
    // Control passes to PrintImageRows, which calls back for the rows of a page and again when a
    // page is done. Pages are loaded on demand with the final device mode, so `dm` must not change
    // from here on.
    const bool ok = render::PrintImageRows(
        jobPrinter, dm, choices.options, sources.Pages(),
        [&](std::size_t i, std::unique_ptr<port::ImageRows>& rows, std::string& why) {
            return sources.LoadRows(i, dm, choices.options, rows, why);
        },
        [&](const render::PageDone& done) {
            // Comes before the test for quiet, so that the wait is told about the finished page in
            // a quiet run too.
            if (wait) wait->EndLine();
            if (parsed.quiet) return;
            // Time since the start of the job, not the time this page took.
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            // Pages are numbered from 1 here and sources from 0, hence the subtraction. std::endl
            // flushes, so progress shows at once even when the output is piped.
            std::cout << "page " << done.page << "/" << done.pages << ": " << sources.Label(done.page - 1) << ", "
                      << done.size.width << " x " << done.size.lines << " dots, " << done.bands << " bands, "
                      << Seconds(s) << std::endl;
        },
        result, error);
    if (wait) wait->EndLine();
    if (!ok) return JobFailed(command, jobPrinter, result, sources.Pages(), wait.get(), error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Must happen before returning, while the temporary folder with the stream still exists.
    if (preview) return DrawPreview(command, previewStream, *preview, result.pages, parsed.quiet);
    if (parsed.quiet) return kExitOk;
    if (registering) {
        std::error_code ec;
        // The size is extra information: if it cannot be read, the registration still counts as
        // done and the size is left out.
        const auto bytes = std::filesystem::file_size(form.path, ec);
        std::cout << "registered " << result.pages << (result.pages == 1 ? " page" : " pages") << " as form \""
                  << ToUtf8(form.name) << "\" in " << form.path.string();
        if (!ec) std::cout << " (" << bytes << " bytes)";
        std::cout << " in " << Seconds(seconds) << "\n";
        return kExitOk;
    }

    port::JobInfo job;
    // Bytes and destination come from the job's record. If that cannot be read, the summary is
    // printed without them and the exit code is still success.
    const bool haveJob = port::GetJob(printer.get(), result.jobId, job);
    port::PrinterInfo2 info;
    const bool haveInfo = port::GetPrinterInfo(printer.get(), info);
    std::cout << "printed " << result.pages << (result.pages == 1 ? " page" : " pages") << " as job " << result.jobId;
    if (!output) std::cout << " on '" << ToUtf8(name) << "'";
    // These values are read from the device mode that was used, so they show what took effect even
    // where no option was given.
    std::cout << " (" << dm.dmYResolution << " dpi, " << (dm.colourBlock.planeCount == 1 ? "black" : "colour") << ", "
              << (dm.monoBands == 1 ? "1-bit bands" : "32-bit bands") << ", "
              << (choices.options.layout == render::BandLayout::Lines ? "lines" : "columns") << " layout, "
              << result.bandLines << " lines per band)";
    if (haveJob) {
        // The file, and the port when the file is not simply its name.
        std::string port = haveInfo ? ToUtf8(info.portName.substr(0, info.portName.find(u','))) : std::string();
        while (!port.empty() && port.front() == ' ') port.erase(port.begin());
        while (!port.empty() && port.back() == ' ') port.pop_back();
        const std::string file = ToUtf8(job.output);
        // With no file in the record, the port is named as the destination.
        std::cout << ", " << job.bytes << " bytes to " << (file.empty() ? "port " + port : file);
        // The port is added when it tells something new. For file /tmp/a.prn the port
        // "FILE:/tmp/a.prn" is not repeated, while port USB001 with a file of another name gives
        // "(port USB001)".
        if (!output && !file.empty() && port != file && port != "FILE:" + file) std::cout << " (port " << port << ")";
    }
    std::cout << " in " << Seconds(seconds) << "\n";
    return kExitOk;
}

namespace {

int Print(Arguments args) {
    int code = 0;
    // At least one file is required and there is no upper limit. When parsing yields nothing to
    // run, `code` already holds the exit code to return.
    const auto parsed = ParseCommandLine("print", kPrintHelp, args, kPrintOptions, 1, SIZE_MAX, code);
    if (!parsed) return code;
    FormChoice form;
    std::string error;
    if (!ReadFormChoice(*parsed, form, error)) return UsageError("print", error);
    return RunPrintJob("print", *parsed, form);
}

} // namespace

// A const object at namespace scope is visible only in its own file by default. Declaring it
// extern first gives the definition below external linkage, so other files can refer to the
// command.
extern const Command kPrintCommand;
const Command kPrintCommand = {"print", "print label images and PDF files as one job", kPrintHelp, Print};

} // namespace ktr::tool
