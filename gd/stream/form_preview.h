// The preview of a form file: its first page rendered as a 24-bit picture,
// one pixel per dot, the inks of each dot in a fixed colour. The stored-form
// settings draw it scaled into their preview control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/image_codec.h"

namespace ktr::stream {

// Why no picture could be made.
enum class FormPreviewCode : int {
    UnsupportedCompression = 0,
    EmptyPath = 10,
    NotFound = 20,
    NoResult = 30,
    NoPageEnd = 50,
    NoJobStart = 60,
    CannotOpen = 70,
    CannotRead = 80,
    RenderingFailed = 90,
};

struct FormPreview {
    bool rendered = false;
    FormPreviewCode code = FormPreviewCode::NoResult; // when not rendered
    std::string error;                                // when not rendered, for people
    port::Image image;                                // RGB, top-down
};

// The most memory the planes of a previewed page may take.
inline constexpr std::size_t kMaxFormPreviewPageBytes = std::size_t{1} << 30;

// Renders the first page of a form file's bytes (or of a bare command
// stream); a page whose planes would need more than `maxPageBytes` is not
// rendered.
FormPreview RenderFormPreview(std::span<const std::uint8_t> bytes, std::size_t maxPageBytes = kMaxFormPreviewPageBytes);
// Reads the file (within the form-file size limit) and renders it.
FormPreview RenderFormPreview(const std::filesystem::path& path);

} // namespace ktr::stream
