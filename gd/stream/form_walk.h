// Form files as the stored-form settings see them: the file read whole
// within a size limit, the validity walk over its records, and what the walk
// learns on the way (the form's name, its stored pages, the first page
// set-up).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gd/stream/stream_fields.h"
#include "gd/stream/stream_reader.h"

namespace ktr::stream {

// Form files larger than this are refused before they are read.
inline constexpr std::uintmax_t kMaxFormFileBytes = std::uintmax_t{256} << 20;

enum class FormFileRead {
    Ok,
    Missing,    // no such file, or a folder
    Unreadable, // cannot be opened or read, or larger than the limit
};

// Reads the whole file into `out`; `error` says why when it fails.
FormFileRead ReadFormFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out, std::string& error);

struct StoredPage {
    std::size_t offset = 0; // of the page set-up record
    std::uint16_t number = 0;
};

struct FormWalk {
    bool valid = false; // a form-file head and records up to a job end
    Error error;        // why not valid
    std::u16string name;
    std::vector<StoredPage> pages;
    std::optional<PageSetup> firstPage; // the first page set-up, when it decodes
    std::uint32_t rasterRecords = 0;
};

// The validity walk: the head must be there; from offset 76 every record is
// skipped by its framing (raster records with their counter blocks), page
// set-ups are noted, and a job end ends the walk with success. Anything
// else ends it as invalid, with the offset where reading stopped.
FormWalk WalkFormFile(std::span<const std::uint8_t> bytes);

} // namespace ktr::stream
