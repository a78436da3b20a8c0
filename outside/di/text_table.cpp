/*
 * Turns the two embedded data blocks into lookup tables and answers searches by number. The first
 * call of FindText or FindMessage makes Data() run both parsers once, and later calls read the
 * finished tables. Each parser hands its block to ForEachLine, whose callback cuts fields off the
 * front of the line, converts them and inserts the entry. A field that does not convert, or a
 * number already present in that table, ends the parse, while the entries read before it stay in
 * the table.
 */
#include "outside/di/text_table.h"

#include <charconv>

#include "outside/di/zrt45di.h"
#include "platform/text.h"

namespace ktr::difm {

// The embedded data files (generated source).
extern const unsigned char kTextsData[];
// The arrays are declared without a bound, so sizeof cannot be used on them here and their lengths
// come as separate constants.
extern const std::size_t kTextsDataSize;
extern const unsigned char kMessagesData[];
extern const std::size_t kMessagesDataSize;

namespace {

// Splits off the part of `line` before the next TAB.
std::string_view NextField(std::string_view& line) {
    const auto tab = line.find('\t');
    std::string_view field = line.substr(0, tab);
    // Without a TAB the whole line is the field and the rest becomes empty; tab + 1 must not be
    // computed from npos, as it would wrap to 0.
    line = tab == std::string_view::npos ? std::string_view{} : line.substr(tab + 1);
    return field;
}

bool ParseId(std::string_view field, std::uint32_t& id) {
    const auto* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, id);
    // The whole field must be digits: "12a" stops before the end, and a value above 32 bits sets
    // ec.
    return ec == std::errc{} && ptr == end && !field.empty();
}

// Works on the UTF-8 bytes before conversion, since a backslash byte never occurs inside a
// multi-byte character. A lone backslash at the end or an unknown escape fails, leaving `out`
// untouched.
bool Unescape(std::string_view in, std::u16string& out) {
    std::string text;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            text += in[i];
            continue;
        }
        if (++i == in.size()) return false;
        switch (in[i]) {
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case '\\': text += '\\'; break;
        default: return false;
        }
    }
    out = FromUtf8(text);
    return true;
}

// ORs the bits of the words together: "okcancel+warning" gives 0x01 | 0x30 = 0x31. An empty field
// succeeds with style 0, the same value as "ok".
bool ParseStyle(std::string_view field, std::uint32_t& style) {
    struct Word {
        std::string_view name;
        std::uint32_t bits;
    };
    constexpr Word kWords[] = {
        {"ok", kMbOk},
        {"okcancel", kMbOkCancel},
        {"yesno", kMbYesNo},
        {"retrycancel", kMbRetryCancel},
        {"info", kMbIconInformation},
        {"warning", kMbIconExclamation},
        {"error", kMbIconStop},
        {"question", kMbIconQuestion},
    };
    style = 0;
    while (!field.empty()) {
        const auto plus = field.find('+');
        const std::string_view word = field.substr(0, plus);
        field = plus == std::string_view::npos ? std::string_view{} : field.substr(plus + 1);
        bool known = false;
        for (const auto& w : kWords) {
            if (w.name == word) {
                style |= w.bits;
                known = true;
            }
        }
        if (!known) return false;
    }
    return true;
}

// Calls `onLine(line)` for every line that is neither empty nor a comment;
// stops and reports the line number when it returns false.
template <typename F>
bool ForEachLine(std::string_view data, std::string& error, F onLine) {
    std::size_t number = 0;
    while (!data.empty()) {
        const auto nl = data.find('\n');
        std::string_view line = data.substr(0, nl);
        data = nl == std::string_view::npos ? std::string_view{} : data.substr(nl + 1);
        // Counted before blank and comment lines are skipped, so the reported number matches the
        // line in the data.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (!onLine(line)) {
            error = "line " + std::to_string(number) + ": " + std::string(line);
            return false;
        }
    }
    return true;
}

// The local static is built once even when several threads call first, and is never changed
// afterwards, so the lookups need no lock.
const TextData& Data() {
    static const TextData data = [] {
        TextData d;
        std::string error;
        // The data files are checked by the tests; a bad line here only
        // leaves the texts after it out.
        ParseTexts({reinterpret_cast<const char*>(kTextsData), kTextsDataSize}, d, error);
        ParseMessages({reinterpret_cast<const char*>(kMessagesData), kMessagesDataSize}, d, error);
        return d;
    }();
    return data;
}

} // namespace

bool ParseTexts(std::string_view data, TextData& out, std::string& error) {
    return ForEachLine(data, error, [&](std::string_view line) {
        std::uint32_t id = 0;
        if (!ParseId(NextField(line), id)) return false;
        std::u16string text;
        if (!Unescape(line, text)) return false;
        return out.texts.emplace(id, std::move(text)).second;
    });
}

bool ParseMessages(std::string_view data, TextData& out, std::string& error) {
    return ForEachLine(data, error, [&](std::string_view line) {
        std::uint32_t id = 0;
        Message m;
        if (!ParseId(NextField(line), id)) return false;
        if (!ParseStyle(NextField(line), m.style)) return false;
        if (!Unescape(NextField(line), m.caption)) return false;
        // A message needs a non-empty text, whereas ParseTexts accepts a number with nothing after
        // it.
        if (line.empty() || !Unescape(line, m.text)) return false;
        return out.messages.emplace(id, std::move(m)).second;
    });
}

// The pointer refers into the static table, so it stays valid after the call and the caller must
// not free it.
const std::u16string* FindText(std::uint32_t id) {
    const auto& texts = Data().texts;
    auto it = texts.find(id);
    return it == texts.end() ? nullptr : &it->second;
}

const Message* FindMessage(std::uint32_t id) {
    const auto& messages = Data().messages;
    auto it = messages.find(id);
    return it == messages.end() ? nullptr : &it->second;
}

} // namespace ktr::difm
