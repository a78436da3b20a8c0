/*
 * Loads a form file into memory and checks that its records run up to a job end. WalkFormFile
 * takes bytes, not a path, so it works on what ReadFormFile delivered or on any other buffer. It
 * collects the name, pages and raster count as it goes, so an invalid result still holds what was
 * found before the walk stopped.
 */
#include "gd/stream/form_walk.h"

#include <fstream>
#include <system_error>

#include "gd/stream/form_file.h"
#include "outside/di/zrt45di.h"

namespace ktr::stream {

FormFileRead ReadFormFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A status query that fails for another reason is reported as Missing too.
    if (ec || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        error = path.string() + ": no such form file";
        return FormFileRead::Missing;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = path.string() + ": " + ec.message();
        return FormFileRead::Unreadable;
    }
    // Tested before the buffer is allocated, so the limit also bounds the memory taken.
    if (size > kMaxFormFileBytes) {
        error = path.string() + ": " + std::to_string(size) + " bytes, more than a form file may hold (" +
                std::to_string(kMaxFormFileBytes) + ")";
        return FormFileRead::Unreadable;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": cannot be opened";
        return FormFileRead::Unreadable;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that changed size meanwhile is read as far as it was measured.
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        error = path.string() + ": cannot be read";
        return FormFileRead::Unreadable;
    }
    // `out` is replaced only here; after a failure it still holds what the caller passed in.
    out = std::move(bytes);
    return FormFileRead::Ok;
}

FormWalk WalkFormFile(std::span<const std::uint8_t> bytes) {
    FormWalk walk;
    Reader reader(bytes);
    if (!reader.form()) {
        // A reader without a form head may have no message of its own; the walk then supplies one
        // at offset 0, so `error` is never blank.
        walk.error = reader.error().message.empty() ? Error{0, "no form file head"} : reader.error();
        return walk;
    }
    walk.name = reader.form()->name;
    Record r;
    for (;;) {
        switch (reader.Next(r)) {
        case Reader::Step::Failed: walk.error = reader.error(); return walk;
        // Running out of records is a failure as well: only a job end makes the form valid.
        case Reader::Step::End: walk.error = {reader.position(), "no job end"}; return walk;
        case Reader::Step::Record: break;
        }
        if (r.IsRaster()) {
            ++walk.rasterRecords;
        } else if (r.letter == difm::kLetterPageSetup) {
            PageSetup setup;
            Error ignored;
            const bool decoded = DecodePageSetup(r, setup, ignored);
            // A page set-up that does not decode is still listed, with number 0, and does not end
            // the walk.
            walk.pages.push_back({r.offset, decoded ? setup.storedPage : std::uint16_t{0}});
            // This is the first set-up that decodes, so it can belong to a later entry than
            // `pages[0]`.
            if (decoded && !walk.firstPage) walk.firstPage = setup;
        } else if (r.letter == difm::kLetterEnd) {
            End end;
            Error ignored;
            // Other end records, such as a page end, let the walk go on; whatever follows the job
            // end is not looked at.
            if (DecodeEnd(r, end, ignored) && end.phase == difm::kPhaseJobEnd) {
                walk.valid = true;
                return walk;
            }
        }
    }
}

} // namespace ktr::stream
