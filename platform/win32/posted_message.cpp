// Posting a message to a window on Windows: PostMessageW with a copy of the
// bytes in a block of the process heap, which the receiver frees. Any
// process may post to a window, so the receiver reads and frees only blocks
// that this process posted and has not taken yet; a message from elsewhere
// with the same number carries no data.
#include "platform/win32/windows_api.h" // first: see there

#include "platform/posted_message.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/win32/posted_data.h"
#include "platform/win32/wide.h"

namespace ktr::port {

namespace {

// The block: the byte count, then the bytes.
struct PostedBlock {
    std::uint32_t size;
    std::uint8_t bytes[1];
};
constexpr std::size_t kBlockHeader = offsetof(PostedBlock, bytes);

// The blocks posted and not yet taken.
struct PendingBlocks {
    std::mutex mutex;
    std::unordered_set<const PostedBlock*> blocks;
};

PendingBlocks& Pending() {
    static PendingBlocks pending;
    return pending;
}

void Remember(const PostedBlock* block) {
    std::lock_guard lock(Pending().mutex);
    Pending().blocks.insert(block);
}

// True when `block` was posted here and not taken yet; it is taken now.
bool Forget(const PostedBlock* block) {
    std::lock_guard lock(Pending().mutex);
    return Pending().blocks.erase(block) == 1;
}

} // namespace

bool PostWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::span<const std::uint8_t> data) {
    HWND target = static_cast<HWND>(window);
    if (!target || !::IsWindow(target)) return win32::Fail("no window to post to");
    PostedBlock* block = nullptr;
    if (!data.empty()) {
        block = static_cast<PostedBlock*>(::HeapAlloc(::GetProcessHeap(), 0, kBlockHeader + data.size()));
        if (!block) return win32::Fail("no memory for a posted message");
        block->size = static_cast<std::uint32_t>(data.size());
        std::memcpy(block->bytes, data.data(), data.size());
        Remember(block);
    }
    if (!::PostMessageW(target, message, wParam, reinterpret_cast<LPARAM>(block))) {
        if (block && Forget(block)) ::HeapFree(::GetProcessHeap(), 0, block);
        return win32::Fail("cannot post to the window");
    }
    return true;
}

namespace win32 {

std::vector<std::uint8_t> TakePostedData(LPARAM lParam) {
    auto* block = reinterpret_cast<PostedBlock*>(lParam);
    if (!block || !Forget(block)) return {};
    std::vector<std::uint8_t> data(block->bytes, block->bytes + block->size);
    ::HeapFree(::GetProcessHeap(), 0, block);
    return data;
}

} // namespace win32

} // namespace ktr::port
