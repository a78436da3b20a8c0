// Where the loader picks a function's version by the processor, a row loop
// marked KTR_VECTOR_CLONES is also built for AVX2 (twice the width; AVX2
// brings no fused multiply-add, so the results stay the same).
#pragma once

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define KTR_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KTR_VECTOR_CLONES
#endif

// Before a row loop whose arrays never overlap one another: gcc then
// vectorises it without a run-time check for every pair of them.
#if defined(__GNUC__) && !defined(__clang__)
#define KTR_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#else
#define KTR_INDEPENDENT_ITERATIONS
#endif
