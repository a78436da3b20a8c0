/*
 * Turns a printer's paper and media lists into the names and sizes IPP uses, and finds the entries
 * again by name or by number. ReadCatalog fills the catalog in list order, with KeywordOf shaping
 * each name and a number added where two would clash. The lookups return pointers into the
 * catalog's own vectors, so a result is valid only while that catalog lives unchanged. TrackingOf
 * stands apart and works from a paper's kind alone.
 */
#include "server/printer_catalog.h"

#include <cstdio>
#include <set>

#include "outside/di/paper_table.h"
#include "platform/text.h"
#include "tools/ktr/paper_media.h"
#include "ui/paper/paper_list.h"

namespace ktr::server {

namespace {

// Record lengths are in 0.1 mm; IPP's are in 0.01 mm.
constexpr int kHundredthsPerTenth = 10;
// Kinds 128 and up are continuous stock.
constexpr std::uint32_t kContinuousBit = 0x80;

int Hundredths(std::uint32_t tenths) { return static_cast<int>(tenths) * kHundredthsPerTenth; }

} // namespace

// The continuous bit is tested before the switch, so 0x81 is Continuous whatever its low bits
// would name. A kind the switch does not list counts as Gap.
Tracking TrackingOf(const PaperRecord& paper) {
    const std::uint32_t kind = paper.paperKind;
    if ((kind & kContinuousBit) != 0) return Tracking::Continuous;
    switch (kind) {
    case difm::kKindContinuous:
    case difm::kKindTag: return Tracking::Continuous;
    case difm::kKindMarkContinuous:
    case difm::kKindMarkLabel:
    case difm::kKindMarkTag:
    case difm::kKindClearMarkContinuous:
    case difm::kKindPerforated:
    case difm::kKindClearMarkLabel: return Tracking::Mark;
    default: return Tracking::Gap; // die-cut labels, on a liner or clear
    }
}

// Every run of other characters becomes one '-', and none is left at either end: "Die-Cut 4x6 (A)"
// gives "die-cut-4x6-a". Bytes of non-ASCII UTF-8 letters are separators too, so a name with no
// ASCII letter or digit ends as "paper".
std::string KeywordOf(const std::string& name) {
    std::string out;
    for (char c : name) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (alnum) {
            out.push_back(c);
        } else if (!out.empty() && out.back() != '-') {
            out.push_back('-');
        }
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? "paper" : out;
}

const CatalogPaper* PrinterCatalog::PaperByName(const std::string& pwgName) const {
    for (const auto& p : papers) {
        if (p.pwgName == pwgName) return &p;
    }
    return nullptr;
}

// Papers without a size are not found here, because ReadCatalog leaves them out.
const CatalogPaper* PrinterCatalog::PaperByNumber(std::uint32_t number) const {
    for (const auto& p : papers) {
        if (p.record.paperNumber == number) return &p;
    }
    return nullptr;
}

// The keyword must be the one ReadCatalog made, with any number it added.
const CatalogMedia* PrinterCatalog::MediaByKeyword(const std::string& keyword) const {
    for (const auto& m : media) {
        if (m.keyword == keyword) return &m;
    }
    return nullptr;
}

const CatalogMedia* PrinterCatalog::MediaByNumber(std::uint32_t number) const {
    for (const auto& m : media) {
        if (m.number == number) return &m;
    }
    return nullptr;
}

std::optional<PrinterCatalog> ReadCatalog(port::PrinterHandle printer, std::string& error) {
    const auto papers = tool::PrinterPapers(printer, error);
    if (!papers) return std::nullopt;
    const auto media = tool::PrinterMedia(printer, error);
    if (!media) return std::nullopt;
    PrinterCatalog catalog;
    std::set<std::string> names;
    for (const PaperRecord& record : *papers) {
        // A paper with either dimension zero has no size to put in its PWG name.
        if (record.paperWidth == 0 || record.paperLength == 0) continue;
        CatalogPaper p;
        p.record = record;
        p.width = Hundredths(record.paperWidth);
        p.length = Hundredths(record.paperLength);
        p.top = Hundredths(record.topMargin);
        p.bottom = Hundredths(record.bottomMargin);
        p.left = Hundredths(record.leftMargin);
        p.right = Hundredths(record.rightMargin);
        // A self-describing PWG name: clients that know nothing of the
        // printer still learn the size from it. Two papers of one name get
        // their numbers added.
        const std::string base = KeywordOf(ToUtf8(FieldText(record.paperName)));
        char size[64];
        // %g drops needless zeros: 1016 by 1500 tenths gives "101.6x150mm".
        std::snprintf(size, sizeof size, "%gx%gmm", record.paperWidth / 10.0, record.paperLength / 10.0);
        std::string name = "custom_" + base + "_" + size;
        // The number goes before the size, which stays the last part: a second "label-a" of that
        // size with number 12 becomes "custom_label-a-12_101.6x150mm". The first in the list keeps
        // the plain name, so names depend on list order.
        if (names.count(name) != 0) name = "custom_" + base + "-" + std::to_string(record.paperNumber) + "_" + size;
        names.insert(name);
        p.pwgName = name;
        catalog.papers.push_back(std::move(p));
    }
    std::set<std::string> keywords;
    for (const auto& m : *media) {
        CatalogMedia entry;
        entry.name = ToUtf8(m.name);
        entry.keyword = KeywordOf(entry.name);
        if (keywords.count(entry.keyword) != 0) entry.keyword += "-" + std::to_string(m.number);
        keywords.insert(entry.keyword);
        entry.number = m.number;
        entry.kind = m.kind;
        catalog.media.push_back(std::move(entry));
    }
    // Tested after the filter, so a list of nothing but sizeless papers fails too. An empty media
    // list is accepted.
    if (catalog.papers.empty()) {
        error = "the printer has no paper with a size";
        return std::nullopt;
    }
    return catalog;
}

} // namespace ktr::server
