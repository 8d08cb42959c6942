// Classes of 16 bytes at a time with SSE2, which every x86-64 processor
// has: the lexer's scans of blanks and words, and its blocks of 64 bytes
// where no wider vectors run.
#ifndef SQLTABLES_CORE_REFERENCES_LEXER_BYTES16_H
#define SQLTABLES_CORE_REFERENCES_LEXER_BYTES16_H

#if defined(__SSE2__)
#include <emmintrin.h>

namespace sqltables::refs {

// The bytes of `v` in [lo, lo + count), read unsigned: shifted so that
// the range starts at -128, they are the ones a signed comparison finds
// below its end.
inline __m128i InRange(__m128i v, char lo, char count) {
  const __m128i shifted =
      _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(-128 - lo)));
  return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + count)));
}

// A bit for each of the 16 bytes at `p` that is a plain word byte: letters,
// digits, _ # @ and bytes above 127 but C2 ($ and C2 are left to the
// scalar reader, as they may begin something else).
inline unsigned WordBytes16(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
  __m128i word = _mm_or_si128(InRange(folded, 'a', 26), InRange(v, '0', 10));
  const __m128i high = _mm_andnot_si128(
      _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2))),
      _mm_cmplt_epi8(v, _mm_setzero_si128()));
  word = _mm_or_si128(word, high);
  word = _mm_or_si128(word, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
  word = _mm_or_si128(word, _mm_cmpeq_epi8(v, _mm_set1_epi8('#')));
  word = _mm_or_si128(word, _mm_cmpeq_epi8(v, _mm_set1_epi8('@')));
  return static_cast<unsigned>(_mm_movemask_epi8(word));
}

// Bits for the blanks (space, tab, line breaks, VT, FF) and for the line
// breaks among the 16 bytes at `p`.
inline void Blanks16(const unsigned char* p, unsigned& blanks, unsigned& breaks) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i newline = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                       _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
  const __m128i blank = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), newline),
      InRange(v, '\t', 2) /* tab, LF */);
  const __m128i ff_vt = InRange(v, '\v', 2);  // VT, FF
  breaks = static_cast<unsigned>(_mm_movemask_epi8(newline));
  blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(blank, ff_vt)));
}

// A bit for each of the 16 bytes at `p` that is one of . : ! % & * + < = >
// ? | : operators and separators of names.
inline unsigned QuietPunct16(const unsigned char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i quiet = _mm_or_si128(InRange(v, '<', 4), InRange(v, '*', 2));
  quiet = _mm_or_si128(quiet, InRange(v, '%', 2));
  quiet = _mm_or_si128(quiet, _mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
  quiet = _mm_or_si128(quiet, _mm_cmpeq_epi8(v, _mm_set1_epi8(':')));
  quiet = _mm_or_si128(quiet, _mm_cmpeq_epi8(v, _mm_set1_epi8('!')));
  quiet = _mm_or_si128(quiet, _mm_cmpeq_epi8(v, _mm_set1_epi8('|')));
  return static_cast<unsigned>(_mm_movemask_epi8(quiet));
}

}  // namespace sqltables::refs

#endif  // __SSE2__
#endif  // SQLTABLES_CORE_REFERENCES_LEXER_BYTES16_H
