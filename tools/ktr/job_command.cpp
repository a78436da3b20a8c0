// ktr job: runs one setting or utility job of the command library on a
// printer's device mode and settings, as the utility pages do; --list names
// every job channel.
#include <iomanip>
#include <iostream>
#include <string>

#include "gd/job_channels.h"
#include "gd/job_parameter.h"
#include "gd/zrt45gd.h"
#include "outside/render/print_request.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/stored_value.h"

namespace ktr::tool {

namespace {

constexpr std::string_view kJobHelp =
    "usage: ktr job PRINTER CHANNEL [--param BYTE]\n"
    "       ktr job --list\n"
    "\n"
    "Runs the setting or utility job of CHANNEL (10 to 60) on the printer's\n"
    "device mode and printer data. The job is a spooler document of its own\n"
    "and goes to the printer's port. --param sets the job parameter byte\n"
    "(0 to 255) that channel 20 carries. --list shows every channel, its job\n"
    "shape and what it sends. A channel without a job, or a job the spooler\n"
    "refuses, exits 1 (channel 42 reports success whatever happens).\n";

const OptionSpec kJobOptions[] = {{"param", true}, {"list", false}};

// The widths 9 and 15 match the header text, where "shape" begins at column 9 and "sends" at
// column 24. setw holds for one field only, so it is given for both padded columns.
int List() {
    std::cout << "channel  shape          sends\n";
    for (const gd::JobChannel& job : gd::kJobChannels) {
        std::cout << std::left << std::setw(9) << job.channel << std::setw(15) << gd::ShapeName(job.shape) << job.sends
                  << "\n";
    }
    return kExitOk;
}

// Settles the command line and the channel before opening the printer, so a usage error or an
// unknown channel never reaches the command library.
int Job(Arguments args) {
    int code = 0;
    const auto parsed = ParseCommandLine("job", kJobHelp, args, kJobOptions, 0, 2, code);
    if (!parsed) return code;
    if (parsed->Has("list")) {
        if (!parsed->positional.empty()) return UsageError("job", "--list takes no other arguments");
        return List();
    }
    // The parser lets 0 to 2 words through so that --list can stand alone; the job form needs
    // exactly two.
    if (parsed->positional.size() != 2) return UsageError("job", "expected PRINTER and CHANNEL");
    std::int64_t channel = 0;
    // The upper bound keeps the later cast to 32 bits lossless. A number in this range that has no
    // job passes here and ends as a failure below, not as a usage error.
    if (!ParseInteger(parsed->positional[1], 0, 0xFFFFFFFF, channel)) {
        return UsageError("job", "CHANNEL must be a number");
    }
    std::int64_t parameter = 0;
    // Without --param the byte stays 0. The range check makes the cast to uint8_t below lossless.
    if (const auto text = parsed->Value("param"); text && !ParseInteger(*text, 0, 255, parameter)) {
        return UsageError("job", "--param must be a number from 0 to 255");
    }
    const auto job = gd::FindJobChannel(static_cast<std::uint32_t>(channel));
    if (!job) return Failure("job", "channel " + std::to_string(channel) + " has no job (see 'ktr job --list')");

    OpenedPrinter printer(FromUtf8(parsed->positional[0]), port::PrinterAccess::Use);
    if (!printer) return Failure("job", port::LastError());
    DevMode dm{};
    std::string error;
    if (!render::BuildJobDevMode(printer.get(), {}, dm, error)) return Failure("job", error);
    void* context = OpenCommandTransform(&dm, printer.get());
    if (context == nullptr) return Failure("job", "the command library cannot open on the printer's device mode");
    // The parameter is set on the open context, so this has to come after the open and before the
    // job runs.
    gd::SetJobParameter(context, static_cast<std::uint8_t>(parameter));
    const std::int32_t result = ExecCommandTransform(context, job->channel, 0, 0);
    // Closed before the result is examined, so a failed job does not leave the context open.
    const std::int32_t closed = CloseCommandTransform(context);
    if (result != 1) {
        const std::string why = port::LastError();
        return Failure("job", "channel " + std::to_string(channel) + " failed" + (why.empty() ? "" : ": " + why));
    }
    // Reached only when the job itself returned 1, so this failure does not mean that the job did
    // not run.
    if (closed != 1) return Failure("job", "the command library could not be closed");
    std::cout << "channel " << job->channel << " (" << gd::ShapeName(job->shape) << "): " << job->sends << "\n";
    return kExitOk;
}

} // namespace

// A const at namespace scope is local to its file by default; declaring it extern first gives it
// external linkage, so other files can refer to it.
extern const Command kJobCommand;
const Command kJobCommand{"job", "run a setting or utility job of the command library", kJobHelp, Job};

} // namespace ktr::tool
