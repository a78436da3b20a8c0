#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "outside/di/zrt45di.h"
#include "platform/spooler.h"
#include "tests/support/add_printer.h"
#include "tests/support/temp_store.h"
#include "ui/core/records.h"

namespace ktr::difm {
namespace {

TEST(DifmMapper, NamesOfTheModelGiveHandlesThatReleaseOnce) {
    DevMode dm;
    std::memset(&dm, 0, sizeof dm);
    // kModelName must be an array here, not a pointer, so that sizeof covers the whole name with
    // its terminator.
    std::memcpy(dm.dmDeviceName, kModelName, sizeof kModelName);
    const char16_t* names[] = {kModelName, kFamilyName, dm.dmDeviceName};
    for (const char16_t* name : names) {
        const std::uint64_t h = DifmMapper(kMapperKind, name);
        ASSERT_NE(h, 0u);
        // A real answer before the release proves the handle was live, so the -1 below can only
        // come from the release.
        EXPECT_EQ(DifmGetCopiesInf(h), 999);
        EXPECT_EQ(DifmUnMapper(kMapperKind, h), 1);
        EXPECT_EQ(DifmUnMapper(kMapperKind, h), 0) << "released twice";
        EXPECT_EQ(DifmGetCopiesInf(h), -1) << "a released handle is refused";
    }
}

TEST(DifmMapper, RefusesOtherKindsNamesAndHandles) {
    EXPECT_EQ(DifmMapper(126, kModelName), 0u);
    EXPECT_EQ(DifmMapper(kMapperKind, nullptr), 0u);
    EXPECT_EQ(DifmMapper(kMapperKind, u""), 0u);
    EXPECT_EQ(DifmMapper(kMapperKind, u"Prismalane KTR-9100"), 0u);
    EXPECT_EQ(DifmMapper(kMapperKind, u"Some Other Printer"), 0u);
    // A name without a terminator within the bound is not read past it.
    std::vector<char16_t> unterminated(400, u'A');
    // The vector holds 400 units and no zero, so the mapper has to stop looking within 400 units
    // or it would leave the buffer.
    EXPECT_EQ(DifmMapper(kMapperKind, unterminated.data()), 0u);

    const std::uint64_t h = DifmMapper(kMapperKind, kModelName);
    ASSERT_NE(h, 0u);
    // These three failed releases must leave h untouched, because the last one with the right kind
    // still has to return 1.
    EXPECT_EQ(DifmUnMapper(126, h), 0) << "wrong kind does not release";
    EXPECT_EQ(DifmUnMapper(kMapperKind, h + 1), 0) << "never given out";
    EXPECT_EQ(DifmUnMapper(kMapperKind, 0), 0);
    EXPECT_EQ(DifmUnMapper(kMapperKind, h), 1);

    std::uint8_t out[16];
    std::uint32_t length = 0;
    EXPECT_EQ(DifmGetEsc_K(h, sizeof out, out, &length), 0);
    EXPECT_EQ(DifmGetPaperInfo(h, nullptr, 0), 0);
    EXPECT_EQ(DifmGetMediaDataCnt(h), 0);
    std::uint32_t value = 0;
    EXPECT_EQ(DifmLoadRegData(h, kIdRasterSkip, &value, 4), 0);
    std::uint32_t bytes = 0;
    EXPECT_EQ(DifmGetRealDataStr(h, 4713, nullptr, &bytes), 0);
}

TEST(DifmMapper, PrinterOfThisDriverMapsOthersDoNot) {
    test::TempStore store;
    ASSERT_TRUE(test::AddPrinterOn(u"Shipping labels"));
    port::NewPrinter other;
    other.name = u"Office laser";
    other.portName = u"FILE:";
    other.driverName = u"Generic Laser Driver";
    ASSERT_TRUE(port::AddPrinter(other));

    const std::uint64_t h = DifmMapper(kMapperKind, u"Shipping labels");
    EXPECT_NE(h, 0u);
    EXPECT_EQ(DifmUnMapper(kMapperKind, h), 1);
    EXPECT_EQ(DifmMapper(kMapperKind, u"Office laser"), 0u);
    EXPECT_EQ(DifmMapper(kMapperKind, u"No such printer"), 0u);
}

TEST(DifmMapper, ConcurrentMappingGivesDistinctLiveHandles) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    // The outer vector gets its full size before a thread starts, and each thread appends only to
    // its own element, so no lock is needed.
    std::vector<std::vector<std::uint64_t>> handles(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it; the rest can be captured by reference since the
        // threads are joined before those variables go away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::uint64_t h = DifmMapper(kMapperKind, kModelName);
                handles[t].push_back(h);
                // Use and release every other one at once.
                if (i % 2 == 0) {
                    std::uint8_t out[8];
                    std::uint32_t length = 0;
                    EXPECT_EQ(DifmGetEsc_K(h, sizeof out, out, &length), 1);
                    EXPECT_EQ(DifmUnMapper(kMapperKind, h), 1);
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    std::set<std::uint64_t> seen;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            const std::uint64_t h = handles[t][i];
            EXPECT_NE(h, 0u);
            // All 800 handles go into one set, including the 400 already released in the threads,
            // so a value may not be reused even after its release.
            EXPECT_TRUE(seen.insert(h).second) << "handle given out twice";
            if (i % 2 == 1) {
                EXPECT_EQ(DifmUnMapper(kMapperKind, h), 1);
            }
        }
    }
}

} // namespace
} // namespace ktr::difm
