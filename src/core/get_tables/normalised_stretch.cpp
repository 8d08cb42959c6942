#include "get_tables/normalised_stretch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "blocks/pass_forms.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sqltables {

namespace {

// True when a rule may apply at the byte at i of `t` (n bytes), read with
// the bytes after it that lie in `t`, as if a blank stood before `t` and
// nothing after it.
bool UnstableAt(const unsigned char* t, std::size_t i, std::size_t n) {
  const unsigned char c = t[i];
  const unsigned char next = i + 1 < n ? t[i + 1] : 0;
  switch (c) {
    case ' ':
      // Two blanks, a blank before a comma, or an " as " that would go
      // before a blank or a "(".
      return next == ' ' || next == ',' ||
             (i + 3 < n && (next | 0x20) == 'a' && (t[i + 2] | 0x20) == 's' &&
              (t[i + 3] == ' ' || t[i + 3] == '('));
    case '\r':
      return next == '\n';
    case '(':
      return (i > 0 && t[i - 1] != ' ') || (next != ' ' && next != ',');
    default:
      return false;
  }
}

#if defined(__SSE2__)
inline __m128i Eq(__m128i v, char c) {
  return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

inline __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// UnstableAt for the 16 bytes from i, and for a "(" one byte further on;
// the 19 bytes from i lie in the text.
bool UnstableIn16(const unsigned char* t, std::size_t i) {
  const __m128i v0 = Load(t + i);
  const __m128i v1 = Load(t + i + 1);
  const __m128i fold = _mm_set1_epi8(0x20);
  const __m128i blank0 = Eq(v0, ' ');
  const __m128i blank_or_comma1 = _mm_or_si128(Eq(v1, ' '), Eq(v1, ','));
  __m128i bad = _mm_and_si128(blank0, blank_or_comma1);
  bad = _mm_or_si128(bad, _mm_and_si128(Eq(v0, '\r'), Eq(v1, '\n')));
  bad = _mm_or_si128(bad, _mm_andnot_si128(blank0, Eq(v1, '(')));
  bad = _mm_or_si128(bad, _mm_andnot_si128(blank_or_comma1, Eq(v0, '(')));
  const __m128i v3 = Load(t + i + 3);
  const __m128i as = _mm_and_si128(
      _mm_and_si128(blank0, Eq(_mm_or_si128(v1, fold), 'a')),
      _mm_and_si128(Eq(_mm_or_si128(Load(t + i + 2), fold), 's'),
                    _mm_or_si128(Eq(v3, ' '), Eq(v3, '('))));
  return _mm_movemask_epi8(_mm_or_si128(bad, as)) != 0;
}
#endif

// True when `text` ends in `word` behind a blank, its letters in any case.
bool EndsWithWord(std::string_view text, std::string_view lower_word) {
  if (text.size() < lower_word.size() + 1) return false;
  const std::string_view end = text.substr(text.size() - lower_word.size() - 1);
  return end[0] == ' ' && StartsWithNoCase(end.substr(1), lower_word);
}

// Appends the positions of `whole` whose keyword, `length` bytes with its
// blanks, lies in the stretch of `size` bytes from `offset`, renumbered
// from the stretch's start.
void TakeKeywords(const std::vector<TextPos>& whole, std::size_t offset,
                  std::size_t size, std::size_t length,
                  std::vector<TextPos>& out) {
  if (size < length) return;
  // A position counts from 1, so it is the index of the leading blank + 1.
  const auto first = static_cast<TextPos>(offset) + 1;
  const auto last = static_cast<TextPos>(offset + size - length) + 1;
  for (auto p = std::lower_bound(whole.begin(), whole.end(), first);
       p != whole.end() && *p <= last; ++p) {
    out.push_back(*p - static_cast<TextPos>(offset));
  }
}

}  // namespace

bool HasUnstableBytesPortable(std::string_view text) {
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 19 <= n; i += 16) {
    if (UnstableIn16(t, i)) return true;
  }
#endif
  for (; i < n; ++i) {
    if (UnstableAt(t, i, n)) return true;
  }
  return false;
}

bool IsStableUnderNormalising(std::string_view text) {
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // The framing blank and what follows it must be the text's own; the end
  // may gain the framing blank, not lose a byte up to 32 or grow a "(".
  if (n < 2 || t[0] != ' ' || t[1] <= 32 || t[1] == '(') return false;
  const unsigned char last = t[n - 1];
  if (last == ' ' ? t[n - 2] <= 32 : last <= 32 || last == '(') return false;
#if defined(__x86_64__)
  switch (ActivePassForm()) {
    case PassForm::kAvx512:
      return !HasUnstableBytesAvx512(text);
    case PassForm::kAvx512Bw:
      return !HasUnstableBytesAvx512Bw(text);
    case PassForm::kAvx2:
      return !HasUnstableBytesAvx2(text);
    case PassForm::kPortable:
      break;
  }
#endif
  return !HasUnstableBytesPortable(text);
}

bool NormaliseStableStretch(std::string_view text,
                            const NormalisedStatement& whole,
                            std::size_t offset, NormalisedStatement& out) {
  if (!IsStableUnderNormalising(text)) return false;
  const bool framed = text.back() == ' ';
  if (framed) {
    out.selects.clear();
    out.froms.clear();
    out.text = text;
  } else {
    // The framing blank would end a keyword that `whole` never held.
    if (EndsWithWord(text, "from") || EndsWithWord(text, "select")) {
      return false;
    }
    char* const data = PrepareNormalisedBuffer(text.size(), out);
    std::memcpy(data, text.data(), text.size());
    data[text.size()] = ' ';
    out.text = std::string_view(data, text.size() + 1);
  }
  TakeKeywords(whole.selects, offset, text.size(), 8, out.selects);
  TakeKeywords(whole.froms, offset, text.size(), 6, out.froms);
  return true;
}

}  // namespace sqltables
