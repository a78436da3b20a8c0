// The UI texts and messages of the model, by number. They are kept as data
// files (texts.txt, messages.txt) that the build embeds into the library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ktr::difm {

struct Message {
    std::u16string text; // may hold one %s for the caller's insert
    std::u16string caption;
    std::uint32_t style = 0; // MessageBoxW style
};

// Null when the number is unknown.
const std::u16string* FindText(std::uint32_t id);
const Message* FindMessage(std::uint32_t id);

// Parsing of the data files, exposed for the tests.
// texts: "id<TAB>text" per line; messages: "id<TAB>style<TAB>caption<TAB>text".
// '#' starts a comment line; \n, \r, \t and \\ are escapes in texts.
// style: buttons and icon joined by '+': ok, okcancel, yesno, retrycancel, info,
// warning, error, question. Returns false at the first malformed line and
// names it in `error`.
struct TextData {
    std::unordered_map<std::uint32_t, std::u16string> texts;
    std::unordered_map<std::uint32_t, Message> messages;
};
bool ParseTexts(std::string_view data, TextData& out, std::string& error);
bool ParseMessages(std::string_view data, TextData& out, std::string& error);

} // namespace ktr::difm
