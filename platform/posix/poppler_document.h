// Between the PDF port and the library that draws with Poppler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/pdf_document.h"

#define KTR_POPPLER_API __attribute__((visibility("default")))

namespace ktr::port {

// The library's file name (without extension) and its one entry point:
// PdfDocument::Load's work, the document handed over as a raw pointer that
// the caller owns (null with `*error` set on failure).
inline constexpr char16_t kPopplerLibrary[] = u"ktrpdf_poppler";
inline constexpr char kPopplerLoadName[] = "KtrPopplerLoad";
using PopplerLoadFn = PdfDocument* (*)(const std::uint8_t* bytes, std::size_t size, std::string* error);

std::unique_ptr<PdfDocument> LoadWithPoppler(std::span<const std::uint8_t> bytes, std::string& error);

} // namespace ktr::port
