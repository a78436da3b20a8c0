// What `ktr print` prints: its inputs (image files, PDF files, standard
// input) turned into a list of pages, each drawn when its turn comes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outside/render/render.h"
#include "platform/image_codec.h"
#include "platform/pdf_document.h"

namespace ktr::tool {

// The largest input read from standard input or as a PDF file.
inline constexpr std::size_t kMaxInputBytes = std::size_t{256} << 20;
// The word that stands for standard input.
inline constexpr std::string_view kStandardInput = "-";

// Page numbers from 1: "3", "1-4", "2,5-7". Nullopt with `error` set when
// malformed.
std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> ParsePageRanges(std::string_view text,
                                                                                    std::string& error);

class PrintSources {
public:
    // Reads PDF inputs (and standard input) now, so their page counts are
    // known; image files are read when their page is drawn. `ranges`
    // selects pages of each PDF (all when empty). False with `error` set.
    bool Open(const std::vector<std::string>& inputs,
              const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges, std::string& error);

    std::size_t Pages() const { return pages_.size(); }
    // "label.png", "label.pdf page 2", "standard input".
    const std::string& Label(std::size_t page) const { return pages_[page].label; }
    // Draws page `index` (from 0); PDF pages at `dpi`.
    bool Load(std::size_t index, double dpi, port::Image& out, std::string& error) const;
    // The same read row by row as the job with `devMode` and `options`
    // prints it: an image file is read as its page is printed, a few rows
    // at a time; a PDF page is drawn band by band at the size it prints.
    bool LoadRows(std::size_t index, const DevMode& devMode, const render::JobOptions& options,
                  std::unique_ptr<port::ImageRows>& out, std::string& error) const;
    // The document name of the job: the first input's file name.
    std::string DocumentName() const { return documentName_; }

private:
    struct Input {
        std::string path;
        std::vector<std::uint8_t> bytes;        // standard input's image
        std::unique_ptr<port::PdfDocument> pdf; // a PDF input
    };
    struct Page {
        std::size_t input = 0;
        std::uint32_t pdfPage = 0;
        std::string label;
    };
    std::vector<Input> inputs_;
    std::vector<Page> pages_;
    std::string documentName_;
};

} // namespace ktr::tool
