/*
 * Checks the texts and messages the library serves by number. Text and Message wrap the two-call
 * protocol, first the sizes and then the contents, and verify the returned sizes on the way. Lines
 * and Unescaped read the data files independently of the library, so that each entry can be
 * compared with what a lookup returns. A last test holds the numbers in required_texts.h against
 * the same lookups.
 */
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outside/di/tests/di_fixture.h"
#include "outside/di/tests/required_texts.h"
#include "platform/text.h"

namespace ktr::difm {
namespace {

using Texts = test::ModelTest;

// Sizes are in bytes and exclude the terminator on return, but the capacity passed in must include
// it. A text of five characters reports 10, gets a buffer of 6 units and a capacity of 12, and
// reports 10 again. The 0xFFFF filler proves that the call writes the terminator. An unknown
// number gives a marker text that callers compare against.
std::u16string Text(std::uint64_t h, std::uint32_t id) {
    std::uint32_t bytes = 0;
    if (DifmGetRealDataStr(h, id, nullptr, &bytes) != 1) return u"<missing>";
    std::vector<char16_t> buffer(bytes / 2 + 1, u'\xFFFF');
    std::uint32_t size = bytes + 2;
    EXPECT_EQ(DifmGetRealDataStr(h, id, buffer.data(), &size), 1);
    EXPECT_EQ(size, bytes);
    EXPECT_EQ(buffer[bytes / 2], 0) << "terminated";
    return {buffer.data(), bytes / 2};
}

struct Shown {
    std::u16string text, caption;
    std::uint32_t style = 0;
};
// Text and caption each have their own size, both following the rules of Text. out is assigned
// only after both calls succeed, so a false result leaves it unchanged.
bool Message(std::uint64_t h, std::uint32_t id, Shown& out) {
    std::uint32_t textBytes = 0, captionBytes = 0, style = 0xFFFF;
    if (DifmGetRealDataMsg(h, id, nullptr, &textBytes, nullptr, &captionBytes, &style) != 1) return false;
    std::vector<char16_t> text(textBytes / 2 + 1), caption(captionBytes / 2 + 1);
    std::uint32_t t = textBytes + 2, c = captionBytes + 2;
    if (DifmGetRealDataMsg(h, id, text.data(), &t, caption.data(), &c, &style) != 1) return false;
    EXPECT_EQ(t, textBytes);
    EXPECT_EQ(c, captionBytes);
    out = {{text.data(), t / 2}, {caption.data(), c / 2}, style};
    return true;
}

TEST_F(Texts, TwoCallProtocolAndCutting) {
    const std::u16string name = Text(handle_, 4713);
    ASSERT_NE(name, u"<missing>");
    ASSERT_GT(name.size(), 4u);

    // A buffer too small takes whole characters and a terminator.
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    std::uint32_t size = sizeof small;
    EXPECT_EQ(DifmGetRealDataStr(handle_, 4713, small, &size), 1);
    // The 8 bytes hold three characters and the terminator. The call still succeeds and reports
    // the 6 bytes it kept, not the full length.
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::u16string(small, 3), name.substr(0, 3));
    EXPECT_EQ(small[3], 0);
    // One byte cannot hold even the 2-byte terminator, so this fails instead of cutting the text
    // to nothing.
    size = 1;
    EXPECT_EQ(DifmGetRealDataStr(handle_, 4713, small, &size), 0) << "no room for the terminator";

    std::uint32_t bytes = 0;
    EXPECT_EQ(DifmGetRealDataStr(handle_, 1, nullptr, &bytes), 0) << "unknown number";
    EXPECT_EQ(DifmGetRealDataStr(handle_, 4713, nullptr, nullptr), 0);
}

TEST_F(Texts, MessagesCarryCaptionAndStyle) {
    Shown m;
    ASSERT_TRUE(Message(handle_, 4003, m));
    EXPECT_NE(m.text.find(u"%s"), std::u16string::npos);
    EXPECT_FALSE(m.caption.empty());
    EXPECT_EQ(m.style, kMbYesNo | kMbIconQuestion);
    // A plain text shown as a message is an information box.
    ASSERT_TRUE(Message(handle_, 4713, m));
    EXPECT_EQ(m.text, Text(handle_, 4713));
    EXPECT_EQ(m.style, kMbOk | kMbIconInformation);
    EXPECT_FALSE(Message(handle_, 1, m));
}

// The data files, read the way a person writes them: every entry is served
// exactly as written, and no number appears twice.
std::vector<std::vector<std::string>> Lines(const char* path, std::size_t fields) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<std::vector<std::string>> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> parts;
        std::size_t start = 0;
        // Splits at the first fields - 1 tabs only, so further tabs stay in the last field. With
        // two fields, a number followed by "a", a tab and "b" gives the number and one text
        // containing the tab. A line with too few tabs yields fewer parts, which the callers catch
        // by checking the size.
        for (std::size_t i = 1; i < fields; ++i) {
            const auto tab = line.find('\t', start);
            EXPECT_NE(tab, std::string::npos) << line;
            if (tab == std::string::npos) break;
            parts.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        parts.push_back(line.substr(start));
        lines.push_back(parts);
    }
    return lines;
}

std::u16string Unescaped(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept. An escaped character
        // other than n, r or t stands for itself, so a doubled backslash becomes one.
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        } else {
            out += s[i];
        }
    }
    return FromUtf8(out);
}

TEST_F(Texts, EveryEntryOfTheDataFilesIsServed) {
    // One set serves both files, because a text can also be fetched as a message and the numbers
    // must not collide.
    std::set<std::uint32_t> ids;
    for (const auto& f : Lines(KTR_DI_TEXTS, 2)) {
        ASSERT_EQ(f.size(), 2u);
        const auto id = static_cast<std::uint32_t>(std::stoul(f[0]));
        EXPECT_TRUE(ids.insert(id).second) << "text " << id << " twice";
        EXPECT_EQ(Text(handle_, id), Unescaped(f[1])) << id;
    }
    for (const auto& f : Lines(KTR_DI_MESSAGES, 4)) {
        ASSERT_EQ(f.size(), 4u);
        const auto id = static_cast<std::uint32_t>(std::stoul(f[0]));
        EXPECT_TRUE(ids.insert(id).second) << "message " << id << " twice";
        Shown m;
        ASSERT_TRUE(Message(handle_, id, m)) << id;
        EXPECT_EQ(m.text, Unescaped(f[3])) << id;
        EXPECT_EQ(m.caption, Unescaped(f[1 + 1])) << id;
        // A question is asked with Yes and No.
        if ((m.style & 0xF0) == kMbIconQuestion) {
            EXPECT_EQ(m.style & 0xF, kMbYesNo) << id;
        }
    }
}

TEST_F(Texts, EveryNumberTheDriverUsesIsThere) {
    for (std::uint32_t id : test::kRequiredTexts) {
        EXPECT_NE(Text(handle_, id), u"<missing>") << "text " << id;
    }
    for (const auto& r : test::kRequiredMessages) {
        Shown m;
        ASSERT_TRUE(Message(handle_, r.id, m)) << "message " << r.id;
        // Compared in both directions: a missing %s fails where an insert is expected, and a stray
        // one fails where none is.
        EXPECT_EQ(m.text.find(u"%s") != std::u16string::npos, r.insert) << "message " << r.id;
        if (r.question) {
            EXPECT_EQ(m.style, kMbYesNo | kMbIconQuestion) << "message " << r.id;
        }
    }
}

} // namespace
} // namespace ktr::difm
