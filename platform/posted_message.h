// Posting a message to a window: a worker thread tells a dialog what it
// found without touching the dialog. Each message carries its own copy of
// the bytes its long parameter points at, so the sender may go on at once.
//
// On Windows a window is an HWND and posting is PostMessageW with a copy
// the receiver frees. On this machine a window of the headless dialog host
// is a message queue (PostedMessageQueue) that the host drains.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

using WindowHandle = void*;

struct PostedMessage {
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::vector<std::uint8_t> data; // what the long parameter points at; empty for none
};

// False when the window is null or gone.
KTR_PORT_API bool PostWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                    std::span<const std::uint8_t> data);

// The queue behind a window of the headless host; its address is the
// window handle.
class PostedMessageQueue {
public:
    WindowHandle handle() { return this; }
    void Post(PostedMessage message) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(message));
        }
        ready_.notify_one();
    }
    // The next message, waiting at most `timeout`.
    std::optional<PostedMessage> Take(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, timeout, [&] { return !queue_.empty(); })) return std::nullopt;
        PostedMessage m = std::move(queue_.front());
        queue_.pop_front();
        return m;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<PostedMessage> queue_;
};

} // namespace ktr::port
