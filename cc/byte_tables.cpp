#include "cc/byte_tables.h"

// Where the processor has AVX-512 VBMI, a table is held in four registers
// and looked up for sixteen values a step by byte permutation. Elsewhere one
// value at a time: an AVX2 gather of eight (from a padded copy of the
// table) took 0.39 ns a value on an AMD EPYC with AVX-512 where this loop takes
// 0.24 ns, though it needs fewer instructions.
#include "cc/vector_clones.h"

namespace ktr::cc {

namespace {

#if KTR_BYTE_PERMUTATION
constexpr std::size_t kLanes = 16; // int32 values per 512-bit step

// Every byte of a value's 32 bits is looked up (two 128-byte permutations,
// chosen between by the byte's top bit); the low byte holds the result and
// the others, which look up the zero bytes, are cleared. Returns how many
// values were done (whole steps only).
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t LookUpByPermutation(const std::uint8_t* table,
                                                                                       const std::int32_t* in,
                                                                                       std::int32_t* out,
                                                                                       std::size_t count) {
    const __m512i t0 = _mm512_loadu_si512(table);
    const __m512i t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128);
    const __m512i t3 = _mm512_loadu_si512(table + 192);
    const __m512i lowByte = _mm512_set1_epi32(0xFF);
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        const __m512i index = _mm512_loadu_si512(in + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, index, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, index, t3);
        const __m512i result = _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
        _mm512_storeu_si512(out + i, _mm512_and_si512(result, lowByte));
    }
    return i;
}

#endif

} // namespace

void LookUpBytes(const std::uint8_t* table, const std::int32_t* in, std::int32_t* out, std::size_t count) {
    std::size_t i = 0;
#if KTR_BYTE_PERMUTATION
    if (Avx512Vbmi()) i = LookUpByPermutation(table, in, out, count);
#endif
    // Four at a time, each group read before it is written (`out` may be
    // `in`), then the rest.
    for (; i + 4 <= count; i += 4) {
        const std::int32_t a = table[in[i]], b = table[in[i + 1]], c = table[in[i + 2]], d = table[in[i + 3]];
        out[i] = a, out[i + 1] = b, out[i + 2] = c, out[i + 3] = d;
    }
    for (; i < count; ++i) out[i] = table[in[i]];
}

} // namespace ktr::cc
