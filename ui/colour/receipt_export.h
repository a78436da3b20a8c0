// The receipt-colour export file (".bin"): a 32-bit little-endian byte
// count 8N, then the N 8-byte entries, the N 72-byte names and the N
// 1384-byte device modes, 4 + 1464N bytes in all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/colour/receipt_colours.h"

namespace ktr {

inline constexpr std::size_t kReceiptExportHeaderBytes = 4;
inline constexpr char16_t kReceiptExportFilter[] = u"bin Files (*.bin)";
inline constexpr char16_t kReceiptExportPattern[] = u"*.bin";
inline constexpr char16_t kReceiptExportDefaultName[] = u"ReceiptColor";

std::vector<std::uint8_t> EncodeReceiptExport(const ReceiptColourTable& table);

// The entries of an export file; nullopt with `error` set for a file that
// is shorter than its count requires, whose count is not a multiple of 8,
// or that holds more entries than the printer data can keep.
std::optional<ReceiptColourTable> ParseReceiptExport(std::span<const std::uint8_t> file, std::string& error);

} // namespace ktr
