// Several processes on one store: writers queue instead of failing or
// losing each other's values, and a writer killed at any moment leaves
// every value as it was before or after one whole write.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/posix/tests/store_fixture.h"

namespace ktr::test {
namespace {

// Runs `body` in a child process; its return value is the exit code. The
// parent holds no open store connection when it forks.
template <typename Body>
pid_t Spawn(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        const int code = body();
        std::fflush(stderr);
        _exit(code);
    }
    return child;
}

int ExitCode(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::vector<std::uint8_t> Pattern(std::size_t size, int seed) {
    return std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(seed));
}

constexpr char16_t kShared[] = u"Shared";
constexpr int kValuesPerWriter = 150;

// One writer on a store that may not exist yet: it adds the shared printer
// unless the other writer got there first, then writes its own values.
int Writer(char16_t tag) {
    if (!AddPrinterOn(kShared) && port::LastError().find("exists already") == std::string::npos) {
        std::fprintf(stderr, "add: %s\n", port::LastError().c_str());
        return 1;
    }
    auto handle = port::OpenPrinter(kShared, port::PrinterAccess::Administer);
    if (!handle) {
        std::fprintf(stderr, "open: %s\n", port::LastError().c_str());
        return 1;
    }
    for (int i = 0; i < kValuesPerWriter; ++i) {
        const std::u16string name = std::u16string(1, tag) + u"_" + FromUtf8(std::to_string(i));
        const auto result = port::SetPrinterData(handle, name, port::DataType::Binary, Pattern(512 + i, i));
        // Both also rewrite one value, to contend on the same row.
        const auto shared = port::SetPrinterData(handle, u"LAST", port::DataType::Binary, Pattern(64, tag));
        if (result != port::kOk || shared != port::kOk) {
            std::fprintf(stderr, "set %d: %s\n", i, port::LastError().c_str());
            return 1;
        }
    }
    port::ClosePrinter(handle);
    return 0;
}

TEST(Concurrency, TwoProcessesWriteWithoutLostUpdatesOrBusyErrors) {
    TempStore store; // not created yet: both writers race to create it
    const pid_t a = Spawn([] { return Writer(u'A'); });
    const pid_t b = Spawn([] { return Writer(u'B'); });
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(ExitCode(a), 0);
    EXPECT_EQ(ExitCode(b), 0);

    Printer printer(kShared, port::PrinterAccess::Use);
    ASSERT_TRUE(printer) << port::LastError();
    EXPECT_EQ(port::ListPrinterData(printer.get())->size(), 2u * kValuesPerWriter + 1);
    for (char16_t tag : {u'A', u'B'}) {
        for (int i = 0; i < kValuesPerWriter; ++i) {
            const std::u16string name = std::u16string(1, tag) + u"_" + FromUtf8(std::to_string(i));
            const auto value = ReadValue(printer.get(), name);
            ASSERT_EQ(value.result, port::kOk) << ToUtf8(name);
            EXPECT_EQ(value.bytes, Pattern(512 + i, i)) << ToUtf8(name);
        }
    }
    const auto last = ReadValue(printer.get(), u"LAST").bytes;
    EXPECT_TRUE(last == Pattern(64, 'A') || last == Pattern(64, 'B'));
}

TEST(Concurrency, KilledWriterLeavesEveryValueOldOrNew) {
    TempStore store;
    ASSERT_TRUE(AddPrinterOn(kShared));
    constexpr int kValues = 8;
    auto name = [](int k) { return u"V" + FromUtf8(std::to_string(k)); };

    // Each round rewrites every value with one byte and a size of its own;
    // a torn write would mix bytes or sizes of two rounds.
    for (int run = 0; run < 3; ++run) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = Spawn([&] {
            close(ready[0]);
            auto printer = port::OpenPrinter(kShared, port::PrinterAccess::Administer);
            if (!printer) return 1;
            for (int round = 1;; ++round) {
                const int mark = round % 251; // one byte
                for (int k = 0; k < kValues; ++k) {
                    const auto size = static_cast<std::size_t>(4096 + (mark % 17) * 100);
                    if (port::SetPrinterData(printer, name(k), port::DataType::Binary, Pattern(size, mark)) !=
                        port::kOk) {
                        return 1;
                    }
                }
                if (round == 1 && write(ready[1], "x", 1) != 1) return 1;
            }
        });
        ASSERT_GT(child, 0);
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        usleep(static_cast<useconds_t>(1000 * (5 + 10 * run)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        Printer printer(kShared, port::PrinterAccess::Use);
        ASSERT_TRUE(printer) << port::LastError();
        for (int k = 0; k < kValues; ++k) {
            const auto value = ReadValue(printer.get(), name(k));
            ASSERT_EQ(value.result, port::kOk);
            ASSERT_FALSE(value.bytes.empty());
            const int mark = value.bytes[0];
            EXPECT_EQ(value.bytes, Pattern(4096 + (mark % 17) * 100, mark)) << "value " << k << ", run " << run;
        }
    }
    // The store still takes writes after the kills.
    Printer printer(kShared, port::PrinterAccess::Administer);
    EXPECT_EQ(port::SetPrinterData(printer.get(), u"V0", port::DataType::Dword, Bytes({1, 0, 0, 0})), port::kOk);
}

} // namespace
} // namespace ktr::test
