#include "cc/byte_tables.h"

// Where the processor has AVX-512 VBMI, a table is held in four registers
// and looked up for sixteen values a step by byte permutation; with AVX2,
// eight a step by gathering.
#include <cstring>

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

// With AVX2, eight values a step by a gather of 32-bit words from a copy
// of the table with room after its last entry, each word's low byte being
// the entry (x86 is little-endian). Returns how many values were done.
__attribute__((target("avx2"))) std::size_t LookUpByGather(const std::uint8_t* table, const std::int32_t* in,
                                                           std::int32_t* out, std::size_t count) {
    constexpr std::size_t kGatherLanes = 8;
    if (count < 4 * kGatherLanes) return 0; // the copy would cost more
    alignas(32) std::uint8_t padded[256 + 4] = {};
    std::memcpy(padded, table, 256);
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    std::size_t i = 0;
    for (; i + kGatherLanes <= count; i += kGatherLanes) {
        const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(padded), index, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_and_si256(words, lowByte));
    }
    return i;
}
#endif

} // namespace

void LookUpBytes(const std::uint8_t* table, const std::int32_t* in, std::int32_t* out, std::size_t count) {
    std::size_t i = 0;
#if KTR_BYTE_PERMUTATION
    if (Avx512Vbmi())
        i = LookUpByPermutation(table, in, out, count);
    else if (Avx2())
        i = LookUpByGather(table, in, out, count);
#endif
    for (; i < count; ++i) out[i] = table[in[i]];
}

} // namespace ktr::cc
