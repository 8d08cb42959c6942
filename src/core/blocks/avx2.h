// Blocks of 64 bytes in two AVX2 registers (x86-64 only), with the same
// operations as blocks/avx512.h. Only code that runs when ActivePassForm()
// is PassForm::kAvx2 or kAvx512 may call what SQLTABLES_AVX2 marks.
#ifndef SQLTABLES_CORE_BLOCKS_AVX2_H
#define SQLTABLES_CORE_BLOCKS_AVX2_H

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "blocks/block_masks.h"

#define SQLTABLES_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace sqltables::avx2 {

struct Bytes {
  __m256i low;   // bytes 0 to 31
  __m256i high;  // bytes 32 to 63
};

// `c` in each of 32 bytes, read from memory (Splat).
SQLTABLES_AVX2 inline __m256i Splat32(char c) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(Splat(c)));
}

// One bit per byte whose top bit is set.
SQLTABLES_AVX2 inline Mask TopBits(Bytes v) {
  const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(v.low));
  const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(v.high));
  return Mask{low} | (Mask{high} << 32);
}

// Indices for ShiftBytes: entry 32 + j holds j for j in [0, 32), and 0x80,
// which makes a 0 byte, around them.
inline constexpr std::array<std::int8_t, 96> kShiftIndices = [] {
  std::array<std::int8_t, 96> table{};
  for (int j = 0; j < 96; ++j) {
    table[j] = j >= 32 && j < 64 ? static_cast<std::int8_t>(j - 32)
                                 : static_cast<std::int8_t>(-128);
  }
  return table;
}();

// Byte i of the result is byte i + d of `v`, or 0 where i + d lies outside
// [0, 32); d in (-32, 32).
SQLTABLES_AVX2 inline __m256i ShiftBytes(__m256i v, std::ptrdiff_t d) {
  const __m256i index = _mm256_loadu_si256(
      reinterpret_cast<const __m256i*>(kShiftIndices.data() + 32 + d));
  // The shuffle reads within each 16-byte lane, so the bytes that come
  // from the other lane are taken from a copy with the lanes swapped.
  const __m256i same_lane = _mm256_shuffle_epi8(v, index);
  const __m256i other_lane =
      _mm256_shuffle_epi8(_mm256_permute2x128_si256(v, v, 0x01), index);
  const __m256i lane_bit = _mm256_set1_epi8(0x10);
  const __m256i positions =
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                       16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                       30, 31);
  const __m256i crosses = _mm256_cmpeq_epi8(
      _mm256_and_si256(_mm256_xor_si256(index, positions), lane_bit),
      lane_bit);
  return _mm256_blendv_epi8(same_lane, other_lane, crosses);
}

// The 32 bytes of `x` from `at`, those outside it read as 0; `x` holds 32
// bytes or more. Near its ends the 32 bytes at the end are read and
// shifted into place: building the bytes in memory first would make the
// loads wait for the stores.
SQLTABLES_AVX2 inline __m256i LoadHalf(std::string_view x, std::ptrdiff_t at) {
  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(x.size());
  if (at >= 0 && size - at >= 32) [[likely]] {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x.data() + at));
  }
  if (at <= -32 || at >= size) return _mm256_setzero_si256();
  if (at < 0) {
    return ShiftBytes(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x.data())), at);
  }
  const std::ptrdiff_t last = size - 32;
  return ShiftBytes(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x.data() + last)),
      at - last);
}

// Reads the bytes around the block at `s` of `x`, up to kMargin before and
// after it: away from the text's ends straight from the text, near them
// half by half (LoadHalf), and from a copy for a text under 32 bytes.
class BlockReader {
 public:
  BlockReader(std::string_view x, std::ptrdiff_t s) : x_(x), s_(s) {
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(x.size());
    if (s >= kMargin && size - s >= kBlock + kMargin) {
      at_ = x.data() + s;
    } else if (size < 32) {
      at_ = BytesAround(x, s, copy_);
    }
  }

  // The 64 bytes from `s + offset`; those outside the text read as 0.
  SQLTABLES_AVX2 Bytes Load(std::ptrdiff_t offset) const {
    if (at_ != nullptr) {
      const char* const p = at_ + offset;
      return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
    }
    return {LoadHalf(x_, s_ + offset), LoadHalf(x_, s_ + offset + 32)};
  }

 private:
  std::string_view x_;
  std::ptrdiff_t s_;
  const char* at_ = nullptr;  // where byte s can be read, if it can
  BlockCopy copy_;
};

// A mask held as bytes, 0xFF for a set bit, until it is read as a Mask:
// masks combined before that take one instruction per 32 bytes.
struct ByteMask {
  Bytes bytes;
  SQLTABLES_AVX2 operator Mask() const { return TopBits(bytes); }
};

SQLTABLES_AVX2 inline ByteMask operator&(ByteMask a, ByteMask b) {
  return {{_mm256_and_si256(a.bytes.low, b.bytes.low),
           _mm256_and_si256(a.bytes.high, b.bytes.high)}};
}

SQLTABLES_AVX2 inline ByteMask operator|(ByteMask a, ByteMask b) {
  return {{_mm256_or_si256(a.bytes.low, b.bytes.low),
           _mm256_or_si256(a.bytes.high, b.bytes.high)}};
}

SQLTABLES_AVX2 inline ByteMask operator~(ByteMask a) {
  const __m256i all = _mm256_set1_epi8(-1);
  return {{_mm256_xor_si256(a.bytes.low, all),
           _mm256_xor_si256(a.bytes.high, all)}};
}

SQLTABLES_AVX2 inline ByteMask Is(Bytes v, char c) {
  const __m256i k = Splat32(c);
  return {{_mm256_cmpeq_epi8(v.low, k), _mm256_cmpeq_epi8(v.high, k)}};
}

// Bytes in [lo, lo + count), read unsigned.
SQLTABLES_AVX2 inline ByteMask InRange(Bytes v, char lo, char count) {
  // Shifted so that the range starts at -128: then a signed comparison
  // tells the bytes below its end.
  const __m256i shift = _mm256_set1_epi8(static_cast<char>(-128 - lo));
  const __m256i end = _mm256_set1_epi8(static_cast<char>(-128 + count));
  return {{_mm256_cmpgt_epi8(end, _mm256_add_epi8(v.low, shift)),
           _mm256_cmpgt_epi8(end, _mm256_add_epi8(v.high, shift))}};
}

// A letter in either case.
SQLTABLES_AVX2 inline ByteMask IsLetter(Bytes v, char lower) {
  const __m256i fold = Splat32(0x20);
  return Is({_mm256_or_si256(v.low, fold), _mm256_or_si256(v.high, fold)},
            lower);
}

// Bytes up to 32, read unsigned: the larger of such a byte and 32 is 32.
SQLTABLES_AVX2 inline ByteMask AtMost32(Bytes v) {
  const __m256i k = Splat32(32);
  return {{_mm256_cmpeq_epi8(_mm256_max_epu8(v.low, k), k),
           _mm256_cmpeq_epi8(_mm256_max_epu8(v.high, k), k)}};
}

// 32 bits as 32 bytes: 0xFF where the bit is set, else 0.
SQLTABLES_AVX2 inline __m256i BytesOfBits(std::uint32_t bits) {
  // Byte i takes byte i / 8 of the bits, then keeps bit i % 8 of it.
  const __m256i spread = _mm256_shuffle_epi8(
      _mm256_set1_epi32(static_cast<int>(bits)),
      _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202,
                         0x0303030303030303));
  const __m256i select = _mm256_set1_epi64x(
      static_cast<std::int64_t>(0x8040201008040201));
  return _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
}

// `v` with the bytes that `where` holds replaced by `c`.
SQLTABLES_AVX2 inline Bytes ReplaceWhere(Bytes v, Mask where, char c) {
  if (where == 0) return v;
  const __m256i k = Splat32(c);
  return {_mm256_blendv_epi8(v.low, k,
                             BytesOfBits(static_cast<std::uint32_t>(where))),
          _mm256_blendv_epi8(
              v.high, k, BytesOfBits(static_cast<std::uint32_t>(where >> 32)))};
}

SQLTABLES_AVX2 inline Bytes ReplaceWhere(Bytes v, ByteMask where, char c) {
  const __m256i k = Splat32(c);
  return {_mm256_blendv_epi8(v.low, k, where.bytes.low),
          _mm256_blendv_epi8(v.high, k, where.bytes.high)};
}

// 32 bytes with their letters A to Z in lower case: a letter is a byte
// whose distance above "A" is at most 25.
SQLTABLES_AVX2 inline __m256i LowerAscii(__m256i v) {
  const __m256i distance = _mm256_sub_epi8(v, Splat32('A'));
  const __m256i upper =
      _mm256_cmpeq_epi8(_mm256_min_epu8(distance, Splat32(25)), distance);
  return _mm256_add_epi8(v, _mm256_and_si256(upper, Splat32(0x20)));
}

SQLTABLES_AVX2 inline Bytes LowerAscii(Bytes v) {
  return {LowerAscii(v.low), LowerAscii(v.high)};
}

// Stores the first `n` bytes of `v` (n at most 64) at `out`.
SQLTABLES_AVX2 inline void StoreFirst(char* out, Bytes v, std::ptrdiff_t n) {
  if (n >= kBlock) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v.low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), v.high);
    return;
  }
  alignas(32) char copy[kBlock];
  _mm256_store_si256(reinterpret_cast<__m256i*>(copy), v.low);
  _mm256_store_si256(reinterpret_cast<__m256i*>(copy + 32), v.high);
  if (n > 0) std::memcpy(out, copy, static_cast<std::size_t>(n));
}

// For each set of kept bytes among eight, the shuffle that moves them to
// the front, in order, read from bytes `from` on (index 0x80 makes a 0
// byte): from 0 for the first eight bytes of 16, from 8 for the second.
template <int kFrom>
inline constexpr std::array<std::uint64_t, 256> kPackShuffles = [] {
  std::array<std::uint64_t, 256> table{};
  for (unsigned kept = 0; kept < 256; ++kept) {
    std::uint64_t shuffle = 0x8080808080808080;
    int to = 0;
    for (int from = 0; from < 8; ++from) {
      if ((kept >> from) & 1) {
        shuffle &= ~(std::uint64_t{0xFF} << (8 * to));
        shuffle |= std::uint64_t(kFrom + from) << (8 * to);
        ++to;
      }
    }
    table[kept] = shuffle;
  }
  return table;
}();

// Packs the kept bytes of 16 (two sets of eight) to `out`; returns the end.
SQLTABLES_AVX2 inline char* Pack16(char* out, __m128i v, unsigned kept) {
  const unsigned low = kept & 0xFF;
  const unsigned high = kept >> 8;
  const __m128i shuffle = _mm_unpacklo_epi64(
      _mm_loadl_epi64(
          reinterpret_cast<const __m128i*>(&kPackShuffles<0>[low])),
      _mm_loadl_epi64(
          reinterpret_cast<const __m128i*>(&kPackShuffles<8>[high])));
  const __m128i packed = _mm_shuffle_epi8(v, shuffle);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
  out += __builtin_popcount(low);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                   _mm_unpackhi_epi64(packed, packed));
  return out + __builtin_popcount(high);
}

// Writes the kept bytes among bytes [from, to) of `v`, 0 <= from <= to <=
// 64, in order, at `out`, and returns the end of them: only the quarters
// that the range touches are packed, each whether or not it keeps a byte
// (which ones do follows the text, and a branch on it would often be
// guessed wrong). Up to 64 bytes from `out` are written.
SQLTABLES_AVX2 inline char* PackRange(char* out, Bytes v, Mask kept,
                                      std::ptrdiff_t from, std::ptrdiff_t to) {
  alignas(32) char bytes[kBlock];
  _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), v.low);
  _mm256_store_si256(reinterpret_cast<__m256i*>(bytes + 32), v.high);
  kept &= Range(from, to);
  for (std::ptrdiff_t q = from / 16; q < (to + 15) / 16; ++q) {
    out = Pack16(out,
                 _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + 16 * q)),
                 static_cast<unsigned>((kept >> (16 * q)) & 0xFFFF));
  }
  return out;
}

}  // namespace sqltables::avx2

#endif  // SQLTABLES_CORE_BLOCKS_AVX2_H
