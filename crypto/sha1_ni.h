#pragma once
// SHA-1's rounds on the processor's SHA extensions, shared by the block
// function and the record seal that runs them beside AES.

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>
#include <utility>

namespace crypto_detail {

// The SHA extensions: four rounds per sha1rnds4, the message schedule by
// sha1msg1, sha1msg2 and XOR, E carried by sha1nexte. Group k is rounds
// 4k to 4k + 3.
template <int K>
__attribute__((target("sha,sse4.1"), always_inline)) inline void ni_group(__m128i& abcd, __m128i& e0, __m128i& e1,
                                                                          __m128i* m) {
  __m128i& in = K % 2 == 0 ? e0 : e1;
  __m128i& out = K % 2 == 0 ? e1 : e0;
  if constexpr (K == 0) in = _mm_add_epi32(in, m[0]);
  else in = _mm_sha1nexte_epu32(in, m[K % 4]);
  out = abcd;
  if constexpr (K >= 3 && K <= 18) m[(K + 1) % 4] = _mm_sha1msg2_epu32(m[(K + 1) % 4], m[K % 4]);
  abcd = _mm_sha1rnds4_epu32(abcd, in, K / 5);
  if constexpr (K >= 1 && K <= 16) m[(K + 3) % 4] = _mm_sha1msg1_epu32(m[(K + 3) % 4], m[K % 4]);
  if constexpr (K >= 2 && K <= 17) m[(K + 2) % 4] = _mm_xor_si128(m[(K + 2) % 4], m[K % 4]);
}

template <int... K>
__attribute__((target("sha,sse4.1"), always_inline)) inline void ni_groups(__m128i& abcd, __m128i& e0, __m128i& e1,
                                                                           __m128i* m,
                                                                           std::integer_sequence<int, K...>) {
  (ni_group<K>(abcd, e0, e1, m), ...);
}

}  // namespace crypto_detail

#endif
