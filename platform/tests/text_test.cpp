// Text conversion between UTF-8 and 16-bit text: malformed input never
// yields a lone surrogate or a character the bytes do not encode.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace ktr {
namespace {

// Each row goes through FromUtf8, IsValidUtf8 and back through ToUtf8, so the three functions are
// checked against each other as well as against the expected text.
TEST(TextConversion, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        const char* what;
        // Built from a plain literal, so a row's bytes end at the first zero byte.
        std::string bytes;
        std::u16string text;
    };
    // DecodeAt takes one byte when a sequence runs past the end: in "cut short" E2 gives one
    // U+FFFD and the leftover 82, now stray, a second.
    const Case cases[] = {
        {"plain", "Ab\xC3\xA9", u"Ab\u00E9"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"encoded lone high surrogate", "a\xED\xA0\x80z", u"a\uFFFDz"},
        {"encoded lone low surrogate", "\xED\xBF\xBF", u"\uFFFD"},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD"},
        {"overlong NUL", "\xC0\x80", u"\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD"},
        {"overlong four bytes", "\xF0\x80\x80\xAF", u"\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
        {"stray continuation", "\x80x", u"\uFFFDx"},
        {"cut short", "x\xE2\x82", u"x\uFFFD\uFFFD"},
        {"broken by ASCII", "\xE2x", u"\uFFFDx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string text = FromUtf8(c.bytes);
        EXPECT_EQ(text, c.text);
        // Holds only while no row encodes U+FFFD itself (EF BF BD), which is valid yet yields that
        // character.
        EXPECT_EQ(IsValidUtf8(c.bytes), text.find(u'\uFFFD') == std::u16string::npos);
        // Back to UTF-8 it is well-formed.
        EXPECT_TRUE(IsValidUtf8(ToUtf8(text)));
    }
}

TEST(TextConversion, LoneSurrogatesBecomeReplacementCharactersInUtf8) {
    EXPECT_EQ(ToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(ToUtf8(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
    // The pair D83D DE00 is joined first: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, hence four
    // bytes.
    EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

} // namespace
} // namespace ktr
