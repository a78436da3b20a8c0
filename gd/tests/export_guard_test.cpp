// No exception crosses an exported entry point: each entry point is driven
// while the allocation it makes at step k fails (k = 0, 1, 2, ...), until
// a run makes no failing allocation at all. Every run must end in the
// entry point's own result, never with an exception in the caller.
//
// The failures are those of this test's thread only (the engine's worker
// threads are left alone), made by this program's replacement of the
// global operator new, which the package's libraries use too.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "cc/mcc4.h"
#include "gd/tests/print_job_fixture.h"
#include "gd/zrt45gd.h"
#include "outside/cp/zrt45cp.h"
#include "outside/di/zrt45di.h"
#include "platform/spooler.h"

// The custom-paper library's entry points, as its callers find them.
extern "C" std::uintptr_t OpenCCPD(void* pageWindow, void* printer, const ktr::PaperRecord* current,
                                   const ktr::ccpd::CallbackRecord* callbacks);
extern "C" std::int32_t CloseCCPD(std::uintptr_t handle);

namespace {

// While tCounting (inside an entry point called by Inside), the tLeft-th
// allocation fails, once per run.
thread_local bool tCounting = false;
thread_local long tLeft = 0;
thread_local bool tFailed = false;

void* Allocate(std::size_t size, std::size_t alignment) {
    if (tCounting && !tFailed && tLeft-- == 0) {
        tFailed = true;
        throw std::bad_alloc();
    }
    if (size == 0) size = 1;
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) & ~(alignment - 1))
                  : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

// Calls an entry point with its allocations counted.
template <typename Call>
auto Inside(Call&& call) {
    struct Stop {
        ~Stop() { tCounting = false; }
    } stop;
    tCounting = true;
    return call();
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace ktr::gd::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Runs `call` with the k-th allocation made inside its entry points
// failing, for every k until a run makes none fail; how many runs had one
// fail.
int Sweep(const char* what, const std::function<void()>& call) {
    int failures = 0;
    for (long k = 0; k < 20000; k += k < 200 ? 1 : k / 50) {
        tFailed = false;
        tLeft = k;
        try {
            call();
        } catch (const std::exception& e) {
            ADD_FAILURE() << what << ": '" << e.what() << "' crossed the entry point at allocation " << k;
            return failures;
        } catch (...) {
            ADD_FAILURE() << what << ": an exception crossed the entry point at allocation " << k;
            return failures;
        }
        if (!tFailed) return failures;
        ++failures;
    }
    ADD_FAILURE() << what << ": still allocating after 20000 allocations";
    return failures;
}

class ExportGuard : public ::testing::Test {
protected:
    void SetUp() override {
        if (kSanitized) GTEST_SKIP() << "the sanitizer owns operator new";
    }
};

TEST_F(ExportGuard, ThePrintEntryPointsKeepAFailedAllocationInside) {
    PrintJobFixture job;
    BandSpec spec;
    job.Run(spec); // sets the record up for a job of one band
    DeviceRecord& dr = job.record();
    std::vector<std::uint8_t> bits(job.SourceBytes(spec), 0xFF);
    dr.bandBits = bits.data();
    // Each run a whole job: open, start, page, band, end, close.
    EXPECT_GT(Sweep("the command library",
                    [&] {
                        if (port::StartDocument(job.printer(), u"guard", u"RAW") == 0) return;
                        void* c = Inside([&] { return OpenCommandTransform(&dr, job.printer()); });
                        if (c) {
                            dr.bandNumber = 1;
                            for (const std::uint32_t channel :
                                 {kChannelStartDocument, kChannelStartPage, kChannelBand, kChannelEndDocument}) {
                                if (Inside([&] { return ExecCommandTransform(c, channel, 0, 0); }) != 1) break;
                            }
                            Inside([&] { return CloseCommandTransform(c); });
                        }
                        port::EndDocument(job.printer());
                    }),
              0);
}

TEST_F(ExportGuard, TheColourEngineEntryPointsKeepAFailedAllocationInside) {
    Mcc4Params p{};
    p.colour.planeCount = kMcc4PlanesColour;
    p.colour.matchingMode = kMcc4MatchingNone;
    p.colour.gammaSelect = 2;
    p.colour.halftoneMethod = kMcc4HalftoneFineErrorDiffusion;
    p.colour.mediaCode = 1;
    p.colour.toneSelect = 255;
    p.colour.processFlags = kMcc4ProcessQuantiseNodes;
    p.lineWidth = 64;
    p.inputFormat = kMcc4InputRgb;
    EXPECT_GT(Sweep("MCC4Init, MCC4Execution, MCC4Close",
                    [&] {
                        std::vector<std::uint8_t> in(4 * 64, 128), out(4 * 8);
                        Mcc4Context* c = Inside([&] { return MCC4Init(&p); });
                        if (!c) return;
                        for (std::uint32_t line = 0; line < 3; ++line) {
                            p.lineIndex = line;
                            Inside([&] { return MCC4Execution(c, in.data(), out.data()); });
                        }
                        Inside([&] { return MCC4Close(c); });
                    }),
              0);
    // A 4 x 2 bitmap and its preview.
    std::vector<std::uint8_t> src(40 + 2 * 12, 90), dst(src.size());
    const std::uint32_t header = 40;
    const std::int32_t width = 4, height = 2;
    const std::uint16_t planes = 1, bits = 24;
    std::memset(src.data(), 0, 40);
    std::memcpy(&src[0], &header, 4);
    std::memcpy(&src[4], &width, 4);
    std::memcpy(&src[8], &height, 4);
    std::memcpy(&src[12], &planes, 2);
    std::memcpy(&src[14], &bits, 2);
    std::memcpy(dst.data(), src.data(), 40);
    ColourBlock block{};
    block.gammaSelect = 1;
    const auto* settings = reinterpret_cast<const std::uint8_t*>(&block) + kMcc4PreviewSettingsOffset;
    Sweep("MCC4Preview", [&] { Inside([&] { return MCC4Preview(src.data(), dst.data(), settings); }); });
}

TEST_F(ExportGuard, TheDeviceInformationAndCustomPaperEntryPointsKeepAFailedAllocationInside) {
    EXPECT_GT(Sweep("DifmMapper, DifmGetRealDataStr, DifmUnMapper",
                    [] {
                        const std::uint64_t model =
                            Inside([] { return DifmMapper(difm::kMapperKind, u"Prismalane KTR-9100E"); });
                        if (model == 0) return;
                        char16_t text[256];
                        std::uint32_t bytes = sizeof text;
                        Inside([&] { return DifmGetRealDataStr(model, 5313, text, &bytes); });
                        Inside([&] { return DifmUnMapper(difm::kMapperKind, model); });
                    }),
              0);
    ccpd::CallbackRecord callbacks{};
    PaperRecord current{};
    EXPECT_GT(Sweep("OpenCCPD, CloseCCPD",
                    [&] {
                        const std::uintptr_t session =
                            Inside([&] { return OpenCCPD(nullptr, nullptr, &current, &callbacks); });
                        if (session) Inside([&] { return CloseCCPD(session); });
                    }),
              0);
}

} // namespace
} // namespace ktr::gd::test
