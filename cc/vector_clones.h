// Where the loader picks a function's version by the processor, a row loop
// marked KTR_VECTOR_CLONES is also built for AVX2 (twice the width; AVX2
// brings no fused multiply-add, so the results stay the same).
#pragma once

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define KTR_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KTR_VECTOR_CLONES
#endif

// The same with an AVX-512 version as well (x86-64-v4: eight doubles or
// sixteen integers a step; no fused multiply-add unless contraction is
// allowed, which the row loops forbid), for the loops of the colour
// separation.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define KTR_WIDE_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define KTR_WIDE_VECTOR_CLONES
#endif

// Before a row loop whose arrays never overlap one another: gcc then
// vectorises it without a run-time check for every pair of them.
#if defined(__GNUC__) && !defined(__clang__)
#define KTR_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#else
#define KTR_INDEPENDENT_ITERATIONS
#endif

// Where hand-written x86 vector loops (AVX-512 VBMI, SSSE3) may be built
// beside the portable ones (the processor is asked at run time whether it
// has them).
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define KTR_BYTE_PERMUTATION 1
#include <immintrin.h>
#else
#define KTR_BYTE_PERMUTATION 0
#endif
