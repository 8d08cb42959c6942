// Masks over blocks of 64 bytes, one bit per byte, and the reading of a
// block's bytes, shared by the forms of the passes that work on blocks
// (blocks/avx2.h, blocks/avx512.h).
#ifndef SQLTABLES_CORE_BLOCKS_BLOCK_MASKS_H
#define SQLTABLES_CORE_BLOCKS_BLOCK_MASKS_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace sqltables {

using Mask = std::uint64_t;
inline constexpr std::ptrdiff_t kBlock = 64;

// Each byte value repeated over a block, for the block forms to read their
// constants from memory: in loops short of registers the compiler otherwise
// rebuilds a constant in a register, three instructions, at each use.
struct alignas(64) ByteSplat {
  char bytes[64];
};
extern const std::array<ByteSplat, 256> kByteSplats;

inline const char* Splat(char c) {
  return kByteSplats[static_cast<unsigned char>(c)].bytes;
}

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

// Bit i of a block's mask for byte i + k (Ahead) or i - k (Behind): the
// block's mask shifted, the bits that cross into the block after or before
// it taken from that block's mask; k in [1, 63].
inline Mask Ahead(Mask here, Mask next, int k) {
  return (here >> k) | (next << (kBlock - k));
}
inline Mask Behind(Mask here, Mask before, int k) {
  return (here << k) | (before >> (kBlock - k));
}

// Sets a bit of this block's mask, or of the next block's for bits past 63.
inline void SetBit(Mask& here, Mask& next, int bit) {
  if (bit < kBlock) {
    here |= Mask{1} << bit;
  } else {
    next |= Mask{1} << (bit - kBlock);
  }
}

// Bit i set when an odd number of the bits [0, i] of `m` are set.
inline Mask PrefixXor(Mask m) {
  for (int k = 1; k < kBlock; k *= 2) m ^= m << k;
  return m;
}

// The bytes inside quoted stretches of a block, the quotes themselves not
// counted, shown its single and double quotes. Either quote opens a stretch
// that only the same quote closes; `open_quote` carries the quote of a
// stretch still open from block to block, or 0.
inline Mask QuotedBytes(Mask singles, Mask doubles, char& open_quote) {
  const Mask quotes = singles | doubles;
  if (quotes == 0) return open_quote != 0 ? ~Mask{0} : 0;
  // Quotes of one kind, none of the other open: each quote opens or closes,
  // so the bytes inside are those after an odd number of quotes.
  const char only = doubles == 0 ? '\'' : singles == 0 ? '"' : 0;
  if (only != 0 && (open_quote == 0 || open_quote == only)) {
    Mask inside = PrefixXor(quotes);
    if (open_quote != 0) inside = ~inside;
    open_quote = (inside >> (kBlock - 1)) != 0 ? only : 0;
    return inside & ~quotes;
  }
  Mask quoted = 0;
  int open = -1;  // a stretch open from the block before
  for (Mask m = quotes; m != 0; m &= m - 1) {
    const int j = LowestBit(m);
    const char quote = ((singles >> j) & 1) != 0 ? '\'' : '"';
    if (open_quote == 0) {
      open_quote = quote;
      open = j;
    } else if (quote == open_quote) {
      quoted |= Range(open + 1, j);
      open_quote = 0;
    }
  }
  if (open_quote != 0) quoted |= Range(open + 1, kBlock);
  return quoted;
}

// How far before and after its block a pass may read.
inline constexpr std::ptrdiff_t kMargin = 8;

// Room for a block and its margins.
struct BlockCopy {
  alignas(64) char bytes[kBlock + 2 * kMargin];
};

// Where the bytes of `x` from `s - kMargin` to `s + kBlock + kMargin` can be
// read, the pointer returned standing for byte `s`: the text itself away
// from its ends; near them `copy`, holding those bytes with 0 for the ones
// outside the text, so that nothing outside it is read.
inline const char* BytesAround(std::string_view x, std::ptrdiff_t s,
                               BlockCopy& copy) {
  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(x.size());
  if (s >= kMargin && size - s >= kBlock + kMargin) return x.data() + s;
  std::memset(copy.bytes, 0, sizeof copy.bytes);
  const std::ptrdiff_t from = std::max<std::ptrdiff_t>(s - kMargin, 0);
  const std::ptrdiff_t to = std::min(s + kBlock + kMargin, size);
  if (from < to) {
    std::memcpy(copy.bytes + (from - (s - kMargin)), x.data() + from,
                static_cast<std::size_t>(to - from));
  }
  return copy.bytes + kMargin;
}

}  // namespace sqltables

#endif  // SQLTABLES_CORE_BLOCKS_BLOCK_MASKS_H
