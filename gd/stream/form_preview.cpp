/*
 * Renders the first page of a form file in two passes over the same bytes. Scan walks the records
 * and refuses input that lacks a needed record or uses an unknown compression, so that the caller
 * gets a specific code. Only then does ReadPages build the page's planes, which RenderPreview
 * turns into the picture. The path overload reads the file first and maps read failures to codes
 * of their own.
 */
#include "gd/stream/form_preview.h"

#include <vector>

#include "gd/stream/form_walk.h"
#include "gd/stream/page_planes.h"
#include "gd/stream/page_preview.h"
#include "gd/stream/raster_decode.h"
#include "outside/di/zrt45di.h"

namespace ktr::stream {

namespace {

// `rendered` keeps its default of false, which is what makes `code` and `error` count.
FormPreview Refused(FormPreviewCode code, std::string error) {
    FormPreview out;
    out.code = code;
    out.error = std::move(error);
    return out;
}

// Before interpreting: the file must hold a page end and a job start, and
// its raster compression must be one the preview decodes. A record that
// cannot be framed ends the scan; what was found before it counts.
FormPreview Scan(std::span<const std::uint8_t> bytes, bool& ok) {
    Reader reader(bytes);
    bool pageEnd = false;
    bool jobStart = false;
    std::optional<std::uint8_t> compression;
    Record r;
    while (reader.Next(r) == Reader::Step::Record) {
        Error ignored;
        if (r.letter == difm::kLetterJobStart) {
            jobStart = true;
        } else if (r.letter == difm::kLetterEnd) {
            End end;
            // End records come in several phases; one that does not decode or has another phase is
            // passed over.
            if (DecodeEnd(r, end, ignored) && end.phase == difm::kPhasePageEnd) pageEnd = true;
        } else if (r.letter == difm::kLetterPrintSetup && !compression) {
            PrintSetup setup;
            // The first print set-up that decodes decides; after one that does not, `compression`
            // is still empty and the next is tried.
            if (DecodePrintSetup(r, setup, ignored)) compression = setup.compression;
        }
    }
    ok = false;
    // The order of the tests picks the code: input with neither record reports NoPageEnd.
    if (!pageEnd) return Refused(FormPreviewCode::NoPageEnd, "the form file holds no page end");
    if (!jobStart) return Refused(FormPreviewCode::NoJobStart, "the form file holds no job start");
    // Without a decoded print set-up there is nothing to refuse here, and the page reader gets its
    // turn.
    if (compression && !KnownCompression(*compression)) {
        return Refused(FormPreviewCode::UnsupportedCompression,
                       "compression mode " + std::to_string(*compression) + " cannot be previewed");
    }
    ok = true;
    return {};
}

} // namespace

FormPreview RenderFormPreview(std::span<const std::uint8_t> bytes, std::size_t maxPageBytes) {
    bool ok = false;
    FormPreview scanned = Scan(bytes, ok);
    if (!ok) return scanned;

    std::optional<PageBitmaps> first;
    Error error;
    PageReadOptions options;
    options.maxPageBytes = maxPageBytes;
    const bool read = ReadPages(
        bytes,
        [&](PageBitmaps& page) {
            first = std::move(page);
            return false; // only the first page is shown
        },
        error, options);
    // Success hangs on whether a page arrived, not on `read`, which only chooses the error text.
    if (!first) {
        return Refused(FormPreviewCode::RenderingFailed, read ? "no page to render" : error.Text());
    }
    FormPreview out;
    std::string why;
    if (!RenderPreview(*first, out.image, why)) return Refused(FormPreviewCode::RenderingFailed, why);
    out.rendered = true;
    return out;
}

FormPreview RenderFormPreview(const std::filesystem::path& path) {
    if (path.empty()) return Refused(FormPreviewCode::EmptyPath, "no form file named");
    std::vector<std::uint8_t> bytes;
    std::string error;
    switch (ReadFormFile(path, bytes, error)) {
    case FormFileRead::Ok: break;
    case FormFileRead::Missing: return Refused(FormPreviewCode::NotFound, error);
    case FormFileRead::Unreadable: return Refused(FormPreviewCode::CannotRead, error);
    }
    // Uses the default plane limit of 1 GiB.
    return RenderFormPreview(bytes);
}

} // namespace ktr::stream
