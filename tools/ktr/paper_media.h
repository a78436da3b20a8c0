// A printer's papers and media as a person names them: read from its
// printer data (else the model's tables), and found by number or by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr::tool {

struct Media {
    std::uint32_t number = 0;
    std::u16string name;
    std::uint32_t kind = 0; // the media class the device mode keeps as mediaCode
};

// Nullopt with `error` set when neither the printer nor the model has them.
std::optional<std::vector<PaperRecord>> PrinterPapers(port::PrinterHandle printer, std::string& error);
std::optional<std::vector<Media>> PrinterMedia(port::PrinterHandle printer, std::string& error);

// `text` is a number of the list or a name in it (letter case aside). The
// error names the choices' command ('ktr paper list' ...).
const PaperRecord* FindPaper(const std::vector<PaperRecord>& papers, std::string_view text, std::string& error);
const Media* FindMedia(const std::vector<Media>& media, std::string_view text, std::string& error);

// A length kept in 0.1 mm as "12.5 mm" and as "0.49 in".
std::string Millimetres(std::uint32_t tenths);
std::string Inches(std::uint32_t tenths);

} // namespace ktr::tool
