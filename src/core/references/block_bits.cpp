/*
 * Sorts a block of up to 64 bytes into three 64-bit masks (word, blank, quiet) in which bit k
 * stands for byte k. ActiveBlockReader picks one reader for the processor, and callers work
 * through the function it returns. The readers differ only in how many bytes they take at a time,
 * so a change to one byte set has to be made in each of them. A short block is filled up with ";",
 * which is in none of the three sets, so the bits past the text stay 0.
 */
#include "block_bits.h"

#include <cstring>

#include "bytes16.h"
#include "pass_forms.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace sqltables::refs {
namespace {

// The 64 bytes at `p`, or, when fewer are the text's, a copy of those
// padded with ";".
const unsigned char* Padded(const unsigned char* p, std::size_t count,
                            unsigned char (&copy)[64]) {
  // A full block is read in place; otherwise the result points into `copy`, which therefore has to
  // live in the caller for as long as the pointer is used.
  if (count >= 64) return p;
  std::memset(copy, ';', sizeof copy);
  std::memcpy(copy, p, count);
  return copy;
}

#if defined(__SSE2__)
BlockBits ReadSse2(const unsigned char* p, std::size_t count) {
  unsigned char copy[64];
  p = Padded(p, count, copy);
  BlockBits bits;
  for (unsigned k = 0; k < 64; k += 16) {
    unsigned blanks, breaks;
    Blanks16(p + k, blanks, breaks);
    // Widened before the shift: the last 16 bytes land in bits 48 to 63, which a 32-bit value
    // cannot hold.
    bits.word |= std::uint64_t{WordBytes16(p + k)} << k;
    bits.blank |= std::uint64_t{blanks} << k;
    bits.quiet |= std::uint64_t{QuietPunct16(p + k)} << k;
  }
  return bits;
}
#else
bool IsPlainWordByte(unsigned char c) {
  // 0xC2 is left out because it may begin a no-break space (C2 A0), which one byte cannot tell;
  // "$" is left out too, though the lexer's own table counts both as word bytes.
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
         c == '_' || c == '#' || c == '@' || (c >= 128 && c != 0xC2);
}

BlockBits ReadBytes(const unsigned char* p, std::size_t count) {
  unsigned char copy[64];
  p = Padded(p, count, copy);
  BlockBits bits;
  for (unsigned k = 0; k < 64; ++k) {
    const unsigned char c = p[k];
    bits.word |= std::uint64_t{IsPlainWordByte(c)} << k;
    bits.blank |= std::uint64_t{c == ' ' || (c >= '\t' && c <= '\r')} << k;
    // strchr also finds the terminator of its string, so a zero byte has to be excluded
    // separately.
    bits.quiet |= std::uint64_t{std::strchr(".:!%&*+<=>?|", c) && c != 0} << k;
  }
  return bits;
}
#endif

#if defined(__x86_64__)
// The attributes allow these instructions in single functions while the rest is built for the
// baseline, so such a function may run only after the processor has been checked.
#define SQLTABLES_REFS_AVX2 __attribute__((target("avx2")))
#define SQLTABLES_REFS_AVX512BW __attribute__((target("avx512f,avx512bw,avx2")))

// The bytes of `v` in [lo, lo + count), read unsigned.
SQLTABLES_REFS_AVX2 inline __m256i InRange32(__m256i v, char lo, char count) {
  // AVX2 compares bytes only as signed, so the range is moved to start at -128. For '0' and 10,
  // "9" becomes -119, below the bound -118, while ":" becomes -118 and "/" wraps to 127, both
  // outside.
  const __m256i shifted =
      _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(-128 - lo)));
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + count)),
                           shifted);
}

SQLTABLES_REFS_AVX2 inline __m256i Is32(__m256i v, char c) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

SQLTABLES_REFS_AVX2 inline std::uint64_t Bits32(__m256i lanes) {
  // The cast to 32 unsigned bits comes first: a set bit 31 makes the int negative, and widening
  // that directly would fill the upper half of the mask.
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
}

SQLTABLES_REFS_AVX2 BlockBits ReadAvx2(const unsigned char* p, std::size_t count) {
  unsigned char copy[64];
  p = Padded(p, count, copy);
  BlockBits bits;
  for (unsigned k = 0; k < 64; k += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
    const __m256i folded = _mm256_or_si256(v, _mm256_set1_epi8(0x20));
    __m256i word = _mm256_or_si256(InRange32(folded, 'a', 26), InRange32(v, '0', 10));
    // Bytes from 128 on are negative when signed, so "0 > v" finds them; andnot then takes 0xC2
    // out.
    word = _mm256_or_si256(
        word, _mm256_andnot_si256(Is32(v, static_cast<char>(0xC2)),
                                  _mm256_cmpgt_epi8(_mm256_setzero_si256(), v)));
    word = _mm256_or_si256(word, _mm256_or_si256(Is32(v, '_'), Is32(v, '#')));
    word = _mm256_or_si256(word, Is32(v, '@'));
    const __m256i blank = _mm256_or_si256(Is32(v, ' '), InRange32(v, '\t', 5));
    // Neighbours in ASCII share one range test: "<=>?", then "*+", and "%&" below.
    __m256i quiet = _mm256_or_si256(InRange32(v, '<', 4), InRange32(v, '*', 2));
    quiet = _mm256_or_si256(quiet, InRange32(v, '%', 2));
    quiet = _mm256_or_si256(quiet, _mm256_or_si256(Is32(v, '.'), Is32(v, ':')));
    quiet = _mm256_or_si256(quiet, _mm256_or_si256(Is32(v, '!'), Is32(v, '|')));
    bits.word |= Bits32(word) << k;
    bits.blank |= Bits32(blank) << k;
    bits.quiet |= Bits32(quiet) << k;
  }
  return bits;
}

// The bytes of `v` in [lo, lo + count), read unsigned.
SQLTABLES_REFS_AVX512BW inline __mmask64 InRange64(__m512i v, char lo, char count) {
  // Bytes below `lo` wrap round to large unsigned values, so one comparison checks both ends.
  return _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(lo)),
                                _mm512_set1_epi8(count));
}

SQLTABLES_REFS_AVX512BW inline __mmask64 Is64(__m512i v, char c) {
  return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(c));
}

// One register holds the block; a masked load pads it without a copy.
SQLTABLES_REFS_AVX512BW BlockBits ReadAvx512Bw(const unsigned char* p,
                                               std::size_t count) {
  // Shifting by 64 is undefined, hence the separate case for a full block. A count of 3 gives
  // binary 111; bytes outside the mask are not read from memory, so the text may end right there.
  const __mmask64 inside =
      count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
  const __m512i v = _mm512_mask_loadu_epi8(_mm512_set1_epi8(';'), inside, p);
  const __m512i folded = _mm512_or_si512(v, _mm512_set1_epi8(0x20));
  BlockBits bits;
  bits.word = InRange64(folded, 'a', 26) | InRange64(v, '0', 10) |
              (_mm512_movepi8_mask(v) & ~Is64(v, static_cast<char>(0xC2))) |
              Is64(v, '_') | Is64(v, '#') | Is64(v, '@');
  bits.blank = Is64(v, ' ') | InRange64(v, '\t', 5);
  bits.quiet = InRange64(v, '<', 4) | InRange64(v, '*', 2) | InRange64(v, '%', 2) |
               Is64(v, '.') | Is64(v, ':') | Is64(v, '!') | Is64(v, '|');
  return bits;
}
#endif

}  // namespace

// Both AVX-512 forms share a reader, since it needs no more than the F and BW instructions. The
// portable form leaves the switch and gets the baseline reader chosen when compiled.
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
  return ReadSse2;
#else
  return ReadBytes;
#endif
}

}  // namespace sqltables::refs
