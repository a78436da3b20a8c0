// Printer-data values as people type and read them: DWORD in decimal or
// 0x-hex, BINARY as hex digits, SZ as UTF-8 text (stored as 16-bit
// little-endian characters without a terminator, as the driver writes
// them).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler.h"

namespace ktr::tool {

// "dword", "binary" or "sz" (any case).
std::optional<port::DataType> ParseTypeName(std::string_view text);
std::string_view TypeName(port::DataType type);

// The stored bytes for a value typed on the command line; nullopt with
// `error` set when the text is not a value of that type.
std::optional<std::vector<std::uint8_t>> ParseValue(port::DataType type, std::string_view text, std::string& error);

// The value as text: DWORD as decimal (and hex with `withHex`), BINARY as
// hex bytes, SZ as its text. With `abbreviateAfter` > 0, BINARY values
// longer than that many bytes show their first bytes and their size.
std::string FormatValue(port::DataType type, std::span<const std::uint8_t> bytes, bool withHex,
                        std::size_t abbreviateAfter);

} // namespace ktr::tool
