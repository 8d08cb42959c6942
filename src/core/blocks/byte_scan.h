// Searches for bytes, sixteen at a time where the machine allows.
#ifndef SQLTABLES_CORE_BLOCKS_BYTE_SCAN_H
#define SQLTABLES_CORE_BLOCKS_BYTE_SCAN_H

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sqltables {

// Index of the first byte at or after `from` in `text` that is `a` or `b`,
// or the size of `text`.
inline std::size_t FindEither(std::string_view text, std::size_t from, char a,
                              char b) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const int mask = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < text.size(); ++i) {
    if (text[i] == a || text[i] == b) return i;
  }
  return text.size();
}

// Index of the first byte of `text` above 32, or the size of `text`.
inline std::size_t FindAbove32(std::string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(32);
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    // A byte is at most 32 when the larger of it and 32 is 32.
    const unsigned low = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, limit), limit)));
    if (low != 0xFFFF) return i + static_cast<std::size_t>(__builtin_ctz(~low));
  }
#endif
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) > 32) return i;
  }
  return text.size();
}

// Index of the first occurrence of `pattern` (three bytes or more) at or
// after `from` in `text`, or npos. Candidates are found by the first three
// bytes: in a normalised text every "(" is followed by a blank.
inline std::size_t FindPattern(std::string_view text, std::size_t from,
                               std::string_view pattern) {
  if (text.size() < pattern.size()) return std::string_view::npos;
  const std::size_t last = text.size() - pattern.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(pattern[0]);
  const __m128i second = _mm_set1_epi8(pattern[1]);
  const __m128i third = _mm_set1_epi8(pattern[2]);
  for (; i + 18 <= text.size() && i <= last; i += 16) {
    const char* p = text.data() + i;
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi8(v0, first), _mm_cmpeq_epi8(v1, second)),
        _mm_cmpeq_epi8(v2, third))));
    while (mask != 0) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (at > last) return std::string_view::npos;
      if (text.compare(at, pattern.size(), pattern) == 0) return at;
      mask &= mask - 1;
    }
  }
#endif
  for (; i <= last; ++i) {
    if (text[i] == pattern[0] &&
        text.compare(i, pattern.size(), pattern) == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Bit i is set when p[i] is one of the five `specials`, for i below 16.
inline unsigned SpecialsIn(const char* p, const char (&specials)[5]) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hit = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(specials[0])),
                   _mm_cmpeq_epi8(v, _mm_set1_epi8(specials[1]))),
      _mm_or_si128(
          _mm_cmpeq_epi8(v, _mm_set1_epi8(specials[2])),
          _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(specials[3])),
                       _mm_cmpeq_epi8(v, _mm_set1_epi8(specials[4])))));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
#else
  unsigned mask = 0;
  for (unsigned i = 0; i < 16; ++i) {
    for (char special : specials) {
      if (p[i] == special) mask |= 1u << i;
    }
  }
  return mask;
#endif
}

// Copies 16 bytes.
inline void CopyBlock(const char* from, char* to) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
  std::memcpy(to, from, 16);
#endif
}

// Copies the bytes from p up to the first of the five `specials` or `stop`
// to `out` and returns how many there were. Up to 16 bytes beyond them may
// be written to `out`.
__attribute__((always_inline)) inline std::size_t CopyUntilAny(
    const char* p, const char* stop, char* out, const char (&specials)[5]) {
  std::size_t run = 0;
#if defined(__SSE2__)
  while (stop - (p + run) >= 16) {
    CopyBlock(p + run, out + run);
    const unsigned mask = SpecialsIn(p + run, specials);
    if (mask != 0) return run + static_cast<std::size_t>(__builtin_ctz(mask));
    run += 16;
  }
#endif
  for (; p + run < stop; ++run) {
    const char c = p[run];
    if (c == specials[0] || c == specials[1] || c == specials[2] ||
        c == specials[3] || c == specials[4]) {
      break;
    }
    out[run] = c;
  }
  return run;
}

}  // namespace sqltables

#endif  // SQLTABLES_CORE_BLOCKS_BYTE_SCAN_H
