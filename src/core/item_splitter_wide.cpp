// The replacements that make the items' text, sixty-four bytes at a time,
// for processors with AVX-512 (byte and VBMI2 instructions). Each rule
// becomes a mask over a block; " join " is followed one match at a time.
//
// The rules, on the remainder's bytes: a comma becomes CR LF; a parenthesis
// becomes a blank; " join " in any case, its blanks made by blanks or
// parentheses, becomes CR LF; an asterisk goes; and of each run of blanks
// that is left every second blank goes.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "item_splitter.h"
#include "wide_blocks.h"

namespace sqltables {

namespace {

// What one block hands to the next.
struct Carry {
  // Bytes of the next block that a " join " of this one turns into an LF
  // or drops.
  Mask join_lf = 0;
  Mask join_dropped = 0;
  // The blank that begins the last " join " replaced.
  std::ptrdiff_t last_join = -8;
  // Whether the last byte kept so far (asterisks do not count) is a blank
  // of a run, and whether the run's next blank is a second one.
  bool in_run = false;
  bool next_is_second = false;
};

constexpr Mask kEvenBits = 0x5555555555555555;

class WideReplacer {
 public:
  WideReplacer(std::string_view x, char* out) : x_(x), out_(out) {}

  SQLTABLES_WIDE char* Run() {
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(x_.size());
    for (std::ptrdiff_t s = 0; s < size; s += kBlock) Block(s);
    return out_;
  }

 private:
  SQLTABLES_WIDE void Block(std::ptrdiff_t s) {
    const __m512i v0 = LoadAt(x_, s);
    const Mask valid = Below(static_cast<std::ptrdiff_t>(x_.size()) - s);
    const Mask comma = Is(v0, ',') & valid;
    const Mask parens = Is(v0, '(') | Is(v0, ')');
    const Mask blanks = Is(v0, ' ') | parens;
    const Mask stars = Is(v0, '*') & valid;

    Mask join_cr = 0;
    Mask join_lf = carry_.join_lf;
    Mask dropped = carry_.join_dropped;
    carry_.join_lf = 0;
    carry_.join_dropped = 0;
    const Mask join_starts = blanks & IsLetter(LoadAt(x_, s + 1), 'j') &
                             IsLetter(LoadAt(x_, s + 2), 'o') &
                             IsLetter(LoadAt(x_, s + 3), 'i') &
                             IsLetter(LoadAt(x_, s + 4), 'n') &
                             IsBlankOrParen(LoadAt(x_, s + 5)) & valid;
    if (join_starts != 0)
      ReplaceJoins(s, join_starts, join_cr, join_lf, dropped);

    const Mask run_blanks = blanks & valid & ~join_cr & ~dropped;
    const Mask second_blanks = SecondBlanksOfPairs(run_blanks, valid & ~stars);
    const Mask kept = valid & ~stars & ~dropped & ~second_blanks & ~comma;
    __m512i bytes = _mm512_mask_mov_epi8(v0, parens, _mm512_set1_epi8(' '));
    bytes = _mm512_mask_mov_epi8(bytes, join_cr, _mm512_set1_epi8('\r'));
    bytes = _mm512_mask_mov_epi8(bytes, join_lf, _mm512_set1_epi8('\n'));
    Emit(bytes, kept, comma);
  }

  // Replaces each " join " that does not begin with the trailing blank of
  // the one before, left to right: its leading blank and "j" become CR LF,
  // the rest goes.
  void ReplaceJoins(std::ptrdiff_t s, Mask starts, Mask& cr, Mask& lf,
                    Mask& dropped) {
    for (; starts != 0; starts &= starts - 1) {
      const int i = LowestBit(starts);
      if (s + i - carry_.last_join == 5) continue;
      carry_.last_join = s + i;
      cr |= Mask{1} << i;
      SetBit(lf, carry_.join_lf, i + 1);
      for (int k = i + 2; k <= i + 5; ++k)
        SetBit(dropped, carry_.join_dropped, k);
    }
  }

  // The blanks that pair with the blank before them: every second blank of
  // a run, counted over the kept bytes (`counted`: asterisks go first, so
  // the blanks around one form a run).
  SQLTABLES_WIDE Mask SecondBlanksOfPairs(Mask blanks, Mask counted) {
    const int count = __builtin_popcountll(counted);
    if (count == 0) return 0;
    // Packed, the counted bytes stand side by side.
    const Mask packed = _pext_u64(blanks, counted);
    Mask starts = packed & ~(packed << 1);
    // A run that goes on from the block before starts in it.
    Mask from_even = starts & kEvenBits;
    if (carry_.in_run && (packed & 1) != 0) {
      starts &= ~Mask{1};
      from_even &= ~Mask{1};
      // Treated as a run from bit 0 when its blank there is a first one.
      if (!carry_.next_is_second) from_even |= 1;
    }
    // Adding a run's first bit clears the run: these are the runs whose
    // first blank stands on an even bit.
    const Mask runs_even = packed & ~(packed + from_even);
    const Mask runs_odd = packed & ~runs_even;
    const Mask second = (runs_even & ~kEvenBits) | (runs_odd & kEvenBits);
    const int last = count - 1;
    carry_.in_run = ((packed >> last) & 1) != 0;
    carry_.next_is_second = carry_.in_run && ((second >> last) & 1) == 0;
    return _pdep_u64(second, counted);
  }

  // Writes the kept bytes, each comma as CR LF.
  SQLTABLES_WIDE void Emit(__m512i bytes, Mask kept, Mask commas) {
    std::ptrdiff_t p = 0;
    for (; commas != 0; commas &= commas - 1) {
      const int j = LowestBit(commas);
      out_ = Pack(out_, bytes, kept & Range(p, j));
      *out_++ = '\r';
      *out_++ = '\n';
      p = j + 1;
    }
    out_ = Pack(out_, bytes, kept & Range(p, kBlock));
  }

  std::string_view x_;
  char* out_;
  Carry carry_;
};

}  // namespace

SQLTABLES_WIDE char* ReplaceForItemsWide(std::string_view remainder,
                                         char* out) {
  return WideReplacer(remainder, out).Run();
}

}  // namespace sqltables

#endif  // defined(__x86_64__)
