/*
 * Turns the inputs of a print command into a flat list of pages and reads or draws them one at a
 * time. Open has to run first: it fills inputs_ and pages_, and each page keeps the index of its
 * input, which Load and LoadRows follow back without a range check. PDF files and standard input
 * are read during Open, while an image file is only opened by name when its page is asked for.
 * Failures come back as false or nullopt with a message in error.
 */
#include "tools/ktr/print_sources.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/ktr/arguments.h"

namespace ktr::tool {

namespace {

// Reads a whole stream up to `limit` bytes.
bool ReadAll(std::istream& in, const std::string& what, std::vector<std::uint8_t>& out, std::string& error) {
    char buffer[65536];
    out.clear();
    // The last read usually comes up short and sets the fail bit, so gcount decides whether bytes
    // are left to take. With 70000 bytes the loop takes 65536, then 4464, and stops at a third
    // read that gives 0.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        // Checked before the insert, so out never grows past the limit; exactly kMaxInputBytes
        // bytes are still accepted.
        if (out.size() + static_cast<std::size_t>(in.gcount()) > kMaxInputBytes) {
            error = what + " is larger than " + std::to_string(kMaxInputBytes) + " bytes";
            return false;
        }
        out.insert(out.end(), buffer, buffer + in.gcount());
    }
    // Plain end of input sets the eof and fail bits too; only the bad bit tells that reading broke
    // off.
    if (in.bad()) {
        error = "cannot read " + what;
        return false;
    }
    return true;
}

// A file that cannot be opened or has fewer than five bytes is not taken for a PDF, so Open goes
// on without reading it.
bool StartsLikePdf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[5] = {};
    in.read(head, sizeof head);
    return in.gcount() == sizeof head && port::LooksLikePdf({reinterpret_cast<const std::uint8_t*>(head), sizeof head});
}

} // namespace

std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> ParsePageRanges(std::string_view text,
                                                                                    std::string& error) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    std::size_t at = 0;
    // The <= gives the text after a trailing comma its turn: "1," has a second, empty part that
    // goes to ParseInteger instead of being dropped.
    while (at <= text.size()) {
        const auto comma = text.find(',', at);
        const auto part = text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        const auto dash = part.find('-');
        std::int64_t first = 0, last = 0;
        // A single number becomes a range of itself, so "1,3-5" gives {1,1} and {3,5}; a reversed
        // range such as 5-3 fails on first <= last.
        const bool ok = dash == std::string_view::npos
                            ? ParseInteger(part, 1, UINT32_MAX, first) && (last = first, true)
                            : ParseInteger(part.substr(0, dash), 1, UINT32_MAX, first) &&
                                  ParseInteger(part.substr(dash + 1), 1, UINT32_MAX, last) && first <= last;
        if (!ok) {
            error =
                "option --pages takes page numbers from 1 and ranges such as 1,3-5, not '" + std::string(text) + "'";
            return std::nullopt;
        }
        ranges.emplace_back(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return ranges;
}

bool PrintSources::Open(const std::vector<std::string>& inputs,
                        const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges, std::string& error) {
    bool stdinUsed = false;
    for (const auto& path : inputs) {
        Input input;
        input.path = path;
        const bool fromStdin = path == kStandardInput;
        const std::string shown = fromStdin ? std::string("standard input") : path;
        if (fromStdin) {
            if (stdinUsed) {
                error = "standard input ('-') can be printed only once";
                return false;
            }
            stdinUsed = true;
            if (!ReadAll(std::cin, shown, input.bytes, error)) return false;
            if (input.bytes.empty()) {
                error = "standard input is empty";
                return false;
            }
        } else if (StartsLikePdf(path)) {
            std::ifstream in(path, std::ios::binary);
            if (!in || !ReadAll(in, path, input.bytes, error)) {
                if (error.empty()) error = "cannot open " + path;
                return false;
            }
        }
        if (port::LooksLikePdf(input.bytes)) {
            input.pdf = port::PdfDocument::Load(input.bytes, error);
            if (!input.pdf) {
                error = shown + ": " + error;
                return false;
            }
            // Later reads of this input go through input.pdf. clear() alone would keep the
            // capacity, so shrink_to_fit asks for the memory back.
            input.bytes.clear();
            input.bytes.shrink_to_fit();
            const std::uint32_t count = input.pdf->Pages();
            const std::size_t before = pages_.size();
            // The ranges only filter: 5,1-2 gives pages 1, 2 and 5 in document order, and a page
            // in two ranges comes out once.
            for (std::uint32_t p = 1; p <= count; ++p) {
                bool chosen = ranges.empty();
                for (const auto& [first, last] : ranges) chosen = chosen || (p >= first && p <= last);
                // inputs_.size() is the index this input gets when it is pushed at the end of the
                // loop body, so that push has to stay after this one. The stored page counts from
                // 0, the label from 1.
                if (chosen) pages_.push_back({inputs_.size(), p - 1, shown + " page " + std::to_string(p)});
            }
            if (pages_.size() == before) {
                error = shown + " has " + std::to_string(count) + (count == 1 ? " page" : " pages") +
                        ": --pages selects none of them";
                return false;
            }
        } else {
            pages_.push_back({inputs_.size(), 0, shown});
        }
        // The document is named after all its files.
        const std::string name = fromStdin ? shown : std::filesystem::path(path).filename().string();
        documentName_ += (documentName_.empty() ? "" : ", ") + name;
        inputs_.push_back(std::move(input));
    }
    return true;
}

bool PrintSources::Load(std::size_t index, double dpi, port::Image& out, std::string& error) const {
    const Page& page = pages_[index];
    const Input& input = inputs_[page.input];
    if (input.pdf) return input.pdf->Render(page.pdfPage, dpi, out, error);
    if (input.path == kStandardInput) return port::DecodeImage(input.bytes, out, error);
    return port::DecodeImageFile(input.path, out, error);
}

namespace {

// ktr print takes PDF files too: a file that is none of its kinds is told so.
bool NamedKind(std::string& error) {
    // 28 is the length of the searched phrase and must change with it. The result is false in
    // either case, so callers can return it directly as their failure.
    if (error.find("not a PNG, JPEG or PNM image") != std::string::npos)
        error.replace(error.find("not a PNG, JPEG or PNM image"), 28, "not a PNG, JPEG, PNM or PDF file");
    return false;
}

} // namespace

bool PrintSources::LoadRows(std::size_t index, const DevMode& devMode, const render::JobOptions& options,
                            std::unique_ptr<port::ImageRows>& out, std::string& error) const {
    const Page& page = pages_[index];
    const Input& input = inputs_[page.input];
    if (input.pdf) {
        out = render::PdfPageRows(*input.pdf, page.pdfPage, devMode, options, error);
        return out != nullptr;
    }
    if (input.path != kStandardInput) {
        out = port::OpenImageRows(input.path, error);
        return out != nullptr || NamedKind(error);
    }
    port::Image image;
    // Only standard input's image gets here, and Load uses the resolution for PDF pages alone, so
    // the value passed has no effect on it.
    if (!Load(index, devMode.dmYResolution, image, error)) return NamedKind(error);
    out = std::make_unique<port::MemoryImageRows>(std::move(image));
    return true;
}

} // namespace ktr::tool
