// Notices on this machine: one line on standard error, "NOTICE [title]: text",
// with the text's line breaks turned into spaces so that it stays one line.
#include "platform/user_notice.h"

#include <cstdio>
#include <mutex>

#include "platform/text.h"

namespace ktr::port {

namespace {

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const UserNotice&)>& Hook() {
    static std::function<void(const UserNotice&)> hook;
    return hook;
}

std::string OneLine(const std::u16string& text) {
    std::string line = ToUtf8(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

} // namespace

void NotifyUser(const UserNotice& notice) {
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        if (Hook()) {
            Hook()(notice);
            return;
        }
    }
    const std::string line = "NOTICE [" + OneLine(notice.title) + "]: " + OneLine(notice.text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void SetNoticeHook(std::function<void(const UserNotice&)> hook) {
    std::lock_guard<std::mutex> lock(HookMutex());
    Hook() = std::move(hook);
}

} // namespace ktr::port
