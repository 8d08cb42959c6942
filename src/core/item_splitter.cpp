#include "item_splitter.h"

#include <array>
#include <cstdint>

#include "byte_scan.h"
#include "keywords.h"
#include "statement_normaliser.h"
#include "text.h"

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
    for (; i < x.size(); ++i) {
      const char c = x[i];
      switch (ClassOf(c)) {
        case kPlain: {
          if (blank_held_) {
            *out_++ = ' ';
            blank_held_ = false;
          }
          const std::size_t run =
              CopyUntilAny(x.data() + i, x.data() + x.size(), out_, kSpecials);
          out_ += run;
          i += run - 1;
          continue;
        }
        case kBlank:
          if (i + 1 < x.size() && (x[i + 1] | 0x20) == 'j') return i;
          if (blank_held_) *out_++ = ' ';
          blank_held_ = !blank_held_;
          continue;
        case kComma:
          if (blank_held_) {
            *out_++ = ' ';
            blank_held_ = false;
          }
          *out_++ = '\r';
          *out_++ = '\n';
          continue;
        default:  // an asterisk vanishes
          continue;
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
    } else if (join_matched_ > 0 && LowerAsciiChar(c) == kJoin[join_matched_]) {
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

// True when the join keyword word + " " (`rest`, lower case) stands at
// `at` in `line` followed by one more blank, the line read as if a blank
// followed its end.
bool WordAt(std::string_view line, std::size_t at, std::string_view rest) {
  for (std::size_t t = 0; t < rest.size(); ++t) {
    const std::size_t pos = at + t;
    const char c = pos < line.size() ? line[pos] : ' ';
    if (pos > line.size() || LowerAsciiChar(c) != rest[t]) return false;
  }
  return true;
}

// True when a byte can begin the word of a join keyword, in any case.
bool MayStartJoinKeyword(char c) {
  switch (c | 0x20) {
    case 'o': case 'i': case 'l': case 'r': case 'n':
      return true;
    default:
      return false;
  }
}

// Bytes of `line` before its join condition: up to the first occurrence of
// the first keyword of JoinKeywords, in table order, that occurs in the
// line followed by a blank; the whole line when none does.
std::size_t JoinConditionStart(std::string_view line) {
  std::size_t best = JoinKeywords.size();
  std::size_t cut = line.size();
  for (std::size_t i = 0; i + 1 < line.size() && best > 0; ++i) {
    if (line[i] != ' ' || !MayStartJoinKeyword(line[i + 1])) continue;
    // Only keywords before `best` in the table can still win, and each is
    // found here at its first occurrence.
    for (std::size_t k = 0; k < best; ++k) {
      if (WordAt(line, i + 1, JoinKeywords[k].substr(1))) {
        best = k;
        cut = i;
        break;
      }
    }
  }
  return cut;
}

}  // namespace

void ItemList::Split(std::string_view remainder) {
  items_.clear();
  // A comma grows to two bytes; nothing else grows. The copying of plain
  // runs may write 16 bytes beyond the text.
  text_.resize(2 * remainder.size() + 16);
  char* const written = Replacer(text_.data()).Run(remainder);
  const std::string_view text(text_.data(),
                              static_cast<std::size_t>(written - text_.data()));
  // A CR, an LF or CR LF ends a line; LF CR is two breaks.
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = FindEither(text, pos, '\r', '\n');
    const std::string_view line = text.substr(pos, end - pos);
    const std::string_view item =
        TrimBlanksView(line.substr(0, JoinConditionStart(line)));
    if (!item.empty()) items_.push_back(item);
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
}

}  // namespace sqltables
