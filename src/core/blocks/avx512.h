// Blocks of 64 bytes in one AVX-512 register (x86-64 only): the operations
// of AVX-512 F/BW (namespace avx512bw, marked SQLTABLES_AVX512BW), and the
// packing of VBMI2 (namespace avx512, SQLTABLES_AVX512). Only code that
// runs when ActivePassForm() is PassForm::kAvx512Bw or kAvx512 may call
// them.
#ifndef SQLTABLES_CORE_BLOCKS_AVX512_H
#define SQLTABLES_CORE_BLOCKS_AVX512_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "blocks/block_masks.h"

#define SQLTABLES_AVX512BW \
  __attribute__((target("avx512f,avx512bw,avx2,bmi,bmi2,popcnt")))
#define SQLTABLES_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vbmi2,avx2,bmi,bmi2,popcnt")))

namespace sqltables::avx512bw {

using Bytes = __m512i;

// The 64 bytes from `at`; those outside `x` read as 0.
SQLTABLES_AVX512BW inline Bytes LoadAt(std::string_view x, std::ptrdiff_t at) {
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
  SQLTABLES_AVX512BW Bytes Load(std::ptrdiff_t offset) const {
    return LoadAt(x_, s_ + offset);
  }

 private:
  std::string_view x_;
  std::ptrdiff_t s_;
};

// `c` in each of 64 bytes, read from memory (Splat).
SQLTABLES_AVX512BW inline Bytes Splat64(char c) {
  return _mm512_load_si512(Splat(c));
}

SQLTABLES_AVX512BW inline Mask Is(Bytes v, char c) {
  return _mm512_cmpeq_epi8_mask(v, Splat64(c));
}

// Bytes in [lo, lo + count), read unsigned.
SQLTABLES_AVX512BW inline Mask InRange(Bytes v, char lo, char count) {
  return _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, Splat64(lo)), Splat64(count));
}

// A letter in either case.
SQLTABLES_AVX512BW inline Mask IsLetter(Bytes v, char lower) {
  return Is(_mm512_or_si512(v, Splat64(0x20)), lower);
}

// Bytes up to 32, read unsigned.
SQLTABLES_AVX512BW inline Mask AtMost32(Bytes v) {
  return _mm512_cmple_epu8_mask(v, Splat64(32));
}

// `v` with the bytes that `where` holds replaced by `c`.
SQLTABLES_AVX512BW inline Bytes ReplaceWhere(Bytes v, Mask where, char c) {
  return _mm512_mask_mov_epi8(v, where, Splat64(c));
}

// `v` with its letters A to Z in lower case.
SQLTABLES_AVX512BW inline Bytes LowerAscii(Bytes v) {
  const Mask upper = _mm512_cmplt_epu8_mask(
      _mm512_sub_epi8(v, Splat64('A')), Splat64(26));
  return _mm512_mask_add_epi8(v, upper, v, Splat64(0x20));
}

// Stores the first `n` bytes of `v` (n at most 64) at `out`.
SQLTABLES_AVX512BW inline void StoreFirst(char* out, Bytes v, std::ptrdiff_t n) {
  _mm512_mask_storeu_epi8(out, Below(n), v);
}

// Packs the kept bytes of 16 to `out`; returns the end. Without a byte
// compress, the bytes are widened to 32 bits, compressed, and narrowed
// again. A quarter with no kept byte is packed all the same: which ones
// hold some follows the text, and a branch on it would often be guessed
// wrong.
SQLTABLES_AVX512BW inline char* PackQuarter(char* out, __m128i v,
                                            __mmask16 kept) {
  // The zero-masking forms with every lane on: the plain ones draw GCC 12's
  // warnings about their undefined pass-through operand.
  const __m512i wide = _mm512_maskz_cvtepu8_epi32(0xFFFF, v);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm512_maskz_cvtepi32_epi8(
                       0xFFFF, _mm512_maskz_compress_epi32(kept, wide)));
  return out + __builtin_popcount(kept);
}

// Writes the kept bytes among bytes [from, to) of `v`, 0 <= from <= to <=
// 64, in order, at `out`, and returns the end of them: only the quarters
// that the range touches are packed. Up to 64 bytes from `out` are
// written.
SQLTABLES_AVX512BW inline char* PackRange(char* out, Bytes v, Mask kept,
                                          std::ptrdiff_t from,
                                          std::ptrdiff_t to) {
  alignas(64) char bytes[kBlock];
  _mm512_store_si512(bytes, v);
  kept &= Range(from, to);
  for (std::ptrdiff_t q = from / 16; q < (to + 15) / 16; ++q) {
    out = PackQuarter(
        out, _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + 16 * q)),
        static_cast<__mmask16>(kept >> (16 * q)));
  }
  return out;
}

}  // namespace sqltables::avx512bw

namespace sqltables::avx512 {

using namespace avx512bw;

// PackRange in one instruction.
SQLTABLES_AVX512 inline char* PackRange(char* out, Bytes v, Mask kept,
                                        std::ptrdiff_t from,
                                        std::ptrdiff_t to) {
  kept &= Range(from, to);
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, v));
  return out + __builtin_popcountll(kept);
}

}  // namespace sqltables::avx512

#endif  // SQLTABLES_CORE_BLOCKS_AVX512_H
