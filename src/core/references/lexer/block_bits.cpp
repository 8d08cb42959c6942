#include "references/lexer/block_bits.h"

#include <array>
#include <cstring>

#include "references/lexer/bytes16.h"
#include "references/lexer/lexer.h"
#include "blocks/pass_forms.h"

#if defined(__x86_64__)
#include "blocks/avx2.h"
#include "blocks/avx512.h"
#endif
#if defined(__x86_64__) || defined(__SSSE3__)
#include <tmmintrin.h>
#endif

namespace sqltables::refs {
namespace {

// The 64 bytes at `p`, or, when fewer are the text's, a copy of those
// padded with ";".
const unsigned char* Padded(const unsigned char* p, std::size_t count,
                            unsigned char (&copy)[64]) {
  if (count >= 64) return p;
  std::memset(copy, ';', sizeof copy);
  // `p` may be null when nothing is to be read (an empty view's data).
  if (count > 0) std::memcpy(copy, p, count);
  return copy;
}

// The word bytes but $ and C2, which may begin something else.
bool IsPlainWordByte(unsigned char c) {
  return IsWordByte(c) && c != '$' && c != 0xC2;
}

bool IsQuietOperator(unsigned char c) {
  switch (c) {
    case '.': case ':': case '!': case '%': case '&': case '*': case '+':
    case '<': case '=': case '>': case '?': case '|':
      return true;
    default:
      return false;
  }
}

#if defined(__x86_64__) || (defined(__SSE2__) && !defined(__SSSE3__))
BlockBits ReadSse2(const unsigned char* p, std::size_t count) {
  unsigned char copy[64];
  p = Padded(p, count, copy);
  BlockBits bits;
  for (unsigned k = 0; k < 64; k += 16) {
    unsigned blanks, breaks;
    Blanks16(p + k, blanks, breaks);
    bits.word |= std::uint64_t{WordBytes16(p + k)} << k;
    bits.blank |= std::uint64_t{blanks} << k;
    bits.quiet |= std::uint64_t{QuietPunct16(p + k)} << k;
  }
  return bits;
}
#endif

#if defined(__x86_64__) || defined(__SSSE3__)
#if defined(__x86_64__)
#define SQLTABLES_SSSE3 __attribute__((target("ssse3")))
#else
#define SQLTABLES_SSSE3
#endif
// The classes of a byte as two table lookups, by its low and its high
// four bits, ANDed: a bit set in both is a class the byte is in. A word
// byte's bit stands for the low halves its high half goes with (4x is
// any, 3x 0-9, ...); the quiet and blank bits likewise.
enum : std::uint8_t {
  kAnyLow = 1, kLow3 = 2, kLow0To9 = 4, kLow0ToAOrF = 8, kLow1ToF = 16, kLow0ToA = 32,
};
enum : std::uint8_t { kQuiet2 = 1, kQuiet3 = 2, kQuiet7 = 4, kBlank0 = 8, kBlank2 = 16 };

SQLTABLES_SSSE3 inline __m128i Table(const std::array<std::uint8_t, 16>& t) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data()));
}

// A bit for each byte of the 16 at `p` whose lookups share a bit of `mask`.
SQLTABLES_SSSE3 inline unsigned InClass(__m128i both, std::uint8_t mask) {
  const __m128i none =
      _mm_cmpeq_epi8(_mm_and_si128(both, _mm_set1_epi8(static_cast<char>(mask))),
                     _mm_setzero_si128());
  return ~static_cast<unsigned>(_mm_movemask_epi8(none)) & 0xFFFF;
}

SQLTABLES_SSSE3 BlockBits ReadSsse3(const unsigned char* p, std::size_t count) {
  static constexpr std::array<std::uint8_t, 16> kWordLow = [] {
    std::array<std::uint8_t, 16> t{};
    for (unsigned low = 0; low < 16; ++low) {
      t[low] = kAnyLow | (low == 3 ? kLow3 : 0) | (low <= 9 ? kLow0To9 : 0) |
               (low <= 0xA || low == 0xF ? kLow0ToAOrF : 0) | (low >= 1 ? kLow1ToF : 0) |
               (low <= 0xA ? kLow0ToA : 0);
    }
    return t;
  }();
  static constexpr std::array<std::uint8_t, 16> kWordHigh = {
      0, 0, kLow3, kLow0To9, kAnyLow, kLow0ToAOrF, kLow1ToF, kLow0ToA,
      kAnyLow, kAnyLow, kAnyLow, kAnyLow, kAnyLow, kAnyLow, kAnyLow, kAnyLow};
  // ! % & * + . : < = > ? | and the blanks: 20, and 09 to 0D.
  static constexpr std::array<std::uint8_t, 16> kOtherLow = {
      kBlank2, kQuiet2, 0, 0, 0, kQuiet2, kQuiet2, 0,
      0, kBlank0, kQuiet2 | kQuiet3 | kBlank0, kQuiet2 | kBlank0,
      kQuiet3 | kQuiet7 | kBlank0, kQuiet3 | kBlank0, kQuiet2 | kQuiet3, kQuiet3};
  static constexpr std::array<std::uint8_t, 16> kOtherHigh = {
      kBlank0, 0, kQuiet2 | kBlank2, kQuiet3, 0, 0, 0, kQuiet7, 0, 0, 0, 0, 0, 0, 0, 0};
  unsigned char copy[64];
  p = Padded(p, count, copy);
  const __m128i word_low = Table(kWordLow), word_high = Table(kWordHigh);
  const __m128i other_low = Table(kOtherLow), other_high = Table(kOtherHigh);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  BlockBits bits;
  for (unsigned k = 0; k < 64; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i low = _mm_and_si128(v, nibble);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
    const __m128i word = _mm_and_si128(_mm_shuffle_epi8(word_low, low),
                                       _mm_shuffle_epi8(word_high, high));
    const __m128i other = _mm_and_si128(_mm_shuffle_epi8(other_low, low),
                                        _mm_shuffle_epi8(other_high, high));
    // C2 may begin a no-break space: not a plain word byte.
    const unsigned c2 = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2)))));
    bits.word |= std::uint64_t{InClass(word, 0xFF) & ~c2} << k;
    bits.blank |= std::uint64_t{InClass(other, kBlank0 | kBlank2)} << k;
    bits.quiet |= std::uint64_t{InClass(other, kQuiet2 | kQuiet3 | kQuiet7)} << k;
  }
  return bits;
}
#endif

#if defined(__x86_64__)
SQLTABLES_AVX2 BlockBits ReadAvx2(const unsigned char* p, std::size_t count) {
  using avx2::Bytes;
  using avx2::ByteMask;
  using avx2::InRange;
  using avx2::Is;
  using avx2::Splat32;
  unsigned char copy[64];
  p = Padded(p, count, copy);
  const Bytes v{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
  const Bytes folded{_mm256_or_si256(v.low, Splat32(0x20)),
                     _mm256_or_si256(v.high, Splat32(0x20))};
  // A byte above 127 has its top bit set: the byte is its own mask.
  const ByteMask high{v};
  BlockBits bits;
  bits.word = InRange(folded, 'a', 26) | InRange(v, '0', 10) |
              (high & ~Is(v, static_cast<char>(0xC2))) | Is(v, '_') | Is(v, '#') |
              Is(v, '@');
  bits.blank = Is(v, ' ') | InRange(v, '\t', 5);
  bits.quiet = InRange(v, '<', 4) | InRange(v, '*', 2) | InRange(v, '%', 2) |
               Is(v, '.') | Is(v, ':') | Is(v, '!') | Is(v, '|');
  return bits;
}

// One register holds the block; a masked load pads it without a copy.
SQLTABLES_AVX512BW BlockBits ReadAvx512Bw(const unsigned char* p, std::size_t count) {
  using avx512bw::InRange;
  using avx512bw::Is;
  const Mask inside = count >= 64 ? ~Mask{0} : (Mask{1} << count) - 1;
  const __m512i v = _mm512_mask_loadu_epi8(avx512bw::Splat64(';'), inside, p);
  const __m512i folded = _mm512_or_si512(v, avx512bw::Splat64(0x20));
  BlockBits bits;
  bits.word = InRange(folded, 'a', 26) | InRange(v, '0', 10) |
              (_mm512_movepi8_mask(v) & ~Is(v, static_cast<char>(0xC2))) |
              Is(v, '_') | Is(v, '#') | Is(v, '@');
  bits.blank = Is(v, ' ') | InRange(v, '\t', 5);
  bits.quiet = InRange(v, '<', 4) | InRange(v, '*', 2) | InRange(v, '%', 2) |
               Is(v, '.') | Is(v, ':') | Is(v, '!') | Is(v, '|');
  return bits;
}
#endif

}  // namespace

BlockBits ReadBlockBytes(const unsigned char* p, std::size_t count) {
  unsigned char copy[64];
  p = Padded(p, count, copy);
  BlockBits bits;
  for (unsigned k = 0; k < 64; ++k) {
    const unsigned char c = p[k];
    bits.word |= std::uint64_t{IsPlainWordByte(c)} << k;
    bits.blank |= std::uint64_t{c == ' ' || (c >= '\t' && c <= '\r')} << k;
    bits.quiet |= std::uint64_t{IsQuietOperator(c)} << k;
  }
  return bits;
}

BlockReader ActiveBlockReader() {
#if defined(__x86_64__)
  switch (ActivePassForm()) {
    case PassForm::kAvx512:
    case PassForm::kAvx512Bw:
      return ReadAvx512Bw;
    case PassForm::kAvx2:
      return ReadAvx2;
    case PassForm::kPortable:
      break;
  }
  // Every x86-64 processor has SSE2, and all but the first few SSSE3.
  return __builtin_cpu_supports("ssse3") ? ReadSsse3 : ReadSse2;
#elif defined(__SSSE3__)
  // WebAssembly's SIMD has SSSE3's byte shuffle.
  return ReadSsse3;
#elif defined(__SSE2__)
  return ReadSse2;
#else
  return ReadBlockBytes;
#endif
}

std::vector<BlockReader> BlockReaders() {
  std::vector<BlockReader> readers = {ActiveBlockReader(), ReadBlockBytes};
#if defined(__x86_64__)
  readers.push_back(ReadSse2);
  if (__builtin_cpu_supports("ssse3")) readers.push_back(ReadSsse3);
#endif
  return readers;
}

}  // namespace sqltables::refs
