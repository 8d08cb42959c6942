#include "references/lexer/block_bits.h"

#include <cstring>

#include "references/lexer/bytes16.h"
#include "references/lexer/lexer.h"
#include "blocks/pass_forms.h"

#if defined(__x86_64__)
#include "blocks/avx2.h"
#include "blocks/avx512.h"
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

#if defined(__SSE2__)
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
#endif
#if defined(__SSE2__)
  // Every x86-64 processor has SSE2: its portable form.
  return ReadSse2;
#else
  return ReadBlockBytes;
#endif
}

}  // namespace sqltables::refs
