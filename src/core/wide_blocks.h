// Helpers for the forms of the extraction's passes that work on blocks of
// 64 bytes with AVX-512 (x86-64 only): a mask holds one bit per byte of a
// block. Only code that checked HasWideBlocks() may call what
// SQLTABLES_WIDE marks.
#ifndef SQLTABLES_CORE_WIDE_BLOCKS_H
#define SQLTABLES_CORE_WIDE_BLOCKS_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wide_support.h"

#define SQLTABLES_WIDE \
  __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt")))

namespace sqltables {

using Mask = std::uint64_t;
inline constexpr std::ptrdiff_t kBlock = 64;

// Bits [0, n).
inline Mask Below(std::ptrdiff_t n) {
  if (n <= 0) return 0;
  return n >= kBlock ? ~Mask{0} : (Mask{1} << n) - 1;
}

// Bits [from, to).
inline Mask Range(std::ptrdiff_t from, std::ptrdiff_t to) {
  return Below(to) & ~Below(from);
}

inline int LowestBit(Mask m) { return __builtin_ctzll(m); }

// Sets a bit of this block's mask, or of the next block's for bits past 63.
inline void SetBit(Mask& here, Mask& next, int bit) {
  if (bit < kBlock) {
    here |= Mask{1} << bit;
  } else {
    next |= Mask{1} << (bit - kBlock);
  }
}

// The 64 bytes from `at`; those outside `x` read as 0.
SQLTABLES_WIDE inline __m512i LoadAt(std::string_view x, std::ptrdiff_t at) {
  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(x.size());
  const Mask inside = Range(-at, size - at);
  if (inside == 0) return _mm512_setzero_si512();
  // Masked lanes are not read, so the address may lie outside the text.
  const char* const base =
      reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(x.data()) +
                                    static_cast<std::uintptr_t>(at));
  return _mm512_maskz_loadu_epi8(inside, base);
}

SQLTABLES_WIDE inline Mask Is(__m512i v, char c) {
  return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(c));
}

// A letter in either case.
SQLTABLES_WIDE inline Mask IsLetter(__m512i v, char lower) {
  return Is(_mm512_or_si512(v, _mm512_set1_epi8(0x20)), lower);
}

SQLTABLES_WIDE inline Mask IsBlankOrParen(__m512i v) {
  return Is(v, ' ') | Is(v, '(') | Is(v, ')');
}

// The bytes inside quoted stretches of a block, the quotes themselves not
// counted, shown the quotes of the block (`block` holds its bytes). Either
// quote opens a stretch that only the same quote closes; `open_quote`
// carries the quote of a stretch still open from block to block, or 0.
inline Mask QuotedBytes(const char* block, Mask quotes, char& open_quote) {
  Mask quoted = 0;
  int open = -1;  // a stretch open from the block before
  for (; quotes != 0; quotes &= quotes - 1) {
    const int j = LowestBit(quotes);
    if (open_quote == 0) {
      open_quote = block[j];
      open = j;
    } else if (block[j] == open_quote) {
      quoted |= Range(open + 1, j);
      open_quote = 0;
    }
  }
  if (open_quote != 0) quoted |= Range(open + 1, kBlock);
  return quoted;
}

// Writes the bytes whose bits `kept` holds, in order, at `out`, and returns
// the end of them. Up to 64 bytes from `out` are written.
SQLTABLES_WIDE inline char* Pack(char* out, __m512i bytes, Mask kept) {
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, bytes));
  return out + __builtin_popcountll(kept);
}

}  // namespace sqltables

#endif  // SQLTABLES_CORE_WIDE_BLOCKS_H
