// What IPP says about one printer of the store: its papers as PWG media
// sizes, its media types as keywords, and how each maps back to the
// numbers the device mode keeps. Built from the printer's own lists (the
// model's papers and the user's), never from a table of this module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr::server {

// PWG media-tracking by the paper's kind.
enum class Tracking { Continuous, Gap, Mark };
Tracking TrackingOf(const PaperRecord& paper);

struct CatalogPaper {
    std::string pwgName; // custom_NAME_WxHmm
    PaperRecord record;
    // In hundredths of millimetres, as IPP gives them.
    int width = 0, length = 0;
    int top = 0, bottom = 0, left = 0, right = 0;
};

struct CatalogMedia {
    std::string keyword; // the media-type keyword
    std::string name;    // as the printer's list shows it
    std::uint32_t number = 0;
    std::uint32_t kind = 0;
};

struct PrinterCatalog {
    std::vector<CatalogPaper> papers;
    std::vector<CatalogMedia> media;

    const CatalogPaper* PaperByName(const std::string& pwgName) const;
    const CatalogPaper* PaperByNumber(std::uint32_t number) const;
    const CatalogMedia* MediaByKeyword(const std::string& keyword) const;
    const CatalogMedia* MediaByNumber(std::uint32_t number) const;
};

// Reads the printer's lists; nullopt with `error` set when it has none.
std::optional<PrinterCatalog> ReadCatalog(port::PrinterHandle printer, std::string& error);

// A PWG keyword part from a name a person gave: lower case letters,
// digits and single '-' (empty becomes "paper").
std::string KeywordOf(const std::string& name);

} // namespace ktr::server
