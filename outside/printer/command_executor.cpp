/*
 * Turns the bytes of one connection into commands and carries them out against the device model
 * and the job output. Feed and Resume both lead to RunCommands, which measures each command with
 * CommandLength and hands it to Execute. Page records collect in page_ until the page's end record
 * arrives, when PrintPage asks the device whether to print, hold or discard the page. A held page
 * stops the loop and leaves the later bytes in pending_ until Resume gets it through. OpenJob and
 * CloseJob bracket the state of a job and tell the device about it.
 */
#include "outside/printer/command_executor.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <thread>

#include "gd/stream/stream_fields.h"
#include "gd/stream/stream_reader.h"
#include "outside/di/zrt45di.h"
#include "outside/printer/printer_replies.h"

namespace ktr::printer {

namespace {

constexpr std::uint8_t kJobEndRecord[] = {difm::kEsc, difm::kLetterEnd, 4, 0, 0, 0, difm::kPhaseJobEnd, 0};
// The first two bits are tested in the end record of a page, the third in the end record of the
// job.
constexpr std::uint8_t kCutBefore = 0x01;
constexpr std::uint8_t kCutAfter = 0x02;
constexpr std::uint8_t kCutAtEnd = 0x04;
// The largest page the printer lays out: six planes of a full-width
// 1200 dpi page well over a metre long.
constexpr std::size_t kMaxPageBytes = std::size_t{256} << 20;

// The slot indexes the dot counts here and the tank table in DeviceModel::PagePrinted, so both
// must keep the same order: 'c' gives slot 4, which draws on tank 0. Case matters, and -1 marks a
// letter whose dots are not counted.
int SlotOf(char letter) {
    switch (letter) {
    case 'C': return 0;
    case 'M': return 1;
    case 'Y': return 2;
    case 'K': return 3;
    case 'c': return 4;
    case 'm': return 5;
    default: return -1;
    }
}

std::string Hex16(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", v);
    return text;
}

// Set bits of a plane, counted a word at a time (a portable popcount: the
// build targets no particular processor, so std::popcount would be a call
// per word).
std::uint64_t CountDots(const std::vector<std::uint8_t>& bits) {
    std::uint64_t dots = 0;
    std::size_t i = 0;
    for (; i + 8 <= bits.size(); i += 8) {
        std::uint64_t x;
        // memcpy reads the word whatever the alignment of the data; byte order does not matter to
        // a count of bits.
        std::memcpy(&x, bits.data() + i, sizeof x);
        // Counts within pairs, then nibbles, then bytes. A byte of 0xFF becomes 0xAA (2 in each
        // pair), then 0x44 (4 in each nibble), then 0x08.
        x = x - ((x >> 1) & 0x5555555555555555ULL);
        x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        // The multiplication adds all eight byte counts into the top byte. Their sum is at most
        // 64, so it cannot overflow that byte.
        dots += (x * 0x0101010101010101ULL) >> 56;
    }
    // The last one to seven bytes, when the plane's size is not a multiple of eight.
    for (; i < bits.size(); ++i) dots += static_cast<std::uint64_t>(std::popcount(bits[i]));
    return dots;
}

bool IsDataRequest(const stream::SettingBlock& b) { return b.id >> 8 == kDataRequestLetter && b.data.empty(); }

} // namespace

// Looks at the header alone, so a length is known before the payload has arrived. Callers must
// tell the two failures apart: 0 means wait for more bytes, while nullopt ends the connection.
std::optional<std::size_t> CommandLength(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return 0;
    if (bytes[0] != difm::kEsc) return std::nullopt;
    if (bytes.size() < 2) return 0;
    const std::uint8_t letter = bytes[1];
    if (letter == 0) return std::nullopt;
    auto header = [&](std::size_t n) { return bytes.size() >= n; };
    std::size_t total = 0;
    switch (letter) {
    case difm::kLetterRasterLong:
        if (!header(difm::kLongHeaderBytes)) return 0;
        total = difm::kLongHeaderBytes + stream::Le32(bytes.data() + 2);
        break;
    case difm::kLetterJobStart:
    case difm::kLetterEnd: total = difm::kFixedCommandBytes; break;
    // A setting command carries no total length, so its blocks are walked. The block count is
    // little-endian but each block's data length is big-endian: one block with 4 data bytes gives
    // 4 + 4 + 4 = 12.
    case difm::kLetterSetting: {
        if (!header(4)) return 0;
        const std::uint32_t blocks = stream::Le16(bytes.data() + 2);
        std::size_t q = 4;
        for (std::uint32_t b = 0; b < blocks; ++b) {
            // The next block header has not fully arrived, so its length cannot be read yet.
            if (bytes.size() < q + 4) return 0;
            q += 4 + stream::Be16(bytes.data() + q + 2);
        }
        total = q;
        break;
    }
    default:
        if (!header(difm::kShortHeaderBytes)) return 0;
        total = difm::kShortHeaderBytes + stream::Le16(bytes.data() + 2);
        break;
    }
    // Tested before the wait for the payload: a raster record that declares more than the limit is
    // refused once its header is in, instead of filling pending_ first.
    if (total > kMaxCommandBytes) return std::nullopt;
    return bytes.size() >= total ? total : 0;
}

CommandExecutor::CommandExecutor(DeviceModel& device, JobOutput& output) : device_(device), output_(output) {}

bool CommandExecutor::Feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& replies,
                           std::string& error) {
    // Whole commands are taken straight from the bytes; only a command cut
    // by the end of the read (or the commands after a held page) wait in
    // `pending_`.
    if (!pending_.empty() || held_) {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        // While a page is held nothing is executed, not even a status request; the bytes queue up
        // in order for Resume.
        if (held_) return true;
        std::vector<std::uint8_t> waiting;
        // The bytes move to a local vector because RunCommands assigns to pending_ while it still
        // reads from the span it was given.
        waiting.swap(pending_);
        return RunCommands(waiting, replies, error);
    }
    return RunCommands(bytes, replies, error);
}

bool CommandExecutor::RunCommands(std::span<const std::uint8_t> rest, std::vector<std::uint8_t>& replies,
                                  std::string& error) {
    std::size_t used = 0;
    // Execute can set held_ through PrintPage. The end record that did so is still counted in
    // `used`, so it is not run a second time after Resume.
    while (!held_) {
        const auto length = CommandLength(rest.subspan(used));
        if (!length) {
            error = "bytes that are not a command at the start of " + std::to_string(rest.size() - used) + " bytes";
            return false;
        }
        // Reached both with a partial command and with nothing left, since CommandLength gives 0
        // for an empty span.
        if (*length == 0) break;
        if (!Execute(rest.subspan(used, *length), replies, error)) return false;
        used += *length;
    }
    pending_.assign(rest.begin() + static_cast<std::ptrdiff_t>(used), rest.end());
    return true;
}

bool CommandExecutor::Resume(std::vector<std::uint8_t>& replies, std::string& error) {
    if (!held_) return true;
    // page_ still has the complete page, so PrintPage simply asks the device again. It clears
    // held_ when the page is printed or discarded.
    if (!PrintPage(error)) return false;
    if (held_) return true;
    std::vector<std::uint8_t> waiting;
    waiting.swap(pending_);
    return RunCommands(waiting, replies, error);
}

// Called by each command that can begin a job, so it must do nothing when one is open. The job
// number comes from the device, which counts across connections.
void CommandExecutor::OpenJob() {
    if (jobOpen_) return;
    jobOpen_ = true;
    jobId_ = device_.JobOpened();
    log_ = {};
    discarded_ = 0;
}

// Without an open job this does nothing, so callers need not check. The log is written before the
// state is cleared; log_ itself keeps its values until the next OpenJob.
void CommandExecutor::CloseJob(const char* how) {
    if (!jobOpen_) return;
    output_.LogJob(jobId_, log_, how);
    device_.JobClosed();
    jobOpen_ = false;
    pageOpen_ = false;
    page_.clear();
    printSetup_.clear();
    utilityMode_.reset();
}

void CommandExecutor::Closed() {
    if (held_) {
        output_.LogLine("job " + std::to_string(jobId_) + ": page " + std::to_string(log_.pages + 1) +
                        " not printed: the connection closed while the printer was stopped (" + heldReason_ + ")");
    }
    // Cleared before CloseJob, so the executor ends with no held page and no waiting bytes.
    held_ = false;
    pending_.clear();
    CloseJob("cut short: the connection closed inside the job");
}

// Runs when a page's end record arrives and again from each Resume. Held and discarded pages
// return true, because the connection goes on; false means the page's records could not be laid
// out.
bool CommandExecutor::PrintPage(std::string& error) {
    pageOpen_ = false;
    std::string reason;
    switch (device_.MayPrint(reason)) {
    case DeviceModel::PageGate::Print: break;
    case DeviceModel::PageGate::Hold:
        // Resume can come here many times for one page, so the line is logged again only when the
        // reason changes.
        if (!held_ || reason != heldReason_) {
            output_.LogLine("job " + std::to_string(jobId_) + ": page " + std::to_string(log_.pages + 1) +
                            " held: " + reason);
        }
        held_ = true;
        heldReason_ = reason;
        return true;
    case DeviceModel::PageGate::Discard:
        // Discarded pages do not raise log_.pages, so both counts make the page number: after two
        // printed pages the first discarded one is page 3, the next page 4.
        output_.LogLine("job " + std::to_string(jobId_) + ": page " + std::to_string(log_.pages + ++discarded_) +
                        " not printed: " + reason);
        held_ = false;
        page_.clear();
        return true;
    }
    held_ = false;
    std::vector<std::uint8_t> bytes;
    // Leaves page_ empty for the next page, whatever the outcome below.
    bytes.swap(page_);
    // Laid out as a job of its own: the print set-up, the page, a job end.
    bytes.insert(bytes.end(), std::begin(kJobEndRecord), std::end(kJobEndRecord));
    stream::Error fault;
    bool printed = false;
    // Plane buffers are borrowed from the device and handed back after the layout, so that later
    // pages can reuse them.
    auto planes = device_.LendPageMemory();
    const bool ok = stream::ReadPages(
        bytes,
        [&](stream::PageBitmaps& page) {
            PrintedPage counted;
            for (const auto& plane : page.planes) {
                const int slot = SlotOf(plane.letter);
                // A plane with another letter uses no ink in the count but stays in the page given
                // to WritePage.
                if (slot < 0) continue;
                counted.dots[static_cast<std::size_t>(slot)] = CountDots(plane.bits);
            }
            const std::uint32_t number = ++log_.pages;
            const bool before = (page.end.flags & kCutBefore) != 0;
            const bool after = (page.end.flags & kCutAfter) != 0;
            if (before) log_.cuts.push_back("before " + std::to_string(number));
            if (after) log_.cuts.push_back("after " + std::to_string(number));
            for (std::size_t s = 0; s < counted.dots.size(); ++s) log_.dots[s] += counted.dots[s];
            device_.PagePrinted(counted);
            // A slow printer takes its time over every page too.
            if (const auto delay = device_.ReplyDelay(); delay.count() > 0) std::this_thread::sleep_for(delay);
            std::string writeError;
            // A page that cannot be written is logged and still counts as printed: its ink is
            // already spent and the job goes on.
            if (!output_.WritePage(jobId_, number, page, before, after, writeError)) output_.LogLine(writeError);
            printed = true;
            return true;
        },
        fault, stream::PageReadOptions{.maxPageBytes = kMaxPageBytes, .spare = &planes});
    device_.ReturnPageMemory(std::move(planes));
    // A layout that succeeds without delivering a page is an error too, hence `printed`.
    if (!ok || !printed) {
        error = "job " + std::to_string(jobId_) + ": page cannot be printed: " + fault.Text();
        return false;
    }
    return true;
}

bool CommandExecutor::Execute(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& replies,
                              std::string& error) {
    stream::Reader reader(command);
    stream::Record r;
    if (reader.Next(r) != stream::Reader::Step::Record) {
        error = reader.error().Text();
        return false;
    }
    // Records are kept as raw bytes and decoded in PrintPage. Outside a page they are dropped
    // without an error.
    auto inPage = [&] {
        if (pageOpen_) page_.insert(page_.end(), command.begin(), command.end());
        return true;
    };
    switch (r.letter) {
    case kLetterStatusRequest: {
        const auto reply = device_.StatusReply();
        replies.insert(replies.end(), reply.begin(), reply.end());
        return true;
    }
    case kLetterSimulatorFault: {
        const std::string text(r.data.begin(), r.data.end());
        const auto fault = ParseFault(text);
        if (!fault) {
            output_.LogLine("unknown fault \"" + text + "\"");
            return true;
        }
        device_.Inject(*fault);
        output_.LogLine("fault injected: " + text);
        return true;
    }
    case kLetterControl: {
        // A payload of any size other than four bytes is passed on as 0xFFFFFFFF.
        const std::uint32_t code = r.data.size() == 4 ? stream::Be32(r.data.data()) : 0xFFFFFFFF;
        device_.Control(code);
        output_.LogLine("control code " + std::to_string(code));
        return true;
    }
    case difm::kLetterJobStart:
        // Starts nothing itself. A job that has seen only its print set-up stays open under its
        // number. log_.pages may still be that of a finished job; CloseJob then returns at once.
        if (pageOpen_ || log_.pages > 0 || utilityMode_) CloseJob("cut short: a new job started inside it");
        return true;
    case difm::kLetterPrintSetup:
        OpenJob();
        // Kept as a whole command, since it is copied in front of each later page. A new one
        // replaces it but does not alter a page already open.
        printSetup_.assign(command.begin(), command.end());
        return true;
    case difm::kLetterUtilityPrint:
        OpenJob();
        log_.kind = "utility print";
        utilityMode_ = r.data.empty() ? 0 : r.data[0];
        return true;
    case difm::kLetterPageSetup:
        OpenJob();
        // A utility print takes no page data, so its page set-ups open no page.
        if (utilityMode_) return true;
        if (pageOpen_) {
            error = "page set-up inside a page";
            return false;
        }
        pageOpen_ = true;
        // The page is laid out with its job's print set-up in front.
        page_ = printSetup_;
        page_.insert(page_.end(), command.begin(), command.end());
        return true;
    case difm::kLetterSetting: {
        std::vector<stream::SettingBlock> blocks;
        stream::Error fault;
        if (!stream::DecodeBlocks(r, blocks, fault)) {
            error = fault.Text();
            return false;
        }
        // Inside a page the blocks are page data and do not reach the device's settings, though
        // they have already been checked for form.
        if (pageOpen_) return inPage();
        // all_of is true for an empty list, so the emptiness test keeps a command without blocks
        // from passing as a data request.
        if (!blocks.empty() && std::all_of(blocks.begin(), blocks.end(), IsDataRequest)) {
            for (const auto& b : blocks) {
                const auto reply = device_.DataReply(static_cast<std::uint8_t>(b.id & 0xFF));
                replies.insert(replies.end(), reply.begin(), reply.end());
            }
            return true;
        }
        std::string ids;
        for (const auto& b : blocks) ids += " " + Hex16(b.id);
        if (!device_.ApplySettings(blocks)) {
            output_.LogLine("setting command refused: blocks" + ids);
            return true;
        }
        output_.LogLine("setting command: blocks" + ids);
        return true;
    }
    case difm::kLetterUtility: {
        const std::uint32_t code = r.data.size() >= 4 ? stream::Be32(r.data.data()) : 0;
        device_.RunUtilityCode(code);
        output_.LogLine("utility command " + std::to_string(code));
        return true;
    }
    case difm::kLetterEnd: {
        stream::End end;
        stream::Error fault;
        if (!stream::DecodeEnd(r, end, fault)) {
            error = fault.Text();
            return false;
        }
        if (end.phase == difm::kPhaseJobEnd) {
            if (utilityMode_) {
                std::string writeError;
                // The one page is made here, at the job end, and counted so that a cut at the end
                // is logged for it as well.
                log_.pages = 1;
                if (!output_.WriteUtilityPage(jobId_, *utilityMode_, writeError)) output_.LogLine(writeError);
                log_.kind = "utility print mode " + std::to_string(*utilityMode_);
            } else if (pageOpen_) {
                error = "job end inside a page";
                return false;
            }
            if ((end.flags & kCutAtEnd) != 0 && log_.pages > 0) log_.cuts.push_back("end");
            CloseJob("done");
            return true;
        }
        if (utilityMode_ || !pageOpen_) return true;
        // The end record has to be in page_ before printing, because PrintPage reads the cut flags
        // from it.
        page_.insert(page_.end(), command.begin(), command.end());
        return PrintPage(error);
    }
    default: return inPage();
    }
}

} // namespace ktr::printer
