// The normalisation sixty-four bytes at a time, for processors with AVX-512
// (byte and VBMI2 instructions). Each rule becomes a mask over the bytes of
// a block, read off a few shifted loads; only quotes and " as " are followed
// one by one, and the kept bytes are packed with one instruction.
//
// The rules, on the statement's bytes: a blank, a CR LF and each side of a
// "(" make a blank; a blank directly before a comma goes; " as " keeps one
// blank; an unquoted blank right after another goes; the bytes up to 32
// before the first byte kept above 32 go.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "statement_normaliser.h"
#include "wide_blocks.h"

namespace sqltables {

namespace {

// What one block hands to the next.
struct Carry {
  char quote = 0;  // the quote of a stretch still open, or 0
  // Bytes of the next block that an " as " of this one drops: its own
  // bytes, and the leading blank of a "(".
  Mask as_bytes = 0;
  Mask as_paren_blanks = 0;
  // The last " as " kept, and the byte behind it that made its trailing
  // blank, which the next " as " may not use again.
  std::ptrdiff_t last_as = -8;
  char last_as_trailing = 0;
  bool started = false;
};

class WideNormaliser {
 public:
  WideNormaliser(std::string_view x, char* data) : x_(x), data_(data) {}

  SQLTABLES_WIDE std::size_t Run() {
    data_[w_++] = ' ';
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(x_.size());
    for (std::ptrdiff_t s = 0; s < size; s += kBlock) Block(s);
    // Bytes up to 32 at the end go, and the framing blank follows.
    while (w_ > 1 && static_cast<unsigned char>(data_[w_ - 1]) <= 32) --w_;
    if (w_ > 1) data_[w_++] = ' ';
    return w_;
  }

 private:
  SQLTABLES_WIDE void Block(std::ptrdiff_t s) {
    const __m512i v0 = LoadAt(x_, s);
    const __m512i v1 = LoadAt(x_, s + 1);
    const __m512i v2 = LoadAt(x_, s + 2);
    const __m512i v3 = LoadAt(x_, s + 3);
    const __m512i v4 = LoadAt(x_, s + 4);
    const __m512i before1 = LoadAt(x_, s - 1);
    const __m512i before2 = LoadAt(x_, s - 2);
    const Mask valid = Below(static_cast<std::ptrdiff_t>(x_.size()) - s);

    const Mask blank = Is(v0, ' ');
    const Mask paren = Is(v0, '(') & valid;
    const Mask comma1 = Is(v1, ',');
    const Mask crlf = Is(v0, '\r') & Is(v1, '\n');
    // The LF of a CR LF makes nothing.
    const Mask lf_of_crlf = Is(v0, '\n') & Is(before1, '\r');
    // The byte before makes a blank: a blank, a "(" (its trailing blank) or
    // a CR LF.
    const Mask blank_before = Is(before1, ' ') | Is(before1, '(') |
                              (Is(before1, '\n') & Is(before2, '\r'));
    const Mask makes_blank = blank | crlf;
    const Mask before_comma = (blank & comma1) | (crlf & Is(v2, ','));
    // " as ": its "a", with a blank before and a blank behind that does not
    // go before a comma (the leading blank of a "(" never does).
    const Mask blank_behind_as = (Is(v2, ' ') & ~Is(v3, ',')) |
                                 (Is(v2, '\r') & Is(v3, '\n') & ~Is(v4, ',')) |
                                 Is(v2, '(');
    const Mask as_starts = IsLetter(v0, 'a') & IsLetter(v1, 's') &
                           blank_before & blank_behind_as & valid;

    const Mask quoted = QuotedBytes(
        x_.data() + s, (Is(v0, '\'') | Is(v0, '"')) & valid, carry_.quote);
    Mask dropped = carry_.as_bytes;
    Mask dropped_paren_blanks = carry_.as_paren_blanks;
    carry_.as_bytes = 0;
    carry_.as_paren_blanks = 0;
    if (as_starts != 0) {
      DropAs(s, as_starts, dropped, dropped_paren_blanks);
    }

    Mask from = ~Mask{0};
    Mask paren_from = ~Mask{0};
    if (!carry_.started) {
      const Mask above_32 = ~_mm512_cmple_epu8_mask(v0, _mm512_set1_epi8(32));
      const Mask kept_above_32 = above_32 & ~dropped & valid;
      if (kept_above_32 == 0) return;
      const int first = LowestBit(kept_above_32);
      from = ~Below(first);
      paren_from = ~Below(first + 1);  // the blank before the first "(" goes
      carry_.started = true;
    }

    // An unquoted blank after a blank goes. The blank before may itself go
    // as the trailing blank of an " as ", whose leading blank then stays;
    // it never goes before a comma, as a blank follows it.
    const Mask collapsed = blank_before & ~quoted;
    const Mask kept = valid & from & ~lf_of_crlf & ~dropped & ~before_comma &
                      ~(makes_blank & collapsed);
    const Mask paren_leading =
        paren & paren_from & ~collapsed & ~dropped_paren_blanks;
    const Mask paren_trailing = paren & from & ~comma1;
    const __m512i bytes = _mm512_mask_mov_epi8(v0, crlf, _mm512_set1_epi8(' '));
    Emit(bytes, kept, paren & from, paren_leading, paren_trailing);
  }

  // Drops the "as" and the trailing blank of each " as " that does not use
  // the trailing blank of the one before, left to right.
  void DropAs(std::ptrdiff_t s, Mask starts, Mask& dropped,
              Mask& dropped_paren_blanks) {
    for (; starts != 0; starts &= starts - 1) {
      const int i = LowestBit(starts);
      const std::ptrdiff_t at = s + i;
      const std::ptrdiff_t distance = at - carry_.last_as;
      if ((distance == 3 && carry_.last_as_trailing == ' ') ||
          (distance == 4 && carry_.last_as_trailing == '\r')) {
        continue;
      }
      const char trailing = x_[static_cast<std::size_t>(at + 2)];
      carry_.last_as = at;
      carry_.last_as_trailing = trailing;
      SetBit(dropped, carry_.as_bytes, i);
      SetBit(dropped, carry_.as_bytes, i + 1);
      if (trailing == '(') {
        SetBit(dropped_paren_blanks, carry_.as_paren_blanks, i + 2);
      } else {
        SetBit(dropped, carry_.as_bytes, i + 2);
      }
    }
  }

  // Writes the kept bytes, each "(" with the blanks it keeps around it.
  SQLTABLES_WIDE void Emit(__m512i bytes, Mask kept, Mask parens, Mask leading,
                           Mask trailing) {
    std::ptrdiff_t p = 0;
    for (; parens != 0; parens &= parens - 1) {
      const int j = LowestBit(parens);
      Pack(bytes, kept & Range(p, j));
      data_[w_] = ' ';
      w_ += (leading >> j) & 1;
      data_[w_] = '(';
      data_[w_ + 1] = ' ';
      w_ += 1 + ((trailing >> j) & 1);
      p = j + 1;
    }
    Pack(bytes, kept & Range(p, kBlock));
  }

  SQLTABLES_WIDE void Pack(__m512i bytes, Mask kept) {
    w_ = static_cast<std::size_t>(sqltables::Pack(data_ + w_, bytes, kept) -
                                  data_);
  }

  std::string_view x_;
  char* data_;
  std::size_t w_ = 0;
  Carry carry_;
};

// Records " select " and " from " outside quotes. Only a blank behind an
// "m" or a "t", in any case, can end one; the quotes are followed to know
// which blanks are quoted.
SQLTABLES_WIDE void FindKeywords(NormalisedStatement& statement) {
  const std::string_view text = statement.text;
  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(text.size());
  bool in_single = false;
  bool in_double = false;
  for (std::ptrdiff_t s = 0; s < size; s += kBlock) {
    const __m512i v = LoadAt(text, s);
    const __m512i before = LoadAt(text, s - 1);
    const Mask ends =
        Is(v, ' ') & (IsLetter(before, 'm') | IsLetter(before, 't'));
    const Mask quotes = Is(v, '\'') | Is(v, '"');
    for (Mask m = (ends | quotes) & Below(size - s); m != 0; m &= m - 1) {
      const std::size_t i = static_cast<std::size_t>(s + LowestBit(m));
      if (FlipQuote(text[i], in_single, in_double)) continue;
      if (!in_single && !in_double)
        RecordKeywordEndingAt(text.data(), i, statement);
    }
  }
}

}  // namespace

SQLTABLES_WIDE void NormaliseStatementWide(std::string_view statement,
                                           NormalisedStatement& out) {
  char* const data = PrepareNormalisedBuffer(statement.size(), out);
  out.text = std::string_view(data, WideNormaliser(statement, data).Run());
  FindKeywords(out);
}

}  // namespace sqltables

#endif  // defined(__x86_64__)
