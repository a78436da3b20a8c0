// The shared library exports the five entry points under their names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <dlfcn.h>

#include "cc/tests/engine_fixture.h"
#include "tests/support/bin_dir.h"

namespace ktr::cc {
namespace {

TEST(Exports, EntryPointsResolveByName) {
    const std::string path = (ktr::test::BinDir() / "ZRT45CC.so").string();
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto init = reinterpret_cast<Mcc4InitFn>(::dlsym(lib, kMcc4InitName));
    auto reset = reinterpret_cast<Mcc4ResetFn>(::dlsym(lib, kMcc4ResetName));
    auto execution = reinterpret_cast<Mcc4ExecutionFn>(::dlsym(lib, kMcc4ExecutionName));
    auto close = reinterpret_cast<Mcc4CloseFn>(::dlsym(lib, kMcc4CloseName));
    auto preview = reinterpret_cast<Mcc4PreviewFn>(::dlsym(lib, kMcc4PreviewName));
    ASSERT_TRUE(init && reset && execution && close && preview);
    EXPECT_EQ(::dlsym(lib, "_ZN3ktr2cc9FindTableENS0_9TableTypeEi"), nullptr) << "internals stay hidden";

    Mcc4Params p = test::DefaultParams(8);
    Mcc4Context* ctx = init(&p);
    ASSERT_NE(ctx, nullptr);
    ctx = reset(ctx, &p);
    ASSERT_NE(ctx, nullptr);
    const auto in = test::FlatLine(8, 0, 0, 0);
    std::uint8_t out[4] = {};
    EXPECT_EQ(execution(ctx, in.data(), out), 1);
    EXPECT_NE(out[3], 0) << "black prints";
    EXPECT_EQ(close(ctx), 1);
    EXPECT_EQ(preview(nullptr, nullptr, nullptr), kMcc4PreviewNullPointer);
    ::dlclose(lib);
}

} // namespace
} // namespace ktr::cc
