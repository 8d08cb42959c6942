// Blocks of 64 bytes in one AVX-512 register (x86-64 only). Only code that
// runs when ActivePassForm() is PassForm::kAvx512 may call what
// SQLTABLES_AVX512 marks.
#ifndef SQLTABLES_CORE_BLOCKS_AVX512_H
#define SQLTABLES_CORE_BLOCKS_AVX512_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "block_masks.h"

#define SQLTABLES_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vbmi2,avx2,bmi,bmi2,popcnt")))

namespace sqltables::avx512 {

using Bytes = __m512i;

// The 64 bytes from `at`; those outside `x` read as 0.
SQLTABLES_AVX512 inline Bytes LoadAt(std::string_view x, std::ptrdiff_t at) {
  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(x.size());
  const Mask inside = Range(-at, size - at);
  if (inside == 0) return _mm512_setzero_si512();
  // Masked lanes are not read, so the address may lie outside the text.
  const char* const base =
      reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(x.data()) +
                                    static_cast<std::uintptr_t>(at));
  return _mm512_maskz_loadu_epi8(inside, base);
}

// Reads the bytes around the block at `s` of `x`: masked loads read
// nothing outside the text.
class BlockReader {
 public:
  BlockReader(std::string_view x, std::ptrdiff_t s) : x_(x), s_(s) {}

  // The 64 bytes from `s + offset`; those outside the text read as 0.
  SQLTABLES_AVX512 Bytes Load(std::ptrdiff_t offset) const {
    return LoadAt(x_, s_ + offset);
  }

 private:
  std::string_view x_;
  std::ptrdiff_t s_;
};

SQLTABLES_AVX512 inline Mask Is(Bytes v, char c) {
  return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(c));
}

// A letter in either case.
SQLTABLES_AVX512 inline Mask IsLetter(Bytes v, char lower) {
  return Is(_mm512_or_si512(v, _mm512_set1_epi8(0x20)), lower);
}

SQLTABLES_AVX512 inline Mask IsBlankOrParen(Bytes v) {
  return Is(v, ' ') | Is(v, '(') | Is(v, ')');
}

// Bytes up to 32, read unsigned.
SQLTABLES_AVX512 inline Mask AtMost32(Bytes v) {
  return _mm512_cmple_epu8_mask(v, _mm512_set1_epi8(32));
}

// `v` with the bytes that `where` holds replaced by `c`.
SQLTABLES_AVX512 inline Bytes ReplaceWhere(Bytes v, Mask where, char c) {
  return _mm512_mask_mov_epi8(v, where, _mm512_set1_epi8(c));
}

// `v` with its letters A to Z in lower case.
SQLTABLES_AVX512 inline Bytes LowerAscii(Bytes v) {
  const Mask upper = _mm512_cmplt_epu8_mask(
      _mm512_sub_epi8(v, _mm512_set1_epi8('A')), _mm512_set1_epi8(26));
  return _mm512_mask_add_epi8(v, upper, v, _mm512_set1_epi8(0x20));
}

// Stores the first `n` bytes of `v` (n at most 64) at `out`.
SQLTABLES_AVX512 inline void StoreFirst(char* out, Bytes v, std::ptrdiff_t n) {
  _mm512_mask_storeu_epi8(out, Below(n), v);
}

// Writes the bytes whose bits `kept` holds, in order, at `out`, and returns
// the end of them. Up to 64 bytes from `out` are written.
SQLTABLES_AVX512 inline char* Pack(char* out, Bytes v, Mask kept) {
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, v));
  return out + __builtin_popcountll(kept);
}

}  // namespace sqltables::avx512

#endif  // SQLTABLES_CORE_BLOCKS_AVX512_H
