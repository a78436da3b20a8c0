// Texts and messages by number, with the two-call size protocol.
#include <cstring>

#include "outside/di/handles.h"
#include "outside/di/text_table.h"
#include "outside/di/zrt45di.h"

namespace ktr::difm {

namespace {

// The caption of a message that is only a text.
constexpr char16_t kDefaultCaption[] = u"Prismalane KTR-9100E";

// With a null buffer: *bytes = the text's size without terminator. With a
// buffer of *bytes bytes: as much of the text as fits with a terminator
// (whole characters), *bytes = the bytes of text written.
bool Deliver(const std::u16string& text, char16_t* buffer, std::uint32_t* bytes) {
    if (bytes == nullptr) return false;
    const std::uint64_t full = std::uint64_t{text.size()} * sizeof(char16_t);
    if (buffer == nullptr) {
        *bytes = full > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(full);
        return true;
    }
    const std::size_t room = *bytes / sizeof(char16_t);
    if (room == 0) return false;
    const std::size_t n = text.size() < room ? text.size() : room - 1;
    std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    *bytes = static_cast<std::uint32_t>(n * sizeof(char16_t));
    return true;
}

} // namespace

} // namespace ktr::difm

using namespace ktr::difm;

KTR_EXPORT std::int32_t DifmGetRealDataStr(std::uint64_t handle, std::uint32_t id, char16_t* buffer,
                                           std::uint32_t* bytes) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!IsLive(handle)) return 0;
        const std::u16string* text = FindText(id);
        if (text == nullptr) {
            // A message number asked for as a text gives the message's text.
            const Message* message = FindMessage(id);
            if (message == nullptr) return 0;
            text = &message->text;
        }
        return Deliver(*text, buffer, bytes) ? 1 : 0;
    });
}

KTR_EXPORT std::int32_t DifmGetRealDataMsg(std::uint64_t handle, std::uint32_t id, char16_t* text,
                                           std::uint32_t* textBytes, char16_t* caption, std::uint32_t* captionBytes,
                                           std::uint32_t* style) {
    return ktr::Guarded<std::int32_t>(0, [&]() -> std::int32_t {
        if (!IsLive(handle)) return 0;
        const Message* message = FindMessage(id);
        Message fromText;
        if (message == nullptr) {
            // A plain text shown as a message: an information box.
            const std::u16string* plain = FindText(id);
            if (plain == nullptr) return 0;
            fromText = {*plain, kDefaultCaption, kMbOk | kMbIconInformation};
            message = &fromText;
        }
        if (!Deliver(message->text, text, textBytes)) return 0;
        // The caption may be left out altogether.
        if (caption != nullptr || captionBytes != nullptr) {
            if (!Deliver(message->caption, caption, captionBytes)) return 0;
        }
        if (style != nullptr) *style = message->style;
        return 1;
    });
}
