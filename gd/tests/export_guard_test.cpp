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
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cc/mcc4.h"
#include "gd/tests/print_job_fixture.h"
#include "gd/zrt45gd.h"
#include "outside/an/zrt45an.h"
#include "outside/cp/zrt45cp.h"
#include "outside/di/zrt45di.h"
#include "outside/gs/setting_items.h"
#include "outside/gs/zrt45gs.h"
#include "outside/pc/zrt45pc.h"
#include "outside/printer/printer_replies.h"
#include "platform/modal_dialog.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/posix/headless/headless_host.h"
#include "platform/posted_message.h"
#include "platform/spooler.h"
#include "tests/support/simulated_printer.h"
#include "ui/core/model_handle.h"
#include "ui/zrt45ui.h"

// The custom-paper library's entry points, as its callers find them.
extern "C" std::uintptr_t OpenCCPD(void* pageWindow, void* printer, const ktr::PaperRecord* current,
                                   const ktr::ccpd::CallbackRecord* callbacks);
extern "C" std::int32_t SetCCPDPaperTypeInfo(std::uintptr_t handle, std::uint32_t count, std::uint32_t features,
                                             const void* info);
extern "C" std::int32_t DispCCPD(std::uintptr_t handle, ktr::ccpd::DialogState* state, std::uint32_t);
extern "C" std::int32_t CloseCCPD(std::uintptr_t handle);

namespace {

// While tCounting (inside an entry point called by Inside), the tLeft-th
// allocation fails, once per run.
thread_local bool tCounting = false;
// Counted allocations that still succeed before the failing one. Sweep sets it to k, so with k = 2
// two allocations pass and the third throws.
thread_local long tLeft = 0;
// Stays set for the rest of the run once the failure is thrown. It keeps a run to one failure, and
// tells Sweep whether step k was reached.
thread_local bool tFailed = false;

// Common body of the operator new forms below. It must not use new itself, and takes memory only
// from malloc or aligned_alloc, so that free() suits every pointer it returns.
void* Allocate(std::size_t size, std::size_t alignment) {
    // The tests are in this order so that the countdown moves only for counted allocations: those
    // made outside Inside, or on another thread, use up no step. With tLeft = 1 the first
    // allocation sees 1 and passes, the second sees 0 and throws.
    if (tCounting && !tFailed && tLeft-- == 0) {
        // Set before the throw, so that allocations made while the exception is handled, such as
        // for a message, succeed again.
        tFailed = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which the check below would take for exhausted memory, while
    // operator new owes its caller a non-null pointer even for zero bytes.
    if (size == 0) size = 1;
    // The size for aligned_alloc is rounded up to a multiple of the alignment, a power of two: 100
    // bytes at 64 become (100 + 63) & ~63 = 128. An alignment of 0, as the plain forms pass, takes
    // the malloc path.
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) & ~(alignment - 1))
                  : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

// Calls an entry point with its allocations counted.
template <typename Call>
auto Inside(Call&& call) {
    // Ends the counting on return and on an exception alike, so that the reports and checks of the
    // test itself are not made to fail. It sets false instead of restoring the earlier value: when
    // calls nest, what follows the inner one inside the outer is no longer counted.
    struct Stop {
        ~Stop() { tCounting = false; }
    } stop;
    tCounting = true;
    // The result is built before `stop` is destroyed, so an allocation needed for it still counts.
    return call();
}

} // namespace

// The forms without an alignment argument pass 0, which Allocate reads as the default alignment.
void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
// A nothrow form has to answer null where the others throw. A step that lands here counts as a
// failure all the same, because Allocate sets tFailed before this catch turns the exception into
// null.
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
// The sized and aligned forms are replaced along with the plain ones, so that whichever the
// compiler picks, a block from Allocate goes back to free().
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
// This test has an #if of its own because a preprocessor without __has_feature could not parse the
// call if it stood in the #elif above.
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
    // Each k up to 200 is tried, then the step grows to k / 50: 200 is followed by 204, and near
    // 1000 the step is about 20. Long calls are thus sampled beyond the first 200 allocations. The
    // quotient is at least 4 there, so the loop moves on.
    for (long k = 0; k < 20000; k += k < 200 ? 1 : k / 50) {
        // Both values are armed again for each run; a tFailed left from the run before would keep
        // the next failure from being thrown.
        tFailed = false;
        tLeft = k;
        try {
            call();
        } catch (const std::exception& e) {
            // Unwinding has already run Inside's guard, so building this report is not counted.
            // The sweep stops at the first escape and gives one report instead of one for each
            // later k.
            ADD_FAILURE() << what << ": '" << e.what() << "' crossed the entry point at allocation " << k;
            return failures;
        } catch (...) {
            ADD_FAILURE() << what << ": an exception crossed the entry point at allocation " << k;
            return failures;
        }
        // A run that meets no failure made at most k counted allocations, so the sweep is
        // complete. A call with 4 of them fails at k = 0 to 3, passes whole at k = 4, and 4 is
        // returned.
        if (!tFailed) return failures;
        ++failures;
    }
    ADD_FAILURE() << what << ": still allocating after 20000 allocations";
    return failures;
}

// One entry point (or a short sequence of them) of a table, and whether
// the records given take it far enough inside to allocate; with them, a
// sweep that meets no allocation means the call no longer reaches its work.
struct Entry {
    // Only the pointer is kept, so the text must outlive the table, as a string literal does.
    const char* name;
    std::function<void()> call;
    // False drops only the demand for at least one failed allocation; the sweep runs in either
    // case.
    bool allocates = true;
};

void SweepEach(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        // The whole lambda is counted, not just the exported call in it. An entry that allocates
        // on its own, outside the library, would throw through Sweep and be reported as if the
        // entry point had let the exception out.
        const int failures = Sweep(e.name, [&] { Inside(e.call); });
        if (e.allocates) {
            EXPECT_GT(failures, 0) << e.name << " allocated nothing";
        }
    }
}

class ExportGuard : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from this function alone; the framework then leaves out the test
        // body.
        if (kSanitized) GTEST_SKIP() << "the sanitizer owns operator new";
    }
};

TEST_F(ExportGuard, ThePrintEntryPointsKeepAFailedAllocationInside) {
    PrintJobFixture job;
    BandSpec spec;
    job.Run(spec); // sets the record up for a job of one band
    DeviceRecord& dr = job.record();
    std::vector<std::uint8_t> bits(job.SourceBytes(spec), 0xFF);
    // The record holds the bare address, so `bits` must stay alive and keep its size until the
    // last run of the sweep.
    dr.bandBits = bits.data();
    // Each run a whole job: open, start, page, band, end, close.
    EXPECT_GT(Sweep("the command library",
                    [&] {
                        // The document is opened and ended outside Inside, so the failing step
                        // always falls in the command library and not in this set-up. Each run has
                        // a document of its own.
                        if (port::StartDocument(job.printer(), u"guard", u"RAW") == 0) return;
                        void* c = Inside([&] { return OpenCommandTransform(&dr, job.printer()); });
                        if (c) {
                            // Set in each run, so that a job starts at band 1 whatever the
                            // previous run left in the record.
                            dr.bandNumber = 1;
                            for (const std::uint32_t channel :
                                 {kChannelStartDocument, kChannelStartPage, kChannelBand, kChannelEndDocument}) {
                                // A result other than 1 is a valid outcome of a failed allocation:
                                // the remaining channels are dropped, but the context is still
                                // closed and the document ended, so that nothing stays open for
                                // the next k.
                                if (Inside([&] { return ExecCommandTransform(c, channel, 0, 0); }) != 1) break;
                            }
                            Inside([&] { return CloseCommandTransform(c); });
                        }
                        port::EndDocument(job.printer());
                    }),
              0);
}

TEST_F(ExportGuard, TheColourEngineEntryPointsKeepAFailedAllocationInside) {
    // The record has to outlive each engine context made from it: MCC4Init gets its address, and
    // the loop below tells the engine the current line by writing to it.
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
                        // Made outside Inside, so these never fail. The input is 64 pixels of 4
                        // bytes; the output is 4 planes of 64 / 8 = 8 bytes each.
                        std::vector<std::uint8_t> in(4 * 64, 128), out(4 * 8);
                        Mcc4Context* c = Inside([&] { return MCC4Init(&p); });
                        // A null context is the engine's own way to report the failure, and leaves
                        // nothing to run or close.
                        if (!c) return;
                        for (std::uint32_t line = 0; line < 3; ++line) {
                            // MCC4Execution takes no line number as an argument, so it is put in
                            // the shared record before each call.
                            p.lineIndex = line;
                            Inside([&] { return MCC4Execution(c, in.data(), out.data()); });
                        }
                        Inside([&] { return MCC4Close(c); });
                    }),
              0);
    // A 4 x 2 bitmap and its preview.
    std::vector<std::uint8_t> src(40 + 2 * 12, 90), dst(src.size());
    // The fields are those of a 40-byte bitmap header. A row of 4 pixels at 24 bits is 12 bytes,
    // already a multiple of 4, so two rows bring the buffer to 40 + 24 = 64 bytes.
    const std::uint32_t header = 40;
    const std::int32_t width = 4, height = 2;
    const std::uint16_t planes = 1, bits = 24;
    // The vector was filled with 90 throughout. Header fields not written below must read as 0,
    // and only the pixels keep the fill.
    std::memset(src.data(), 0, 40);
    std::memcpy(&src[0], &header, 4);
    std::memcpy(&src[4], &width, 4);
    std::memcpy(&src[8], &height, 4);
    std::memcpy(&src[12], &planes, 2);
    std::memcpy(&src[14], &bits, 2);
    // The target carries the same header as the source, so both describe a picture of the same
    // size and depth.
    std::memcpy(dst.data(), src.data(), 40);
    ColourBlock block{};
    block.gammaSelect = 1;
    // The preview is given an address within the colour block, not its start, so `block` has to
    // stay in place during the sweep.
    const auto* settings = reinterpret_cast<const std::uint8_t*>(&block) + kMcc4PreviewSettingsOffset;
    // The count is not checked here: the sweep fails on an escaping exception, but a preview that
    // allocates nothing passes.
    Sweep("MCC4Preview", [&] { Inside([&] { return MCC4Preview(src.data(), dst.data(), settings); }); });
}

TEST_F(ExportGuard, TheDeviceInformationAndCustomPaperEntryPointsKeepAFailedAllocationInside) {
    EXPECT_GT(Sweep("DifmMapper, DifmGetRealDataStr, DifmUnMapper",
                    [] {
                        const std::uint64_t model =
                            Inside([] { return DifmMapper(difm::kMapperKind, u"Prismalane KTR-9100E"); });
                        // 0 is the mapper's failure result; there is then no handle to query or to
                        // unmap.
                        if (model == 0) return;
                        char16_t text[256];
                        // The size is in bytes, 512 for 256 UTF-16 units. It is passed by address,
                        // and as a local of the lambda it starts afresh in each run.
                        std::uint32_t bytes = sizeof text;
                        Inside([&] { return DifmGetRealDataStr(model, 5313, text, &bytes); });
                        // Reached even when the query above met the failure, so that handles do
                        // not pile up over the runs.
                        Inside([&] { return DifmUnMapper(difm::kMapperKind, model); });
                    }),
              0);
    ccpd::CallbackRecord callbacks{};
    PaperRecord current{};
    EXPECT_GT(Sweep("OpenCCPD, CloseCCPD",
                    [&] {
                        const std::uintptr_t session =
                            Inside([&] { return OpenCCPD(nullptr, nullptr, &current, &callbacks); });
                        // A zero session means the open itself failed. When the open succeeds, the
                        // close is counted as well, and the failing step moves into it once k has
                        // passed the allocations of the open.
                        if (session) Inside([&] { return CloseCCPD(session); });
                    }),
              0);
}

TEST_F(ExportGuard, TheDeviceInformationQueriesKeepAFailedAllocationInside) {
    PrintJobFixture job; // a device mode for the page setting
    std::vector<std::uint8_t> block(256, 0), buffer(1 << 16);
    std::uint32_t length = 0;
    const std::uint32_t capacity = static_cast<std::uint32_t>(buffer.size());
    // Queries such as DifmGetPaperInfo get this address without a size, so the buffer must be
    // larger than whatever they write; the DifmGetEsc_ calls are also told its capacity.
    std::uint8_t* out = buffer.data();
    char16_t text[512], caption[128];
    std::uint32_t textBytes = sizeof text, captionBytes = sizeof caption, style = 0, value[2] = {};
    // Each query takes the handle as a parameter because the table is built before the model is
    // mapped.
    const std::vector<std::pair<const char*, std::function<void(std::uint64_t)>>> queries = {
        {"DifmGetRealDataMsg",
         [&](std::uint64_t h) { DifmGetRealDataMsg(h, 4001, text, &textBytes, caption, &captionBytes, &style); }},
        {"DifmLoadRegData", [&](std::uint64_t h) { DifmLoadRegData(h, difm::kIdDefaultResolution, value, 8); }},
        {"DifmLoadDefValues", [&](std::uint64_t h) { DifmLoadDefValues(h, difm::kIdPaperNum, value, 4); }},
        {"DifmGetPaperInfo", [&](std::uint64_t h) { DifmGetPaperInfo(h, out, 1); }},
        {"DifmGetMediaDataCnt", [&](std::uint64_t h) { DifmGetMediaDataCnt(h); }},
        {"DifmGetMediaData", [&](std::uint64_t h) { DifmGetMediaData(h, out); }},
        {"DifmGetCopiesInf", [&](std::uint64_t h) { DifmGetCopiesInf(h); }},
        {"DifmGetEnumResolutionsInf", [&](std::uint64_t h) { DifmGetEnumResolutionsInf(h, out); }},
        {"DifmGetResolutionInf", [&](std::uint64_t h) { DifmGetResolutionInf(h, out); }},
        {"DifmGetColorMophingInf", [&](std::uint64_t h) { DifmGetColorMophingInf(h, out); }},
        {"DifmGetColorMophingMcc3Inf", [&](std::uint64_t h) { DifmGetColorMophingMcc3Inf(h, out); }},
        {"DifmGetGammaInf", [&](std::uint64_t h) { DifmGetGammaInf(h, out); }},
        {"DifmGetGammaMcc3Inf", [&](std::uint64_t h) { DifmGetGammaMcc3Inf(h, out); }},
        {"DifmGetCurveMcc3Inf", [&](std::uint64_t h) { DifmGetCurveMcc3Inf(h, out); }},
        {"DifmGetMatchingMcc3Inf", [&](std::uint64_t h) { DifmGetMatchingMcc3Inf(h, out); }},
        {"DifmGetTargetTypeInf", [&](std::uint64_t h) { DifmGetTargetTypeInf(h, out); }},
        {"DifmGetNupInf", [&](std::uint64_t h) { DifmGetNupInf(h, out); }},
        {"DifmGetBinNamesInf", [&](std::uint64_t h) { DifmGetBinNamesInf(h, out); }},
        {"DifmGetDeviceCapsMinExtentInf", [&](std::uint64_t h) { DifmGetDeviceCapsMinExtentInf(h, out); }},
        {"DifmGetDeviceCapsMaxExtentInf", [&](std::uint64_t h) { DifmGetDeviceCapsMaxExtentInf(h, out); }},
        {"DifmGetDuplexInf", [&](std::uint64_t h) { DifmGetDuplexInf(h); }},
        {"DifmGetTrueTypeInf", [&](std::uint64_t h) { DifmGetTrueTypeInf(h); }},
        {"DifmGetOrientationInf", [&](std::uint64_t h) { DifmGetOrientationInf(h); }},
        {"DifmGetCollateInf", [&](std::uint64_t h) { DifmGetCollateInf(h); }},
        {"DifmGetPrintRateInf", [&](std::uint64_t h) { DifmGetPrintRateInf(h); }},
        {"DifmGetPrintRateUnitInf", [&](std::uint64_t h) { DifmGetPrintRateUnitInf(h); }},
        {"DifmGetPrintRatePPMInf", [&](std::uint64_t h) { DifmGetPrintRatePPMInf(h); }},
        {"DifmGetPrinterMemInf", [&](std::uint64_t h) { DifmGetPrinterMemInf(h); }},
        {"DifmGetStapleInf", [&](std::uint64_t h) { DifmGetStapleInf(h); }},
        {"DifmGetColorDeviceInf", [&](std::uint64_t h) { DifmGetColorDeviceInf(h); }},
        {"DifmGetEsc_K", [&](std::uint64_t h) { DifmGetEsc_K(h, capacity, out, &length); }},
        {"DifmGetEsc_b", [&](std::uint64_t h) { DifmGetEsc_b(h, capacity, out, &length, 1); }},
        {"DifmGetEsc_p", [&](std::uint64_t h) { DifmGetEsc_p(h, capacity, out, &length, &job.devMode(), 0); }},
        {"DifmGetEsc_n", [&](std::uint64_t h) { DifmGetEsc_n(h, capacity, out, &length, 1); }},
        {"DifmGetEsc_u", [&](std::uint64_t h) { DifmGetEsc_u(h, capacity, out, &length, 64, 1); }},
        {"DifmGetEsc_e", [&](std::uint64_t h) { DifmGetEsc_e(h, capacity, out, &length, 8); }},
        {"DifmGetEsc_E", [&](std::uint64_t h) { DifmGetEsc_E(h, capacity, out, &length, 1); }},
        {"DifmGetEsc_f", [&](std::uint64_t h) { DifmGetEsc_f(h, capacity, out, &length, 16); }},
        {"DifmGetEsc_F", [&](std::uint64_t h) { DifmGetEsc_F(h, capacity, out, &length, 16); }},
        {"DifmGetEsc_s", [&](std::uint64_t h) { DifmGetEsc_s(h, capacity, out, &length, 1, 0); }},
        {"DifmGetEsc_c", [&](std::uint64_t h) { DifmGetEsc_c(h, capacity, out, &length, 0); }},
        {"DifmGetEsc_z", [&](std::uint64_t h) { DifmGetEsc_z(h, capacity, out, &length, block.data()); }},
        {"DifmGetEsc_m", [&](std::uint64_t h) { DifmGetEsc_m(h, capacity, out, &length, block.data()); }},
    };
    // Mapped once and outside Inside, so that a sweep fails only the allocations of the query it
    // names.
    const std::uint64_t model = DifmMapper(difm::kMapperKind, u"Prismalane KTR-9100E");
    ASSERT_NE(model, 0u);
    for (const auto& [name, query] : queries) {
        // clang 14 cannot capture a structured binding: a plain reference.
        const auto& run = query;
        // The number of failures is ignored, so a query that allocates nothing ends after its one
        // run at k = 0.
        Sweep(name, [&] { Inside([&] { run(model); }); });
    }
    DifmUnMapper(difm::kMapperKind, model);
}

TEST_F(ExportGuard, TheRemainingEngineCommandAndCustomPaperEntryPointsKeepAFailedAllocationInside) {
    Mcc4Params p{};
    p.colour.planeCount = kMcc4PlanesColour;
    p.colour.matchingMode = kMcc4MatchingNone;
    p.colour.gammaSelect = 2;
    p.colour.halftoneMethod = kMcc4HalftoneFineErrorDiffusion;
    p.colour.mediaCode = 1;
    p.colour.toneSelect = 255;
    p.lineWidth = 64;
    p.inputFormat = kMcc4InputRgb;
    // The context is made and closed outside Inside here, which leaves the reset as the only call
    // whose allocations fail.
    EXPECT_GT(Sweep("MCC4Reset",
                    [&] {
                        Mcc4Context* c = MCC4Init(&p);
                        if (!c) return;
                        // The result replaces the old pointer, as the reset may answer with null;
                        // the context is closed below only when one came back.
                        c = Inside([&] { return MCC4Reset(c, &p); });
                        if (c) MCC4Close(c);
                    }),
              0);

    PrintJobFixture job;
    BandSpec spec;
    job.Run(spec);
    DeviceRecord& dr = job.record();
    Sweep("CloseCommandTransformPDEV", [&] {
        // Closing uses the context up, so each run opens another; the open is not counted.
        void* c = OpenCommandTransform(&dr, job.printer());
        if (!c) return;
        // It closes the context; one it could not close is still open.
        if (Inside([&] { return CloseCommandTransformPDEV(c, &dr); }) != 1) CloseCommandTransform(c);
    });

    ccpd::CallbackRecord callbacks{};
    PaperRecord current{};
    // Zeros serve as the paper information here: what matters is that the call returns, not
    // whether it accepts them.
    std::vector<std::uint8_t> info(4096, 0);
    Sweep("SetCCPDPaperTypeInfo", [&] {
        const std::uintptr_t session = OpenCCPD(nullptr, nullptr, &current, &callbacks);
        if (!session) return;
        Inside([&] { return SetCCPDPaperTypeInfo(session, 1, 0, info.data()); });
        CloseCCPD(session);
    });

    // The dialog on a list of the custom-size entry alone, cancelled as
    // soon as it shows.
    headless::SetModalDriver(
        [](headless::HeadlessDialog& dialog, std::uint32_t) { port::EndModalDialog(dialog, port::kCommandCancel); });
    std::vector<std::int32_t> limits(ccpd::kPaperTypeBlocks * ccpd::kPaperTypeBlockValues, 0);
    limits[0] = 1; // one paper class
    // state.papers points into this vector, so it must not be resized while the dialog runs. One
    // of its 8 records is in use at the start, as paperCount says.
    std::vector<PaperRecord> room(8);
    room[0].paperNumber = kUserDefinedPaper;
    ccpd::DialogState state{};
    state.papers = room.data();
    state.paperCount = 1;
    state.presetCount = 1;
    state.userMax = 4;
    // Matches the number given to room[0], so the current paper is one that the list holds.
    state.currentPaper = kUserDefinedPaper;
    EXPECT_GT(Sweep("DispCCPD",
                    [&] {
                        const std::uintptr_t session = OpenCCPD(nullptr, nullptr, &current, &callbacks);
                        if (!session) return;
                        // The dialog is shown only on a session that took the limits. If they were
                        // refused, no allocation would be counted and the check for at least one
                        // failure would report it.
                        if (SetCCPDPaperTypeInfo(session, 1, ccpd::kAllFeatures, limits.data()) == 1) {
                            Inside([&] { return DispCCPD(session, &state, 0); });
                        }
                        CloseCCPD(session);
                    }),
              0);
    // The driver would otherwise stay installed and cancel the modal dialogs of later tests in
    // this process. The checks above do not return early, so this line is reached when they fail
    // too.
    headless::SetModalDriver(nullptr);
}

TEST_F(ExportGuard, TheInterfaceEntryPointsKeepAFailedAllocationInside) {
    PrintJobFixture job;
    // A copy of the mode serves as input and `out` takes the results, so that a run does not
    // change what the next one starts from.
    const DevMode mode = job.devMode();
    DevMode out{};
    std::int32_t size = sizeof out;
    char16_t error[256];
    std::uint8_t attributes[256];
    std::vector<std::uint8_t> capabilities(1 << 16);
    ModelHandle model;
    ASSERT_TRUE(model.ok());
    const std::vector<Entry> calls = {
        {"DrvConvertDevMode",
         [&] {
             // The size is passed by address and may come back changed, so each run sets it again.
             size = sizeof out;
             DrvConvertDevMode(u"Label", &mode, &out, &size, CDM_DRIVER_DEFAULT);
         }},
        {"DrvDocumentPropertySheets without sheets",
         [&] {
             DOCUMENTPROPERTYHEADER header{};
             header.cbSize = sizeof header;
             header.hPrinter = job.printer();
             header.pszPrinterName = u"Label";
             header.pdmIn = const_cast<DevMode*>(&mode);
             header.pdmOut = &out;
             header.cbOut = sizeof out;
             header.fMode = DM_OUT_BUFFER;
             // Without an info record the header travels in the second argument; the entries that
             // show sheets put it in info.lParamInit instead.
             DrvDocumentPropertySheets(nullptr, reinterpret_cast<std::intptr_t>(&header));
         }},
        {"DrvDocumentPropertySheets",
         [&] {
             DOCUMENTPROPERTYHEADER header{};
             header.cbSize = sizeof header;
             header.hPrinter = job.printer();
             header.pszPrinterName = u"Label";
             PROPSHEETUI_INFO info{};
             info.cbSize = sizeof info;
             info.Reason = PROPSHEETUI_REASON_INIT;
             info.lParamInit = reinterpret_cast<std::intptr_t>(&header);
             DrvDocumentPropertySheets(&info, 0);
             // The same info goes through both calls, so that what the first stored in it can be
             // released by the second. The second call is made even when the first met the
             // failure.
             info.Reason = PROPSHEETUI_REASON_DESTROY;
             DrvDocumentPropertySheets(&info, 0);
         }},
        {"DrvDevicePropertySheets",
         [&] {
             DEVICEPROPERTYHEADER header{};
             header.cbSize = sizeof header;
             header.hPrinter = job.printer();
             header.pszPrinterName = u"Label";
             PROPSHEETUI_INFO info{};
             info.cbSize = sizeof info;
             info.Reason = PROPSHEETUI_REASON_INIT;
             info.lParamInit = reinterpret_cast<std::intptr_t>(&header);
             DrvDevicePropertySheets(&info, 0);
             info.Reason = PROPSHEETUI_REASON_DESTROY;
             DrvDevicePropertySheets(&info, 0);
         }},
        {"DevQueryPrintEx",
         [&] {
             DEVQUERYPRINT_INFO info{};
             info.cbSize = sizeof info;
             info.Level = 1;
             info.hPrinter = job.printer();
             info.pDevMode = const_cast<DevMode*>(&mode);
             info.pszErrorStr = error;
             // This length is in characters, not bytes, and matches the 256 units of `error`.
             info.cchErrorStr = 256;
             DevQueryPrintEx(&info);
         }},
        {"DrvDeviceCapabilities",
         [&] {
             // The four queries share one countdown: as k grows, the failure moves from the first
             // index to the later ones, while the others in that run work normally.
             for (const std::uint16_t index : {DC_PAPERS, DC_PAPERNAMES, DC_MEDIAREADY, DC_EXTRA})
                 DrvDeviceCapabilities(job.printer(), u"Label", index, capabilities.data(), &mode);
         }},
        {"DrvPrinterEvent", [&] { DrvPrinterEvent(u"Label", PRINTER_EVENT_INITIALIZE, 0, 0); }},
        {"DrvDriverEvent", [&] { DrvDriverEvent(1, 3, nullptr, 0); }, false},
        {"DrvUpgradePrinter", [&] { DrvUpgradePrinter(1, nullptr); }, false},
        {"DrvDocumentEvent",
         [&] {
             // Both events belong to one run, so the second is also exercised after the first has
             // met the failure.
             for (const int event : {DOCUMENTEVENT_STARTDOCPOST, DOCUMENTEVENT_DELETEDC})
                 DrvDocumentEvent(job.printer(), nullptr, event, 0, nullptr, 0, nullptr);
         }},
        {"DrvQueryJobAttributes", [&] { DrvQueryJobAttributes(job.printer(), &out, 1, attributes); }},
        {"LoadOneString2",
         [&] {
             char16_t text[64];
             // The size is given in bytes: 64 UTF-16 units make 128.
             LoadOneString2(model.get(), 5297, text, sizeof text);
         },
         false},
    };
    SweepEach(calls);
}

// A printer "Label" on a simulated printer of this process, for the status
// and port libraries.
class ExportGuardOnAPrinter : public ExportGuard, protected ktr::test::SimulatedLabelPrinter {
protected:
    void SetUp() override {
        ExportGuard::SetUp();
        // A skip in the base class only leaves the base's SetUp. Without this check the printer
        // would be started for a test whose body is not going to run.
        if (IsSkipped()) return;
        StartLabelPrinter(store_.folder());
    }
    // The framework calls this after a skipped set-up too, so stopping must also work when no
    // printer was started.
    void TearDown() override { StopLabelPrinter(); }
    // Holds the folder given to the printer. TearDown stops the printer before this member is
    // destroyed.
    ktr::test::TempStore store_;
};

TEST_F(ExportGuardOnAPrinter, TheStatusAndPortEntryPointsKeepAFailedAllocationInside) {
    // The status calls below get the address of `record` without a size, so its 65536 bytes must
    // exceed what they write; the port reads are told their limit of 4096.
    std::vector<std::uint8_t> record(1 << 16), buffer(4096);
    const std::vector<Entry> calls = {
        {"GetStateBSCC", [&] { GetStateBSCC(printer_, record.data()); }},
        {"GetSettingStatus", [&] { GetSettingStatus(printer_, gs::kItemCapabilities, record.data()); }},
        {"AnalyzeBSCCRegData", [&] { AnalyzeBSCCRegData(printer_, record.data()); }},
        {"NVQOpenPort, NVQWritePort, NVQReadPort, NVQResetPort, NVQClosePort",
         [&] {
             // This entry uses Inside for each port call. The count begun by SweepEach ends with
             // the first of them, so the test's own work between the calls is not counted.
             for (const std::int32_t mode : {pc::kModeReport, pc::kModeMonitor}) {
                 void* handle = nullptr;
                 // A refused open leaves no port to use, and the loop goes on with the other mode.
                 // If the failure fell in the first open, the second mode then runs without one.
                 if (Inside([&] { return NVQOpenPort("Label", portName_.c_str(), mode, 1, &handle); }) < 1) continue;
                 // A status, then a data block asked for and read.
                 std::uint32_t count = 0;
                 Inside([&] { return NVQReadPort(handle, buffer.data(), 4096, &count); });
                 // Built while counting is off, so these allocations neither fail nor use up a
                 // step. The request is the prefix followed by four bytes: a letter, the block's
                 // number and two zeros.
                 std::vector<std::uint8_t> request(std::begin(printer::kDataRequestPrefix),
                                                   std::end(printer::kDataRequestPrefix));
                 request.insert(request.end(),
                                {'r', static_cast<std::uint8_t>(printer::DataBlock::Registration), 0, 0});
                 Inside([&] {
                     return NVQWritePort(handle, request.data(), static_cast<std::uint32_t>(request.size()), &count);
                 });
                 // tFailed stays set until the next run, so its value before the read is needed to
                 // tell a failure in this read from one in an earlier call.
                 const bool failedBefore = tFailed;
                 const std::int32_t read = Inside([&] { return NVQReadPort(handle, buffer.data(), 4096, &count); });
                 if (tFailed && !failedBefore) {
                     // A monitor reads 0 as "nothing yet": a failed read is -1 there.
                     EXPECT_EQ(read, mode == pc::kModeMonitor ? -1 : 0) << "mode " << mode;
                 }
                 Inside([&] { return NVQResetPort(handle, 0); });
                 // Done for each port that opened, whatever the calls before it returned, so that
                 // the next mode and the next run can open it again.
                 Inside([&] { return NVQClosePort(&handle); });
             }
         }},
    };
    SweepEach(calls);
    // The wait functions, each while a dialog waits, on a printer already in
    // the state it waits for: idle, or busy with maintenance for the start
    // of a cleaning, so that each ends at its first look.
    port::PostedMessageQueue dialog;
    // Builds the entry for one wait function. The returned lambda outlives this call, so it copies
    // the `wait` parameter; `dialog` can be held by reference because it lives until the test
    // ends.
    const auto waiting = [&](std::uint32_t (*wait)(void*)) {
        return [this, &dialog, wait] {
            Inside([&] { SetWaitDialog(printer_, dialog.handle()); });
            Inside([&] { return wait(printer_); });
            // Takes the dialog away at the end of a run. Counting is off by now, so this call
            // cannot be the one that fails.
            SetWaitDialog(printer_, nullptr);
        };
    };
    SweepEach({{"StopOrWait", waiting(StopOrWait)},
               {"ReleaseInkTankWait", waiting(ReleaseInkTankWait)},
               {"WaitEndDlg", waiting(WaitEndDlg)},
               {"StopOrWaitCRInkReplace", waiting(StopOrWaitCRInkReplace)},
               {"StopOrWaitCRInkRemove", waiting(StopOrWaitCRInkRemove)},
               {"MInkDrainsWaitEndDlg", waiting(MInkDrainsWaitEndDlg)},
               {"StopOrWaitCRInkInsert", waiting(StopOrWaitCRInkInsert)},
               {"StopOrWaitCRInkFill", waiting(StopOrWaitCRInkFill)}});
    // Comes after the sweep above because those waits need an idle printer and would not end at
    // their first look on a busy one.
    simulator_->device().Inject({printer::Fault::Busy, 60});
    SweepEach({{"WaitClnStart", waiting(WaitClnStart)}});
    simulator_->device().Inject({printer::Fault::Clear, 0});
}

TEST_F(ExportGuard, TheMonitorLibraryEntryPointsKeepAFailedAllocationInside) {
    PrintJobFixture job; // a printer "Label" whose driver folder is known
    // A folder beside the job's port file serves as the configuration home, which keeps stored
    // window positions and choices out of the user's own settings.
    const auto config = std::filesystem::path(job.portPath()).parent_path() / "config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::uint8_t state[] = {0x01};
    std::vector<std::uint8_t> record(1 << 16);
    std::int32_t rect[4] = {10, 20, 410, 320};
    std::uint8_t choices[64] = {};
    char16_t path[512];
    std::uint32_t needed = 0;
    // Each setter stands before its getter. A setter's sweep ends with a run in which nothing
    // fails, so the getter's sweep can find stored values to read.
    const std::vector<Entry> calls = {
        {"GetCommandData", [&] { GetCommandData(nullptr, an::kKindStateCode, state, 1, record.data()); }, false},
        {"GetDriverFilePath", [&] { GetDriverFilePath(u"Label", path, sizeof path, &needed); }},
        {"SetWindowHandle", [&] { SetWindowHandle(nullptr, 0x8001, 0, 0); }, false},
        {"SetWindowPoint", [&] { SetWindowPoint(u"Label", 3, rect, sizeof rect); }},
        {"GetWindowPoint", [&] { GetWindowPoint(u"Label", rect, sizeof rect); }},
        {"CheckAccess", [&] { CheckAccess(); }, false},
        {"SetWakeUpModeRegistratop", [&] { SetWakeUpModeRegistratop(u"Label", choices); }},
        {"GetWakeUpModeRegistratop", [&] { GetWakeUpModeRegistratop(u"Label", choices); }},
    };
    SweepEach(calls);
    ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace ktr::gd::test
