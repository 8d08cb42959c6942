// The first pass of the extraction over a whole statement.
#ifndef SQLTABLES_CORE_GET_TABLES_STATEMENT_NORMALISER_H
#define SQLTABLES_CORE_GET_TABLES_STATEMENT_NORMALISER_H

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/ascii.h"
#include "text/text.h"

namespace sqltables {

// A statement as the extraction reads it: CR LF read as a blank, "(" padded
// to " ( ", no blank before a comma, the word "as" dropped, one blank at
// either end, and no run of blanks outside quoted text. Letters keep their
// case; quoted text keeps its bytes.
struct NormalisedStatement {
  // The text, in `buffer`.
  std::string_view text;
  // Positions (from 1) of every " select " and " from " outside quoted text.
  std::vector<TextPos> selects;
  std::vector<TextPos> froms;

  // Storage, reused from statement to statement. Bytes not yet written take
  // no memory, so room for the largest growth costs nothing.
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
};

// Fills `out` from `statement`, reusing its storage.
void NormaliseStatement(std::string_view statement, NormalisedStatement& out);

// The forms NormaliseStatement chooses from (pass_forms.h): a byte-wise one
// for every processor, and two that only processors that CanRun(kAvx2),
// kAvx512Bw or kAvx512 may call (x86-64 only).
void NormaliseStatementPortable(std::string_view statement,
                                NormalisedStatement& out);
void NormaliseStatementAvx2(std::string_view statement,
                            NormalisedStatement& out);
void NormaliseStatementAvx512Bw(std::string_view statement,
                                NormalisedStatement& out);
void NormaliseStatementAvx512(std::string_view statement,
                              NormalisedStatement& out);

// Room for the text of a statement of `size` bytes, with padding before and
// after it; returns where the text begins.
char* PrepareNormalisedBuffer(std::size_t size, NormalisedStatement& out);

// Records " from " or " select " in `out` when one ends with the unquoted
// blank at index `at` of `text`, its text; the padding makes the eight
// bytes up to the blank readable. Its letters hold no quote, so its
// leading blank is unquoted as well.
inline void RecordKeywordEndingAt(const char* text, std::size_t at,
                                  NormalisedStatement& out) {
  static_assert(std::endian::native == std::endian::little,
                "keywords are read as little-endian words");
  // The keywords as the eight bytes that end in their trailing blank read
  // them, and the bits that fold their letters to lower case.
  constexpr std::uint64_t kFrom = 0x206D6F7266200000;
  constexpr std::uint64_t kFromMask = 0xFFFFFFFFFFFF0000;
  constexpr std::uint64_t kFromFold = 0x0020202020000000;
  constexpr std::uint64_t kSelect = 0x207463656C657320;
  constexpr std::uint64_t kSelectFold = 0x0020202020202000;
  std::uint64_t last8;
  std::memcpy(&last8, text + at - 7, sizeof last8);
  if (((last8 & kFromMask) | kFromFold) == kFrom) {
    out.froms.push_back(static_cast<TextPos>(at) - 4);
  } else if ((last8 | kSelectFold) == kSelect) {
    out.selects.push_back(static_cast<TextPos>(at) - 6);
  }
}

// True when the quote character `c` opens or closes a stretch, given the
// open stretches; flips the flag it concerns. Either quote opens a stretch
// that only the same quote closes.
inline bool FlipQuote(char c, bool& in_single, bool& in_double) {
  if (c == '\'' && !in_double) {
    in_single = !in_single;
    return true;
  }
  if (c == '"' && !in_single) {
    in_double = !in_double;
    return true;
  }
  return false;
}

// True when `text` begins with `lower_word`, letters of `text` in any case.
inline bool StartsWithNoCase(std::string_view text,
                             std::string_view lower_word) {
  if (text.size() < lower_word.size()) return false;
  for (std::size_t i = 0; i < lower_word.size(); ++i) {
    if (AsciiLower(text[i]) != lower_word[i]) return false;
  }
  return true;
}

}  // namespace sqltables

#endif  // SQLTABLES_CORE_GET_TABLES_STATEMENT_NORMALISER_H
