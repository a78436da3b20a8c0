// The row loops that are built more than once, for the instruction sets a
// processor may have, and the choice between the builds at run time.
//
// The processor is asked once per library which of the sets below it has;
// the environment variable KTR_CPU (portable, ssse3, avx2 or avx512) can
// only lower that choice, so that the tests and benchmarks run every path
// this processor offers: an unknown value means the portable loops. Every
// path gives the same bytes (integer loops, or the same IEEE operations
// without contraction into fused multiply-adds).
#pragma once

#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Where hand-written x86 vector loops (AVX-512 VBMI, AVX2, SSSE3) may be
// built beside the portable ones.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define KTR_BYTE_PERMUTATION 1
#include <immintrin.h>
#else
#define KTR_BYTE_PERMUTATION 0
#endif

namespace ktr::cc {

// In order: each set includes the ones before it. Avx512 is x86-64-v4
// (AVX-512 F, BW, CD, DQ and VL); the byte-permutation loops also ask for
// VBMI (Avx512Vbmi below).
enum class InstructionSet { Portable, Ssse3, Avx2, Avx512 };

inline const char* InstructionSetName(InstructionSet set) {
    switch (set) {
    case InstructionSet::Ssse3: return "ssse3";
    case InstructionSet::Avx2: return "avx2";
    case InstructionSet::Avx512: return "avx512";
    default: return "portable";
    }
}

// What the processor has, without KTR_CPU.
inline InstructionSet NativeInstructionSet() {
#if KTR_BYTE_PERMUTATION
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512cd") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2"))
        return InstructionSet::Avx512;
    if (__builtin_cpu_supports("avx2")) return InstructionSet::Avx2;
    if (__builtin_cpu_supports("ssse3")) return InstructionSet::Ssse3;
#endif
    return InstructionSet::Portable;
}

// The processor's set lowered to `wanted` (a KTR_CPU value; null or empty
// for no limit).
inline InstructionSet LimitedInstructionSet(InstructionSet native, const char* wanted) {
    if (wanted == nullptr || *wanted == '\0') return native;
    InstructionSet limit = InstructionSet::Portable;
    for (const InstructionSet set : {InstructionSet::Ssse3, InstructionSet::Avx2, InstructionSet::Avx512}) {
        if (std::strcmp(wanted, InstructionSetName(set)) == 0) limit = set;
    }
    return limit < native ? limit : native;
}

// The set the loops of this library use, decided on the first call.
inline InstructionSet ActiveInstructionSet() {
    static const InstructionSet active = LimitedInstructionSet(NativeInstructionSet(), std::getenv("KTR_CPU"));
    return active;
}

// The byte-permutation loops: AVX-512 with VBMI.
inline bool Avx512Vbmi() {
#if KTR_BYTE_PERMUTATION
    static const bool has = ActiveInstructionSet() >= InstructionSet::Avx512 && __builtin_cpu_supports("avx512vbmi");
    return has;
#else
    return false;
#endif
}

inline bool Avx2() { return ActiveInstructionSet() >= InstructionSet::Avx2; }
inline bool Ssse3() { return ActiveInstructionSet() >= InstructionSet::Ssse3; }

} // namespace ktr::cc

// A row loop built three times where the processor is asked (x86-64-v4:
// eight doubles or sixteen integers a step; AVX2; the portable build), the
// build called chosen by ActiveInstructionSet. Written as
//
//     KTR_WIDE_VECTOR_CLONES(void, Name, (int* __restrict a, int n), (a, n)) {
//         ... the loop ...
//     }
//
// with the return type, the name, the parameters and the names of the
// parameters as the call passes them on. The loop itself is inlined into
// each build, where kSet names the build's instruction set (Portable
// wherever only the portable build exists), for a loop that is best
// written one way for some and another way for others.
#if KTR_BYTE_PERMUTATION
#define KTR_WIDE_VECTOR_CLONES(Ret, Name, Params, Args)                                  \
    template <::ktr::cc::InstructionSet kSet>                                            \
    [[gnu::always_inline]] static inline Ret Name##Loop Params;                          \
    __attribute__((target("arch=x86-64-v4"), noinline)) static Ret Name##Avx512 Params { \
        return Name##Loop<::ktr::cc::InstructionSet::Avx512> Args;                       \
    }                                                                                    \
    __attribute__((target("avx2"), noinline)) static Ret Name##Avx2 Params {             \
        return Name##Loop<::ktr::cc::InstructionSet::Avx2> Args;                         \
    }                                                                                    \
    __attribute__((noinline)) static Ret Name##Portable Params {                         \
        return Name##Loop<::ktr::cc::InstructionSet::Portable> Args;                     \
    }                                                                                    \
    Ret Name Params {                                                                    \
        switch (::ktr::cc::ActiveInstructionSet()) {                                     \
        case ::ktr::cc::InstructionSet::Avx512: return Name##Avx512 Args;                \
        case ::ktr::cc::InstructionSet::Avx2: return Name##Avx2 Args;                    \
        default: return Name##Portable Args;                                             \
        }                                                                                \
    }                                                                                    \
    template <::ktr::cc::InstructionSet kSet>                                            \
    [[gnu::always_inline]] static inline Ret Name##Loop Params
#else
#define KTR_WIDE_VECTOR_CLONES(Ret, Name, Params, Args)                              \
    template <::ktr::cc::InstructionSet kSet>                                        \
    [[gnu::always_inline]] static inline Ret Name##Loop Params;                      \
    Ret Name Params { return Name##Loop<::ktr::cc::InstructionSet::Portable> Args; } \
    template <::ktr::cc::InstructionSet kSet>                                        \
    [[gnu::always_inline]] static inline Ret Name##Loop Params
#endif

// Before a row loop whose arrays never overlap one another: gcc then
// vectorises it without a run-time check for every pair of them.
#if defined(__GNUC__) && !defined(__clang__)
#define KTR_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#else
#define KTR_INDEPENDENT_ITERATIONS
#endif
