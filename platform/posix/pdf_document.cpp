// The PDF port: the drawing itself is in ktrpdf_poppler, loaded from the
// running program's folder the first time a PDF file is opened, so that
// programs which never read one do not load Poppler at start-up.
#include "platform/pdf_document.h"

#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/library.h"
#include "platform/posix/poppler_document.h"

namespace ktr::port {

namespace {

constexpr std::string_view kPdfMagic = "%PDF-";

// Kept for the life of the process: the documents' code lives in it.
PopplerLoadFn PopplerEntry() {
    static const PopplerLoadFn entry = []() -> PopplerLoadFn {
        std::error_code failed;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
        if (failed) return nullptr;
        const LibraryHandle library = LoadLibraryFrom(self.parent_path().u16string(), kPopplerLibrary);
        return library ? reinterpret_cast<PopplerLoadFn>(FindEntryPoint(library, kPopplerLoadName)) : nullptr;
    }();
    return entry;
}

} // namespace

bool LooksLikePdf(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kPdfMagic.size() && std::memcmp(bytes.data(), kPdfMagic.data(), kPdfMagic.size()) == 0;
}

std::unique_ptr<PdfDocument> PdfDocument::Load(std::span<const std::uint8_t> bytes, std::string& error) {
    const PopplerLoadFn load = PopplerEntry();
    if (load == nullptr) {
        error = "PDF files cannot be read: the PDF library of the package (" +
                std::filesystem::path(LibraryFileName(kPopplerLibrary)).string() + ") is missing";
        return nullptr;
    }
    std::unique_ptr<PdfDocument> document(load(bytes.data(), bytes.size(), &error));
    if (!document && error.empty()) error = "the PDF file cannot be read";
    return document;
}

} // namespace ktr::port
