#include "cc/vector_clones.h"

#include <gtest/gtest.h>

namespace ktr::cc {
namespace {

// KTR_CPU lowers the processor's set and never raises it; an unknown value
// means the portable loops.
TEST(InstructionSets, KtrCpuOnlyLowersTheProcessorsSet) {
    using S = InstructionSet;
    const struct {
        S native;
        const char* wanted;
        S active;
    } cases[] = {
        {S::Avx512, nullptr, S::Avx512}, {S::Avx512, "", S::Avx512},           {S::Avx512, "avx2", S::Avx2},
        {S::Avx512, "ssse3", S::Ssse3},  {S::Avx512, "portable", S::Portable}, {S::Avx2, "avx512", S::Avx2},
        {S::Ssse3, "avx2", S::Ssse3},    {S::Portable, "avx512", S::Portable}, {S::Avx512, "AVX2", S::Portable},
        {S::Avx2, "sse4", S::Portable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LimitedInstructionSet(c.native, c.wanted), c.active)
            << InstructionSetName(c.native) << " with " << (c.wanted ? c.wanted : "(unset)");
    }
    EXPECT_LE(ActiveInstructionSet(), NativeInstructionSet());
}

} // namespace
} // namespace ktr::cc
