// Values typed on the command line and shown back.
#include <gtest/gtest.h>

#include "tools/ktr/value_text.h"

namespace ktr::tool {
namespace {

using port::DataType;
using Bytes = std::vector<std::uint8_t>;

// Checks the conversion between typed text and stored bytes in both directions. Parsing yields
// bytes or a refusal with an error text, and formatting turns bytes back into text according to
// the type. Numbers are stored as four bytes, lowest first, and strings as UTF-16 little-endian
// without a terminator.
TEST(ValueText, ParsesEachTypeOrNamesTheProblem) {
    struct Case {
        DataType type;
        std::string text;
        std::optional<Bytes> bytes; // nullopt: refused
    };
    // An empty text is a valid empty value for Binary and Sz but is refused for Dword. Binary
    // digits must come in adjacent pairs, so "1 2" fails while spaces between pairs are fine. The
    // four-byte UTF-8 character is U+1F642, which becomes the surrogates D83D DE42 and so the
    // bytes 3D D8 42 DE.
    const Case cases[] = {
        {DataType::Dword, "0", Bytes{0, 0, 0, 0}},
        {DataType::Dword, "4294967295", Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
        {DataType::Dword, "0x1e", Bytes{0x1E, 0, 0, 0}},
        {DataType::Dword, "0X12345678", Bytes{0x78, 0x56, 0x34, 0x12}},
        {DataType::Dword, "4294967296", std::nullopt},
        {DataType::Dword, "0x100000000", std::nullopt},
        {DataType::Dword, "99999999999999999999999", std::nullopt},
        {DataType::Dword, "-1", std::nullopt},
        {DataType::Dword, "12a", std::nullopt},
        {DataType::Dword, "0x", std::nullopt},
        {DataType::Dword, "", std::nullopt},
        {DataType::Binary, "", Bytes{}},
        {DataType::Binary, "00 ff\t0A0b", Bytes{0x00, 0xFF, 0x0A, 0x0B}},
        {DataType::Binary, " 01\n02 ", Bytes{1, 2}},
        {DataType::Binary, "0", std::nullopt},
        {DataType::Binary, "1 2", std::nullopt},
        {DataType::Binary, "0g", std::nullopt},
        {DataType::Binary, "0x01", std::nullopt},
        {DataType::Sz, "", Bytes{}},
        {DataType::Sz, "Ab\xC3\xA9", Bytes{'A', 0, 'b', 0, 0xE9, 0}},
        {DataType::Sz, "\xF0\x9F\x99\x82", Bytes{0x3D, 0xD8, 0x42, 0xDE}},
        {DataType::Sz, "bad \xFF", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto bytes = ParseValue(c.type, c.text, error);
        EXPECT_EQ(bytes, c.bytes);
        // An error text must be set exactly when the value is refused.
        EXPECT_EQ(error.empty(), c.bytes.has_value());
    }
}

TEST(ValueText, ShowsValuesByType) {
    EXPECT_EQ(FormatValue(DataType::Dword, Bytes{0x1E, 0, 0, 0}, true, 0), "30 (0x0000001E)");
    EXPECT_EQ(FormatValue(DataType::Dword, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, false, 0), "4294967295");
    EXPECT_EQ(FormatValue(DataType::Binary, Bytes{0, 0xAB, 0x0A}, true, 16), "00 AB 0A");
    // The last argument limits how many bytes are shown; beyond it the total is given.
    EXPECT_EQ(FormatValue(DataType::Binary, Bytes(20, 0x11), true, 4), "11 11 11 11 ... (20 bytes)");
    EXPECT_EQ(FormatValue(DataType::Binary, Bytes{}, true, 4), "");
    // With or without terminator, as different writers store it.
    EXPECT_EQ(FormatValue(DataType::Sz, Bytes{'h', 0, 0xE9, 0}, true, 4), "h\xC3\xA9");
    // Text ends at the first zero unit, so the 'x' after it is dropped.
    EXPECT_EQ(FormatValue(DataType::Sz, Bytes{'h', 0, 0, 0, 'x', 0}, true, 4), "h");
    EXPECT_EQ(ParseTypeName("DWord"), DataType::Dword);
    EXPECT_EQ(ParseTypeName("reg_sz"), std::nullopt);
}

} // namespace
} // namespace ktr::tool
