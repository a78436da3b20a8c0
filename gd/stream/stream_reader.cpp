/*
 * Cuts a byte span into command records, one per call of Next. The constructor detects a form
 * header and sets the start position and the counter block size; Next checks each length against
 * the bytes left, hands out views into the input and passes the record to Track. Track keeps the
 * job state that Finish consults when the bytes run out. Failures go through Fail and are final.
 * The input must outlive the reader and its records.
 */
#include "gd/stream/stream_reader.h"

#include <cstdio>

#include "gd/stream/form_file.h"
#include "outside/di/zrt45di.h"

namespace ktr::stream {

namespace {

bool HasFormMagic(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kFormMagicBytes) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        // Only the even bytes are compared, each with the low byte of its magic word.
        if (bytes[2 * i] != static_cast<std::uint8_t>(kFormMagicWords[i])) return false;
    }
    return true;
}

std::string Hex(std::size_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%zx", value);
    return text;
}

std::string ByteText(std::uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", b);
    return text;
}

std::string LetterText(std::uint8_t letter) {
    // Printable characters are quoted, so 0x6D shows as "m"; space, control codes and bytes from
    // 0x7F up are shown in hex to keep messages readable.
    if (letter >= 0x21 && letter < 0x7F) return std::string("\"") + static_cast<char>(letter) + "\"";
    return ByteText(letter);
}

} // namespace

std::string Error::Text() const { return "offset " + std::to_string(offset) + " (" + Hex(offset) + "): " + message; }

bool Record::IsRaster() const { return letter == difm::kLetterRaster || letter == difm::kLetterRasterLong; }

Reader::Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
    // Without the magic the bytes are a plain command stream, walked from offset 0 with no counter
    // blocks. A failure further down is not thrown: the first call of Next returns it.
    if (!HasFormMagic(bytes)) return;
    if (bytes.size() < kFormHeaderBytes) {
        Fail(bytes.size(), "form file header cut short (" + std::to_string(bytes.size()) + " of " +
                               std::to_string(kFormHeaderBytes) + " bytes)");
        return;
    }
    FormHeader header;
    // The name ends at a zero unit or at the end of its field, so a name that fills the field
    // needs no terminator.
    for (std::size_t i = 0; i < kFormNameBytes / 2; ++i) {
        const char16_t c = Le16(bytes.data() + kFormNameOffset + 2 * i);
        if (c == 0) break;
        header.name.push_back(c);
    }
    header.counters = Le32(bytes.data() + kFormCounterCountOffset);
    if (header.counters == 0 || header.counters > kFormCounters) {
        Fail(kFormCounterCountOffset, "form file counts " + std::to_string(header.counters) +
                                          " column counters per block; expected " + std::to_string(kFormCounters));
        return;
    }
    counterBlockBytes_ = std::size_t{header.counters} * 2;
    // Set only after the header has passed its checks, since its presence makes Next expect a
    // counter block after each raster record.
    form_ = std::move(header);
    pos_ = kFormHeaderBytes;
}

Reader::Step Reader::Fail(std::size_t offset, std::string message) {
    // The first error is kept. Returning Failed lets callers report and leave in one statement.
    if (!failed_) {
        failed_ = true;
        error_.offset = offset;
        error_.message = std::move(message);
    }
    return Step::Failed;
}

Reader::Step Reader::Finish() {
    const std::size_t size = bytes_.size();
    switch (job_) {
    case Job::None: return Fail(size, "no command in the stream");
    case Job::Started: return Fail(size, "stream ends after the job start (no job end)");
    case Job::Printing: return Fail(size, "stream ends without its job end");
    case Job::Setting:
    case Job::Ended: return Step::End;
    }
    return Step::End;
}

// Moves the job state by one record. A job start alone gives Started; a setting record then gives
// Setting, which may end the stream, while a print set-up gives Printing, which needs a job end.
void Reader::Track(const Record& r) {
    switch (r.letter) {
    case difm::kLetterJobStart: job_ = Job::Started; return;
    case difm::kLetterUtility:
    case difm::kLetterSetting:
        // A setting command is a job start and one such record.
        if (job_ == Job::None || job_ == Job::Started) job_ = Job::Setting;
        // In a print job the state stays Printing, so a setting record between its commands does
        // not count as closing the job.
        return;
    case difm::kLetterEnd:
        // Byte 2 is the phase, as in DecodeEnd. A page end has another value there and falls
        // through to Printing.
        if (r.data.size() > 2 && r.data[2] == difm::kPhaseJobEnd) {
            job_ = Job::Ended;
            return;
        }
        break;
    default: break;
    }
    // Everything else belongs to a print job, which only its job end closes.
    job_ = Job::Printing;
}

Reader::Step Reader::Next(Record& record) {
    if (failed_) return Step::Failed;
    const std::size_t size = bytes_.size();
    // The position only ever moves past whole records, so running out here means a record
    // boundary.
    if (pos_ >= size) return Finish();
    const std::size_t at = pos_;
    const std::uint8_t* p = bytes_.data() + at;
    const std::size_t left = size - at;
    if (p[0] != difm::kEsc) return Fail(at, "expected ESC (0x1b), found " + ByteText(p[0]));
    if (left < 2) return Fail(at, "command cut short after ESC");
    const std::uint8_t letter = p[1];
    if (letter == 0) return Fail(at + 1, "command letter is zero");

    Record r;
    r.offset = at;
    r.letter = letter;
    std::size_t dataBytes = 0;
    auto need = [&](std::size_t header) { return left >= header; };
    switch (letter) {
    case difm::kLetterRasterLong:
        if (!need(difm::kLongHeaderBytes)) return Fail(at, "\"F\" header cut short");
        r.headerBytes = difm::kLongHeaderBytes;
        r.declaredLength = Le32(p + 2);
        dataBytes = r.declaredLength;
        break;
    case difm::kLetterSetting: {
        if (!need(4)) return Fail(at, "\"m\" header cut short");
        r.headerBytes = 4;
        // The block count is little-endian, but the length inside each block is big-endian.
        r.declaredLength = Le16(p + 2);
        // The blocks carry their own lengths: walk them to find the end.
        std::size_t q = 4;
        for (std::uint32_t b = 0; b < r.declaredLength; ++b) {
            // q never exceeds left, because each block is checked before q moves over it, so the
            // subtraction cannot wrap.
            if (left - q < 4) return Fail(at, "\"m\" block " + std::to_string(b + 1) + " header cut short");
            const std::size_t length = Be16(p + q + 2);
            if (left - q - 4 < length) {
                return Fail(at, "\"m\" block " + std::to_string(b + 1) + " data cut short (" + std::to_string(length) +
                                    " bytes announced)");
            }
            q += 4 + length;
        }
        // Block headers count as data: blocks of 6 and 2 bytes bring q to 4 + 10 + 6 = 20 and
        // leave 16 data bytes.
        dataBytes = q - 4;
        break;
    }
    case difm::kLetterJobStart:
    case difm::kLetterEnd:
        if (!need(difm::kFixedCommandBytes)) return Fail(at, LetterText(letter) + " command cut short");
        r.headerBytes = difm::kShortHeaderBytes;
        r.declaredLength = Le16(p + 2);
        // The size comes from the constants; the length field is recorded but does not steer the
        // walk.
        dataBytes = difm::kFixedCommandBytes - difm::kShortHeaderBytes;
        break;
    default:
        if (!need(difm::kShortHeaderBytes)) return Fail(at, LetterText(letter) + " header cut short");
        r.headerBytes = difm::kShortHeaderBytes;
        r.declaredLength = Le16(p + 2);
        dataBytes = r.declaredLength;
        break;
    }
    // Compared by subtraction, so a huge 32-bit length cannot overflow a sum and slip through.
    if (left - r.headerBytes < dataBytes) {
        return Fail(at, LetterText(letter) + " data cut short (" + std::to_string(dataBytes) + " bytes announced, " +
                            std::to_string(left - r.headerBytes) + " left)");
    }
    r.data = bytes_.subspan(at + r.headerBytes, dataBytes);
    std::size_t end = at + r.headerBytes + dataBytes;
    if (form_ && r.IsRaster()) {
        // The counter block is not part of the record's declared length, so it needs its own
        // check.
        if (size - end < counterBlockBytes_) return Fail(at, "counter block after the raster record cut short");
        r.counters = bytes_.subspan(end, counterBlockBytes_);
        end += counterBlockBytes_;
    }
    // Reached only when every check has passed: after a failure the position still points at the
    // faulty record and the caller's record is unchanged.
    pos_ = end;
    Track(r);
    record = r;
    return Step::Record;
}

} // namespace ktr::stream
