/*
 * Checks that a worker thread can post messages to a dialog's window and that the dialog's
 * controller receives them in order. Posting only queues a message; it reaches Posted when the
 * test calls DeliverPosted on its own thread, one message for each call. The recorder writes into
 * a vector owned by the test.
 */
#include "platform/posted_message.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/posix/headless/headless_dialog.h"

namespace ktr::port {
namespace {

// Holds its own copy of the bytes, so a record stays valid after the span given to Posted has
// gone.
struct Received {
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::vector<std::uint8_t> data;
};

// Keeps what reaches its Posted, and the window workers post to.
class Recorder : public DialogController {
public:
    // Keeps a reference, so the vector must outlive the recorder; the test declares it before the
    // dialog for that reason.
    explicit Recorder(std::vector<Received>& got) : got_(got) {}
    void Initialise(Dialog& dialog) override { window = dialog.MessageWindow(); }
    void Posted(std::uint32_t message, std::uintptr_t wParam, std::span<const std::uint8_t> data) override {
        got_.push_back({message, wParam, {data.begin(), data.end()}});
    }
    WindowHandle window = nullptr;

private:
    std::vector<Received>& got_;
};

TEST(PostedMessage, AWorkerThreadReachesTheControllerWithItsOwnCopyInOrder) {
    std::vector<Received> got;
    headless::HeadlessDialog dialog(Size{200, 100});
    auto recorder = std::make_unique<Recorder>(got);
    // Ownership moves into the dialog with Open, so this plain pointer is kept to reach the window
    // afterwards.
    Recorder* r = recorder.get();
    dialog.Open(std::move(recorder));
    ASSERT_NE(r->window, nullptr);

    std::thread worker([window = r->window] {
        std::vector<std::uint8_t> bytes = {3, 0};
        EXPECT_TRUE(PostWindowMessage(window, 0x8003, 3, bytes));
        bytes = {0xEE, 0xEE}; // the message keeps what was posted
        EXPECT_TRUE(PostWindowMessage(window, 0x8002, 0, {}));
    });
    worker.join();
    ASSERT_TRUE(dialog.DeliverPosted(std::chrono::milliseconds(1000)));
    ASSERT_TRUE(dialog.DeliverPosted(std::chrono::milliseconds(1000)));
    EXPECT_FALSE(dialog.DeliverPosted(std::chrono::milliseconds(10)));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, 0x8003u);
    EXPECT_EQ(got[0].wParam, 3u);
    EXPECT_EQ(got[0].data, (std::vector<std::uint8_t>{3, 0}));
    EXPECT_EQ(got[1].message, 0x8002u);
    EXPECT_TRUE(got[1].data.empty());
    EXPECT_FALSE(PostWindowMessage(nullptr, 0x8002, 0, {}));
}

} // namespace
} // namespace ktr::port
