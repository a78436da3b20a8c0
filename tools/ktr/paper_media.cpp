/*
 * Loads a printer's papers and media and finds an entry by number or name. Both loaders prefer the
 * table in the printer's settings and turn to the model's tables when that is absent or empty.
 * Media records are unpacked into plain Media values, while papers stay as records. Both searches
 * go through one template and return pointers into the caller's list, so that list must outlive
 * the result and stay unchanged.
 */
#include "tools/ktr/paper_media.h"

#include <cstdio>
#include <cstring>

#include "outside/di/media_table.h"
#include "outside/di/zrt45di.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "ui/core/model_handle.h"
#include "ui/core/printer_settings.h"

namespace ktr::tool {

namespace {

constexpr double kTenthsPerMm = 10.0;
// An inch is 25.4 mm, hence 254 tenths: a length of 2970 prints as "297.0 mm" and "11.69 in".
constexpr double kTenthsPerInch = 254.0;

// Reads the name and kind at fixed byte offsets in the record, so those offsets must lie within
// MediaRecord.
Media FromRecord(const MediaRecord& record) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    Media media;
    media.number = record.mediaNumber;
    for (std::size_t i = 0; i < difm::kMediaNameChars; ++i) {
        // Joins two bytes, low one first, so neither alignment nor the host's byte order matters:
        // 0x41 0x00 gives "A".
        const auto c = static_cast<char16_t>(bytes[difm::kMediaNameOffset + 2 * i] |
                                             bytes[difm::kMediaNameOffset + 2 * i + 1] << 8);
        // The name ends at the first zero or after kMediaNameChars units, so a name that fills the
        // field needs no terminator.
        if (c == 0) break;
        media.name += c;
    }
    // Copied bytewise because the offset need not be aligned for a 32-bit read.
    std::memcpy(&media.kind, bytes + difm::kMediaKindOffset, sizeof media.kind);
    return media;
}

// Folds ASCII letters only and does not depend on the locale. Other UTF-8 bytes pass unchanged, so
// accented letters must match in case.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// Text that parses as a number is compared with numbers only, so an entry whose name is all digits
// cannot be found by that name. Other text is compared with the names as UTF-8. The first match
// wins; without one the result is null and `error` is set.
template <typename T, typename Number, typename Name>
const T* Find(const std::vector<T>& list, std::string_view text, const char* what, const char* command, Number number,
              Name name, std::string& error) {
    std::int64_t wanted = 0;
    const bool numeric = ParseInteger(text, 0, UINT32_MAX, wanted);
    for (const auto& entry : list) {
        if (numeric ? number(entry) == wanted : SameName(ToUtf8(name(entry)), text)) return &entry;
    }
    error = std::string(what) + " '" + std::string(text) + "' is not one of the printer's (see 'ktr " + command +
            " list PRINTER')";
    return nullptr;
}

std::string Format(const char* format, double value) {
    char text[32];
    // snprintf cuts the text off at 31 characters instead of overrunning the buffer.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::optional<std::vector<PaperRecord>> PrinterPapers(port::PrinterHandle printer, std::string& error) {
    if (auto table = PrinterSettings(printer).PaperTable(); table && !table->empty()) return table;
    // A printer without a paper table of its own prints on the model's papers.
    ModelHandle model;
    // A first call without a buffer yields the count that sizes the vector. A model that did not
    // open counts as 0 and ends in the error below.
    const auto count = model.get() != 0 ? DifmGetPaperInfo(model.get(), nullptr, 0) : 0;
    if (count <= 0) {
        error = "the printer has no paper table and the model's papers cannot be had";
        return std::nullopt;
    }
    std::vector<PaperRecord> papers(static_cast<std::size_t>(count));
    // The second call must report the same count; otherwise the vector might be only partly
    // filled, and it is discarded.
    if (DifmGetPaperInfo(model.get(), papers.data(), 0) != count) {
        error = "the model's papers cannot be read";
        return std::nullopt;
    }
    return papers;
}

// Brings records from either source into one vector, so the conversion to Media is written once.
std::optional<std::vector<Media>> PrinterMedia(port::PrinterHandle printer, std::string& error) {
    std::vector<MediaRecord> records;
    if (auto table = PrinterSettings(printer).MediaTable(); table && !table->empty()) {
        records = std::move(*table);
    } else {
        ModelHandle model;
        const auto count = model.get() != 0 ? DifmGetMediaDataCnt(model.get()) : 0;
        if (count <= 0) {
            error = "the printer has no media table and the model's media cannot be had";
            return std::nullopt;
        }
        records.resize(static_cast<std::size_t>(count));
        // As with the papers, a count that differs from the one used for sizing is treated as a
        // failed read.
        if (DifmGetMediaData(model.get(), records.data()) != count) {
            error = "the model's media cannot be read";
            return std::nullopt;
        }
    }
    std::vector<Media> media;
    media.reserve(records.size());
    for (const auto& record : records) media.push_back(FromRecord(record));
    return media;
}

const PaperRecord* FindPaper(const std::vector<PaperRecord>& papers, std::string_view text, std::string& error) {
    // The accessors widen the number to 64 bits, the type of the parsed text, so the comparison
    // mixes no signed and unsigned values.
    return Find(
        papers, text, "paper", "paper", [](const PaperRecord& p) { return std::int64_t{p.paperNumber}; },
        [](const PaperRecord& p) { return std::u16string(FieldText(p.paperName)); }, error);
}

const Media* FindMedia(const std::vector<Media>& media, std::string_view text, std::string& error) {
    return Find(
        media, text, "media", "media", [](const Media& m) { return std::int64_t{m.number}; },
        [](const Media& m) { return m.name; }, error);
}

std::string Millimetres(std::uint32_t tenths) { return Format("%.1f mm", tenths / kTenthsPerMm); }
std::string Inches(std::uint32_t tenths) { return Format("%.2f in", tenths / kTenthsPerInch); }

} // namespace ktr::tool
