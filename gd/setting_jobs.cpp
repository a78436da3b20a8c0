/*
 * Runs the small jobs that a channel number stands for, each as a spooler document of its own.
 * RunJobChannel looks the channel up and RunJob picks one of three shapes: a single code, a
 * 128-byte-style setting block, or a utility print with its own page setup. A setting block is
 * filled in two passes, before and after the document opens, so that a missing required value
 * stops the job before the spooler sees it. JobDocument holds the document open and ends it on
 * every path.
 */
#include "gd/setting_jobs.h"

#include <array>
#include <cstring>
#include <optional>

#include "gd/command_context.h"
#include "gd/job_channels.h"
#include "gd/spool_output.h"
#include "outside/di/zrt45di.h"
#include "ui/core/printer_settings.h"

namespace ktr::gd {

namespace {

using SettingBlock = std::array<std::uint8_t, difm::kSettingBlockBytes>;

constexpr std::uint32_t kPaperKindMarked = 9;
constexpr std::uint32_t kPaperKindPlain = 0;
constexpr std::uint32_t kPaperKindMarkedPlain = 3;
constexpr std::uint32_t kUtilityMargin = 15;       // 0.1 mm
constexpr std::uint32_t kMarkedSideMargin = 27;    // 0.1 mm
constexpr std::uint32_t kUtilityPaperNumber = 307; // channel 48 prints on it
constexpr std::size_t kRegistrationBytes = 12;

// Keeps the low byte only, so a stored value of 0x0102 goes into the block as 0x02.
void Put8(SettingBlock& b, std::size_t at, std::uint32_t v) { b[at] = static_cast<std::uint8_t>(v); }
void Put16(SettingBlock& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(SettingBlock& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

// A printer-data value of 1 to 4 bytes, little-endian; nullopt when absent
// or of another size.
std::optional<std::uint32_t> ReadValue(const PrinterSettings& settings, std::u16string_view name) {
    const auto bytes = settings.Bytes(name);
    if (!bytes || bytes->empty() || bytes->size() > 4) return std::nullopt;
    std::uint32_t value = 0;
    // Goes from the last byte to the first, so the bytes 34 12 give 0x1234.
    for (std::size_t i = bytes->size(); i-- > 0;) value = value << 8 | (*bytes)[i];
    return value;
}

// Values read before the document opens; a missing one fails the channel
// with no document.
bool FillBeforeOpen(const CommandContext& c, std::uint32_t channel, SettingBlock& b) {
    const PrinterSettings settings(c.printer);
    switch (channel) {
    case 17: {
        const auto special = ReadValue(settings, pd::APUI_SPECIALSET);
        const auto special2 = ReadValue(settings, pd::APUI_SPECIALSET_02);
        const auto special3 = ReadValue(settings, pd::APUI_SPECIALSET_03);
        if (!special || !special2 || !special3) return false;
        // The blocks start out all zero, so each case writes only the fields its channel uses; the
        // offsets are those of the block that DifmGetEsc_m takes.
        Put16(b, 0, 2);
        Put32(b, 48, 1);
        Put8(b, 52, *special);
        Put32(b, 56, 1);
        Put8(b, 121, *special2);
        Put8(b, 127, *special3);
        return true;
    }
    case 19: {
        const auto r = settings.Bytes(pd::APUI_REGPOSITION);
        const auto paperType = ReadValue(settings, pd::APUI_REGPAPERTYPE);
        if (!r || r->size() != kRegistrationBytes || !paperType) return false;
        Put16(b, 0, 2);
        Put32(b, 12, 1);
        Put8(b, 16, *paperType);
        const std::uint8_t order[4] = {3, 0, 1, 2}; // the printer takes the fourth row first
        for (std::size_t i = 0; i < 4; ++i) {
            // The 12 bytes are two groups of six, of which the first four are used. Bytes 3, 0, 1,
            // 2 go to offsets 17 to 20, and bytes 9, 6, 7, 8 to offsets 25 to 28.
            Put8(b, 17 + i, (*r)[order[i]]);
            Put8(b, 25 + i, (*r)[6 + order[i]]);
        }
        Put32(b, 56, 1);
        return true;
    }
    case 21: {
        const auto paperType = ReadValue(settings, pd::APUI_REGPAPERTYPE);
        if (!paperType) return false;
        Put16(b, 0, 1);
        Put32(b, 88, 1);
        Put16(b, 92, *paperType);
        return true;
    }
    case 24: {
        const auto stop = ReadValue(settings, pd::APUI_DWCUTSTOPPOS);
        const auto cut = ReadValue(settings, pd::APUI_DWCUTPOS);
        if (!stop || !cut) return false;
        Put16(b, 0, 2);
        Put32(b, 56, 1);
        Put32(b, 96, 1);
        Put8(b, 100, *stop);
        Put8(b, 101, *cut);
        return true;
    }
    default: return true;
    }
}

// The rest of the block; values read here are read with the document open
// and count as 0 when unreadable.
void FillAfterOpen(const CommandContext& c, std::uint32_t channel, SettingBlock& b) {
    const PrinterSettings settings(c.printer);
    switch (channel) {
    case 15:
        Put16(b, 0, 1);
        Put32(b, 4, 1);
        Put32(b, 8, 255);
        break;
    case 16:
        Put16(b, 0, 2);
        Put32(b, 4, 1);
        Put32(b, 8, ReadValue(settings, pd::APUI_DWSLEEPTIMER).value_or(0));
        Put32(b, 56, 1);
        break;
    case 20:
        Put16(b, 0, 3);
        Put32(b, 56, 1);
        // SetJobParameter has to be called before this channel runs; the same byte fills both
        // offsets.
        Put8(b, 64, c.jobParameter);
        Put8(b, 65, c.jobParameter);
        break;
    case 22: Put16(b, 0, 1), Put16(b, 94, 0x7201); break;
    case 23: Put16(b, 0, 1), Put16(b, 94, 0x721B); break;
    case 31:
        Put16(b, 0, 1);
        Put32(b, 112, 43);
        Put32(b, 116, ReadValue(settings, pd::APUI_SPECIALTEAROFF).value_or(0));
        break;
    case 34: Put16(b, 0, 1), Put8(b, 120, 1); break;
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    // These channels differ only in the number they put in the block, which is the channel itself.
    case 41: Put16(b, 0, 1), Put32(b, 104, channel); break;
    case 42: Put16(b, 0, 1), Put32(b, 112, 42); break;
    case 50: Put16(b, 0, 1), Put8(b, 122, 1); break;
    case 51: Put16(b, 0, 1), Put8(b, 122, 2); break;
    case 53: Put16(b, 0, 1), Put8(b, 123, 1); break;
    case 54: Put16(b, 0, 1), Put8(b, 124, 1); break;
    case 55: Put16(b, 0, 1), Put8(b, 125, 1); break;
    case 56: Put16(b, 0, 1), Put8(b, 125, 2); break;
    case 59: Put16(b, 0, 1), Put8(b, 126, 1); break;
    default: break; // filled before the document opened
    }
}

// One spooler document; every command goes out in a write of its own.
class JobDocument {
public:
    JobDocument(CommandContext& c, JobShape shape) : c_(c) {
        // A start that yields 0 leaves open_ false, and the destructor then has no document to
        // end.
        open_ = port::StartDocument(c.printer, DocumentName(shape), kRawDataType) != 0;
    }
    ~JobDocument() {
        if (open_) (void)port::EndDocument(c_.printer);
    }
    JobDocument(const JobDocument&) = delete;
    JobDocument& operator=(const JobDocument&) = delete;

    bool open() const { return open_; }
    // Ends the document; false when the spooler refuses the end.
    bool End() {
        // Cleared before the call, so the destructor does not end the document a second time, even
        // when the spooler refuses.
        open_ = false;
        return port::EndDocument(c_.printer);
    }

    template <typename Escape, typename... Args>
    bool Send(Escape escape, Args... args) {
        CommandBuffer buffer;
        const std::ptrdiff_t at = buffer.Add(escape, c_.model, args...);
        // A negative offset means the escape failed, and then nothing is written.
        return at >= 0 && WriteAll(c_.printer, buffer.bytes());
    }

private:
    CommandContext& c_;
    bool open_ = false;
};

bool RunUtilityPrint(CommandContext& c, std::uint32_t mode) {
    // Works on an adjusted copy, so the context's device mode keeps its paper kind, margins and
    // plane count. The end value is still taken from the original.
    const DevMode prepared = UtilityPrintDevMode(*c.devMode);
    const std::uint8_t block[difm::kUtilityPrintBlockBytes] = {static_cast<std::uint8_t>(mode), 0, 0, 1, 1};
    const auto endValue = static_cast<std::uint16_t>(c.devMode->jobEndValue);
    JobDocument doc(c, JobShape::UtilityPrint);
    if (!doc.open()) return false;
    // The chain stops at the first command that fails. The page end and the job end carry the same
    // value and differ only in the phase.
    const bool sent = doc.Send(DifmGetEsc_K) && doc.Send(DifmGetEsc_z, static_cast<const void*>(block)) &&
                      doc.Send(DifmGetEsc_p, static_cast<const void*>(&prepared), difm::kPageSetupUtility) &&
                      doc.Send(DifmGetEsc_n, std::uint16_t{1}) &&
                      doc.Send(DifmGetEsc_s, endValue, difm::kPhasePageEnd) &&
                      doc.Send(DifmGetEsc_s, endValue, difm::kPhaseJobEnd);
    // End comes first in the condition so that the document is ended even when a command failed;
    // the job succeeds only if both went well.
    return doc.End() && sent;
}

bool RunSimple(CommandContext& c, std::uint32_t code) {
    JobDocument doc(c, JobShape::Simple);
    if (!doc.open()) return false;
    const bool sent = doc.Send(DifmGetEsc_K) && doc.Send(DifmGetEsc_c, code);
    return doc.End() && sent;
}

bool RunSetting(CommandContext& c, std::uint32_t channel) {
    SettingBlock block{};
    // Has to stay ahead of JobDocument: a required value that cannot be read then fails the
    // channel with no document started.
    if (!FillBeforeOpen(c, channel, block)) return false;
    JobDocument doc(c, JobShape::Setting);
    if (!doc.open()) return false;
    FillAfterOpen(c, channel, block);
    const bool sent = doc.Send(DifmGetEsc_K) && doc.Send(DifmGetEsc_m, static_cast<const void*>(block.data()));
    return doc.End() && sent;
}

// Channel 48 prints on the utility paper when the printer's table has it.
bool SelectUtilityPaper(CommandContext& c) {
    const auto papers = PrinterSettings(c.printer).PaperTable();
    // An unreadable table fails the channel, but a table without the utility paper does not: the
    // print then goes out on the current paper.
    if (!papers) return false;
    for (const PaperRecord& paper : *papers) {
        if (paper.paperNumber == kUtilityPaperNumber) {
            // Changes the context's own device mode, and the change stays after the job.
            // RunUtilityPrint makes its copy later and so picks this paper up.
            c.devMode->currentPaper = paper;
            break;
        }
    }
    return true;
}

bool RunJob(CommandContext& c, const JobChannel& job) {
    switch (job.shape) {
    case JobShape::Simple: return RunSimple(c, job.code);
    case JobShape::Setting: return RunSetting(c, job.channel);
    case JobShape::UtilityPrint:
        if (job.channel == 48 && !SelectUtilityPaper(c)) return false;
        return RunUtilityPrint(c, job.code);
    }
    return false;
}

} // namespace

DevMode UtilityPrintDevMode(const DevMode& devMode) {
    DevMode dm = devMode;
    PaperRecord& paper = dm.currentPaper;
    // Label paper is treated as plain paper with a margin of 15 on every side, so the printable
    // size is worked out anew: a width of 1000 gives 970. The marked kind gets new margins but
    // keeps its printable width and length. Other kinds pass through unchanged.
    if (paper.paperKind == kPaperKindLabelOnLiner) {
        paper.paperKind = kPaperKindPlain;
        paper.topMargin = paper.bottomMargin = paper.leftMargin = paper.rightMargin = kUtilityMargin;
        paper.printableWidth = paper.paperWidth - 2 * kUtilityMargin;
        paper.printableLength = paper.paperLength - 2 * kUtilityMargin;
        paper.reserved144 = 0;
    } else if (paper.paperKind == kPaperKindMarked) {
        paper.paperKind = kPaperKindMarkedPlain;
        paper.topMargin = paper.bottomMargin = kUtilityMargin;
        paper.leftMargin = paper.rightMargin = kMarkedSideMargin;
        paper.reserved144 = 0;
    }
    // A single-plane setup is raised to four planes for the utility print; other counts stay.
    if (dm.colourBlock.planeCount == 1) dm.colourBlock.planeCount = 4;
    return dm;
}

std::int32_t RunJobChannel(CommandContext& c, std::uint32_t channel) {
    const auto job = FindJobChannel(channel);
    // An unknown channel returns 0 before anything is read or sent.
    if (!job) return 0;
    const bool done = RunJob(c, *job);
    // One channel reports 1 whatever its job returned, so its result says nothing about whether
    // the commands went out.
    return done || channel == kChannelAlwaysSucceeds ? 1 : 0;
}

} // namespace ktr::gd
