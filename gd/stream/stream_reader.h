// Walks a printer command stream record by record: ESC, a letter, the
// letter's length fields and the data. Form files (a header, then the
// stream with a counter block after every raster record) are read the same
// way. The reader never looks past the bytes it was given; a stream that is
// cut short or malformed stops the walk with an error naming the offset.
//
// A stream is whole when its last job is closed: a print job (one with a
// print or page set-up) by its job end, a setting command by the record
// after its job start. A stream that stops before that, or holds no
// command at all, fails at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ktr::stream {

// Where and why reading stopped.
struct Error {
    std::size_t offset = 0; // from the start of the file
    std::string message;
    // "offset 1234 (0x4d2): message"
    std::string Text() const;
};

struct FormHeader {
    std::u16string name;
    std::uint32_t counters = 0; // 16-bit counters per counter block
};

struct Record {
    std::size_t offset = 0; // of the ESC byte
    std::uint8_t letter = 0;
    std::size_t headerBytes = 0; // ESC, letter and length fields
    // The header's length field: data bytes for most letters, the block
    // count for "m"; for "K" and "s" the value found (their size is fixed).
    std::uint32_t declaredLength = 0;
    std::span<const std::uint8_t> data;     // after the header ("m": the blocks)
    std::span<const std::uint8_t> counters; // form files: the block after a raster record

    bool IsRaster() const;
    // Offset just past the record and its counter block.
    std::size_t End() const { return offset + headerBytes + data.size() + counters.size(); }
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes);

    enum class Step { Record, End, Failed };
    // The next record; End when the stream is used up at a record boundary
    // after a whole job. After Failed, error() says why and every further
    // call fails again.
    Step Next(Record& record);

    // Present when the bytes start with the form-file header.
    const std::optional<FormHeader>& form() const { return form_; }
    const Error& error() const { return error_; }
    std::size_t position() const { return pos_; }

private:
    Step Fail(std::size_t offset, std::string message);
    Step Finish();
    void Track(const Record& record);

    // Where the last job stands.
    enum class Job { None, Started, Setting, Printing, Ended };

    std::span<const std::uint8_t> bytes_;
    std::optional<FormHeader> form_;
    std::size_t pos_ = 0;
    std::size_t counterBlockBytes_ = 0;
    bool failed_ = false;
    Job job_ = Job::None;
    Error error_;
};

// Little- and big-endian reads from a span the caller has checked.
inline std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

} // namespace ktr::stream
