#include "get_tables/item_splitter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "blocks/block_masks.h"
#include "blocks/byte_scan.h"
#include "get_tables/keywords.h"
#include "blocks/pass_forms.h"
#include "get_tables/statement_normaliser.h"
#include "text/ascii.h"
#include "text/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sqltables {

namespace {

// Classes of bytes for the copying loop.
enum ByteClass : std::uint8_t { kPlain, kBlank, kComma, kStar };
constexpr std::array<std::uint8_t, 256> kClass = [] {
  std::array<std::uint8_t, 256> table{};
  table[' '] = kBlank;
  table['('] = kBlank;  // becomes a blank
  table[')'] = kBlank;
  table[','] = kComma;
  table['*'] = kStar;
  return table;
}();

std::uint8_t ClassOf(char c) { return kClass[static_cast<unsigned char>(c)]; }
constexpr char kSpecials[5] = {' ', '(', ')', ',', '*'};

// The six replacements in one streamed pass, each stage handing its output
// to the next: "," becomes CR LF and parentheses blanks; " join " in any
// case becomes CR LF; "*" goes; each pair of blanks becomes one.
class Replacer {
 public:
  explicit Replacer(char* out) : out_(out) {}

  // Writes the replaced `x`, which grows at most to twice its size; returns
  // the end of what was written.
  char* Run(std::string_view x) {
    const std::size_t n = x.size();
    std::size_t i = 0;
    while (i < n) {
      if (join_matched_ == 0) {
        i = CopyPlain(x, i);
        if (i == n) break;
      }
      const char c = x[i++];
      if (c == ',') {
        ToJoinStage('\r');
        ToJoinStage('\n');
      } else if (c == '(' || c == ')') {
        ToJoinStage(' ');
      } else {
        ToJoinStage(c);
      }
    }
    FlushJoin();
    if (blank_held_) *out_++ = ' ';
    return out_;
  }

 private:
  static constexpr std::string_view kJoin = " join ";

  // While no " join " is under way, writes the bytes from i on up to a
  // blank (or parenthesis) before a "j", or the end; returns where it
  // stopped.
  std::size_t CopyPlain(std::string_view x, std::size_t i) {
    const char* const data = x.data();
    const std::size_t n = x.size();
    // The plain bytes from i up to q, fewer than 16.
    auto copy_until = [&](std::size_t q) __attribute__((always_inline)) {
      if (q == i) return;
      if (blank_held_) {
        *out_++ = ' ';
        blank_held_ = false;
      }
      if (n - i >= 16) {
        CopyBlock(data + i, out_);
      } else {
        std::memcpy(out_, data + i, q - i);
      }
      out_ += q - i;
      i = q;
    };
    // Writes the special byte at i and moves past it; false at a blank (or
    // parenthesis) before a "j".
    auto take_special = [&]() __attribute__((always_inline)) {
      switch (ClassOf(data[i])) {
        case kBlank:
          if (i + 1 < n && (data[i + 1] | 0x20) == 'j') return false;
          if (blank_held_) *out_++ = ' ';
          blank_held_ = !blank_held_;
          break;
        case kComma:
          if (blank_held_) {
            *out_++ = ' ';
            blank_held_ = false;
          }
          *out_++ = '\r';
          *out_++ = '\n';
          break;
        default:  // an asterisk vanishes
          break;
      }
      ++i;
      return true;
    };
    // The specials of a block are found at once, so that finding them is
    // not on the path from one special to the next.
    for (std::size_t block = i; block + 16 <= n; block = i) {
      for (unsigned mask = SpecialsIn(data + block, kSpecials); mask != 0;
           mask &= mask - 1) {
        copy_until(block + static_cast<std::size_t>(__builtin_ctz(mask)));
        if (!take_special()) return i;
      }
      copy_until(block + 16);
    }
    while (i < n) {
      if (ClassOf(data[i]) == kPlain) {
        std::size_t q = i + 1;
        while (q < n && ClassOf(data[q]) == kPlain) ++q;
        copy_until(q);
      } else if (!take_special()) {
        break;
      }
    }
    return i;
  }

  void ToJoinStage(char c) {
    if (join_matched_ == kJoin.size() - 1) {
      if (c == ' ') {
        join_matched_ = 0;
        ToHalveStage('\r');
        ToHalveStage('\n');
        return;
      }
    } else if (join_matched_ > 0 && AsciiLower(c) == kJoin[join_matched_]) {
      held_[join_matched_++] = c;
      return;
    }
    if (join_matched_ == 1 && c == ' ') {
      ToStarStage(' ');  // the held blank; the new one may start a match
      return;
    }
    FlushJoin();
    if (c == ' ') {
      held_[0] = c;
      join_matched_ = 1;
    } else {
      ToStarStage(c);
    }
  }

  // Hands on the held start of a match that failed.
  void FlushJoin() {
    for (std::size_t k = 0; k < join_matched_; ++k) ToStarStage(held_[k]);
    join_matched_ = 0;
  }

  void ToStarStage(char c) {
    if (c != '*') ToHalveStage(c);
  }

  void ToHalveStage(char c) {
    if (c == ' ') {
      if (blank_held_) *out_++ = ' ';
      blank_held_ = !blank_held_;
      return;
    }
    if (blank_held_) {
      *out_++ = ' ';
      blank_held_ = false;
    }
    *out_++ = c;
  }

  char* out_;
  std::size_t join_matched_ = 0;  // how many bytes of " join " are held
  char held_[6] = {};
  bool blank_held_ = false;
};

#if !defined(__SSE2__)
// True when a byte can begin the word of a join keyword, in any case.
bool MayStartJoinKeyword(char c) {
  switch (c | 0x20) {
    case 'o':
    case 'i':
    case 'l':
    case 'r':
    case 'n':
      return true;
    default:
      return false;
  }
}
#endif

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Cuts the replaced text into items: a CR, an LF or CR LF ends a line (LF
// CR is two breaks), and each line loses its join condition, from the first
// occurrence of the first keyword of JoinKeywords, in table order, that it
// holds. One walk visits the line breaks and the blanks before a byte that
// may begin a keyword, found sixteen bytes at a time.
class ItemCutter {
 public:
  ItemCutter(std::string_view text, std::vector<std::string_view>& items)
      : text_(text), items_(items) {}

  // Reads up to 16 bytes beyond the text.
  void Run() {
#if defined(__x86_64__)
    // With AVX2, the walk 16 bytes at a time below is as fast: the texts
    // cut are mostly short.
    if (ActivePassForm() >= PassForm::kAvx512Bw)
      return RunInBlocks(ItemCutEventsAvx512Bw);
#endif
    const std::size_t size = text_.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    const char* const data = text_.data();
    const __m128i fold = _mm_set1_epi8(0x20);
    for (; i < size; i += 16) {
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const __m128i next = _mm_or_si128(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1)),
          fold);
      const __m128i breaks =
          _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                       _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
      const __m128i starts = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8('o')),
                       _mm_cmpeq_epi8(next, _mm_set1_epi8('i'))),
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8('l')),
                                    _mm_cmpeq_epi8(next, _mm_set1_epi8('r'))),
                       _mm_cmpeq_epi8(next, _mm_set1_epi8('n'))));
      const __m128i candidates =
          _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), starts);
      unsigned mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(breaks, candidates)));
      if (size - i < 16) mask &= (1u << (size - i)) - 1;
      for (; mask != 0; mask &= mask - 1) {
        Visit(i + static_cast<std::size_t>(__builtin_ctz(mask)));
      }
    }
#else
    for (; i < size; ++i) {
      const char c = text_[i];
      if (IsLineBreak(c) ||
          (c == ' ' && i + 1 < size && MayStartJoinKeyword(text_[i + 1]))) {
        Visit(i);
      }
    }
#endif
    EndLine(size);
  }

 private:
#if defined(__x86_64__)
  // The same walk by blocks of 64 bytes; `events` gives the bytes of a
  // block to visit.
  void RunInBlocks(std::uint64_t (*events)(std::string_view, std::ptrdiff_t)) {
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(text_.size());
    for (std::ptrdiff_t s = 0; s < size; s += kBlock) {
      for (Mask m = events(text_, s); m != 0; m &= m - 1) {
        Visit(static_cast<std::size_t>(s + LowestBit(m)));
      }
    }
    EndLine(text_.size());
  }
#endif

  void Visit(std::size_t i) {
    const char c = text_[i];
    if (c == ' ') {
      // Only keywords before `best_` in the table can still win, and each is
      // found here at its first occurrence.
      const char first = AsciiLower(text_[i + 1]);
      for (std::size_t k = 0; k < best_; ++k) {
        if (JoinKeywords[k][1] == first &&
            KeywordAt(i + 1, JoinKeywords[k].substr(1))) {
          best_ = k;
          cut_ = i;
          return;
        }
      }
      return;
    }
    if (i < begin_) return;  // the LF of a CR LF
    EndLine(i);
    begin_ = i + 1;
    if (c == '\r' && begin_ < text_.size() && text_[begin_] == '\n') ++begin_;
  }

  void EndLine(std::size_t end) {
    const std::size_t stop = std::min(cut_, end);
    const std::string_view item =
        TrimBlanksView(text_.substr(begin_, stop - begin_));
    if (!item.empty()) items_.push_back(item);
    best_ = JoinKeywords.size();
    cut_ = std::string_view::npos;
  }

  // True when `rest`, a keyword's word and its blank in lower case, stands
  // at `at` in the current line, read as if a blank followed its end.
  bool KeywordAt(std::size_t at, std::string_view rest) const {
    for (std::size_t t = 0; t < rest.size(); ++t) {
      const std::size_t pos = at + t;
      if (pos == text_.size() || IsLineBreak(text_[pos])) {
        return t + 1 == rest.size();
      }
      if (AsciiLower(text_[pos]) != rest[t]) return false;
    }
    return true;
  }

  std::string_view text_;
  std::vector<std::string_view>& items_;
  std::size_t begin_ = 0;
  std::size_t best_ = JoinKeywords.size();
  std::size_t cut_ = std::string_view::npos;
};

}  // namespace

char* ReplaceForItemsPortable(std::string_view remainder, char* out) {
  return Replacer(out).Run(remainder);
}

void ItemList::Split(std::string_view remainder) {
  items_.clear();
  // A comma grows to two bytes; nothing else grows. The replacements may
  // write 64 bytes beyond the text, and the cutter reads 16 beyond it.
  text_.resize(2 * remainder.size() + kReplacementPadding);
  char* written;
#if defined(__x86_64__)
  switch (ActivePassForm()) {
    case PassForm::kAvx512:
      written = ReplaceForItemsAvx512(remainder, text_.data());
      break;
    case PassForm::kAvx512Bw:
      written = ReplaceForItemsAvx512Bw(remainder, text_.data());
      break;
    case PassForm::kAvx2:
      written = ReplaceForItemsAvx2(remainder, text_.data());
      break;
    default:
      written = ReplaceForItemsPortable(remainder, text_.data());
      break;
  }
#else
  written = ReplaceForItemsPortable(remainder, text_.data());
#endif
  const std::string_view text(text_.data(),
                              static_cast<std::size_t>(written - text_.data()));
  ItemCutter(text, items_).Run();
}

}  // namespace sqltables
