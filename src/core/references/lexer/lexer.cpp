#include "references/lexer/lexer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "references/lexer/bytes16.h"

// The rarer forms (comments, quoted names, dollar quotes, templates, and
// reports) are kept out of the token reader that Next() inlines whole, so
// that its common path stays small.
#if defined(__GNUC__)
#define SQLTABLES_OUT_OF_LINE __attribute__((noinline))
#else
#define SQLTABLES_OUT_OF_LINE
#endif

namespace sqltables::refs {
namespace {

// Byte classes, ordered so that "blank" is a single comparison.
enum : unsigned char {
  kBlank = 0,        // space, tab, form feed, vertical tab
  kNewline = 1,      // CR, LF
  kWordByte = 2,     // letters, digits, _ # @, bytes above 127
  kWordSpecial = 3,  // word bytes that may begin something else: $ and C2
  kOther = 4,
};

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> c{};
  for (auto& x : c) x = kOther;
  for (unsigned char b : {' ', '\t', '\f', '\v'}) c[b] = kBlank;
  c['\r'] = c['\n'] = kNewline;
  for (int b = '0'; b <= '9'; ++b) c[b] = kWordByte;
  for (int b = 'A'; b <= 'Z'; ++b) c[b] = kWordByte;
  for (int b = 'a'; b <= 'z'; ++b) c[b] = kWordByte;
  for (unsigned char b : {'_', '#', '@'}) c[b] = kWordByte;
  for (int b = 128; b < 256; ++b) c[b] = kWordByte;
  c['$'] = c[0xC2] = kWordSpecial;
  return c;
}
constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

// The bytes that may open a comment or a blank of more than one byte.
constexpr std::array<bool, 256> MakeMayOpenComment() {
  std::array<bool, 256> m{};
  for (int b : {int{'-'}, int{'/'}, int{'#'}, int{'{'}, 0xC2}) m[b] = true;
  return m;
}
constexpr std::array<bool, 256> kMayOpenComment = MakeMayOpenComment();

bool IsBlank(unsigned char c) { return kClasses[c] <= kNewline; }

bool IsTagStart(unsigned char c) {
  return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         c >= 128;
}
bool IsTagByte(unsigned char c) {
  return IsTagStart(c) || (c >= '0' && c <= '9');
}

// The prefixes that belong to a string literal glued to them.
bool IsStringPrefix(std::string_view word) {
  if (word.size() != 1) return false;
  switch (word[0]) {
    case 'E': case 'e': case 'N': case 'n': case 'X': case 'x':
    case 'B': case 'b': case 'R': case 'r':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsWordByte(unsigned char c) {
  return kClasses[c] == kWordByte || kClasses[c] == kWordSpecial;
}

Lexer::Lexer(std::string_view script, std::vector<Diagnostic>& diagnostics)
    : text_(script),
      diagnostics_(diagnostics),
      limit_(script.size()),
      read_block_(ActiveBlockReader()) {
  // A byte-order mark at the start is a blank.
  if (text_.size() >= 3 && std::memcmp(text_.data(), "\xEF\xBB\xBF", 3) == 0) {
    pos_ = 3;
  }
}

void Lexer::Seek(std::size_t position, std::size_t limit) {
  pos_ = position;
  limit_ = limit;
}

void Lexer::SetDelimiter(std::string_view delimiter) {
  delimiter_ = delimiter == ";" ? std::string_view() : delimiter;
}

SQLTABLES_OUT_OF_LINE void Lexer::Report(std::size_t offset, std::string_view message) {
  diagnostics_.push_back({offset, message});
}

std::string_view Lexer::RestOfLine(std::size_t position) const {
  std::size_t end = position;
  while (end < limit_ && text_[end] != '\n' && text_[end] != '\r') ++end;
  return text_.substr(position, end - position);
}

// Moves past `close` (or to the limit, with a diagnostic).
SQLTABLES_OUT_OF_LINE void Lexer::SkipTo(std::string_view close, std::string_view what) {
  const std::size_t start = pos_;
  const std::size_t found = text_.substr(0, limit_).find(close, pos_ + 2);
  if (found == std::string_view::npos) {
    pos_ = limit_;
    Report(start, what);
  } else {
    pos_ = found + close.size();
  }
}

// A /* */ comment, nested; when nesting leaves it unclosed, the first */
// closes it. Returns with pos_ past it.
SQLTABLES_OUT_OF_LINE bool Lexer::SkipBlockComment() {
  const std::size_t start = pos_;
  if (flat_comments_) {
    SkipTo("*/", "unclosed comment");
    return true;
  }
  std::size_t first_close = std::string_view::npos;
  std::size_t level = 0;
  std::size_t i = pos_;
  while (i + 1 < limit_) {
    if (text_[i] == '/' && text_[i + 1] == '*') {
      ++level;
      i += 2;
    } else if (text_[i] == '*' && text_[i + 1] == '/') {
      if (first_close == std::string_view::npos) first_close = i + 2;
      i += 2;
      if (--level == 0) {
        pos_ = i;
        return true;
      }
    } else {
      ++i;
    }
  }
  // Once nesting has failed, later comments close at their first */, so
  // that no comment sends the reading to the end of the script twice.
  flat_comments_ = true;
  if (first_close != std::string_view::npos) {
    pos_ = first_close;
    return true;
  }
  pos_ = limit_;
  Report(start, "unclosed comment");
  return false;
}

// Skips blanks and comments; returns whether any stood there. `line_start`
// tells whether the next token is the first of its line.
bool Lexer::SkipBlanks(bool& line_start) {
  const std::size_t start = pos_;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text_.data());
  while (pos_ < limit_) {
    const unsigned char c = p[pos_];
    const unsigned char cls = kClasses[c];
    if (cls <= kNewline) {
      // One blank between two tokens is the most common case; longer runs
      // (line breaks and indentation) go 16 bytes at a time.
      bool newline = cls == kNewline;
      std::size_t end = pos_ + 1;
      if (end < limit_ && kClasses[p[end]] <= kNewline) end = BlankRunEnd(end, newline);
      line_start |= newline;
      pos_ = end;
      continue;
    }
    if (!kMayOpenComment[c]) break;
    const unsigned char next = pos_ + 1 < limit_ ? p[pos_ + 1] : 0;
    // MySQL's # comment: a # before a blank or the end, but for one right
    // after a dot (a.#) or at the end of a name's own text, a name's part.
    const bool hash_comment = c == '#' && ((pos_ + 1 == limit_ && !name_text_) || IsBlank(next)) &&
                              (pos_ == 0 || p[pos_ - 1] != '.');
    if (c == 0xC2 && next == 0xA0) {
      pos_ += 2;
    } else if ((c == '-' && next == '-') || hash_comment) {
      while (pos_ < limit_ && p[pos_] != '\n' && p[pos_] != '\r') ++pos_;
    } else if (c == '/' && next == '*') {
      SkipBlockComment();
      line_start = false;
    } else if (c == '{' && (next == '%' || next == '#')) {
      SkipTo(next == '%' ? "%}" : "#}", "unclosed template tag");
      line_start = false;
    } else {
      break;
    }
  }
  return pos_ != start;
}

// The end of the blanks from `from` on; `newline` gathers whether a line
// break stood among them.
std::size_t Lexer::BlankRunEnd(std::size_t from, bool& newline) const {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text_.data());
  // Locals, not members: the run's position and the line break found stay
  // in registers.
  std::size_t i = from;
  bool broke = false;
#if defined(__SSE2__)
  while (i + 16 <= limit_) {
    unsigned blanks, breaks;
    Blanks16(p + i, blanks, breaks);
    const unsigned stop = ~blanks & 0xFFFF;
    const unsigned run = stop ? static_cast<unsigned>(__builtin_ctz(stop)) : 16;
    broke |= (breaks & ((1u << run) - 1)) != 0;
    i += run;
    if (stop) {
      newline |= broke;
      return i;
    }
  }
#endif
  unsigned char cls;
  while (i < limit_ && (cls = kClasses[p[i]]) <= kNewline) {
    broke |= cls == kNewline;
    ++i;
  }
  newline |= broke;
  return i;
}

// Past a template expression that opens at `from`, up to `close`.
SQLTABLES_OUT_OF_LINE std::size_t Lexer::TemplateEnd(std::size_t from, std::string_view close) {
  const std::size_t found = text_.substr(0, limit_).find(close, from + 2);
  if (found == std::string_view::npos) {
    Report(from, "unclosed template expression");
    return limit_;
  }
  return found + close.size();
}

// The end of the word that starts at `from`: word bytes, {{ ... }} and
// ${ ... } as a whole; a no-break space ends it.
std::size_t Lexer::WordEnd(std::size_t from) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text_.data());
  std::size_t i = from;
  for (;;) {
    i = PlainWordEnd(i);
    if (i >= limit_) return i;
    const unsigned char c = p[i];
    // Most words end at a byte that continues no word: a blank, a dot, a
    // comma or a parenthesis.
    if (kClasses[c] != kWordSpecial && c != '{') return i;
    const unsigned char next = i + 1 < limit_ ? p[i + 1] : 0;
    if (c == '{' && next == '{') {
      i = TemplateEnd(i, "}}");
    } else if (c == '$') {
      i = next == '{' ? TemplateEnd(i, "}") : i + 1;
    } else if (c == 0xC2) {
      if (next == 0xA0) return i;  // a no-break space ends the word
      ++i;
    } else {
      return i;
    }
  }
}

// The end of the word bytes from `from` on: WordEnd's common path, without
// the $, no-break space and template forms that only WordEnd reads.
std::size_t Lexer::PlainWordEnd(std::size_t from) const {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text_.data());
  std::size_t i = from;
#if defined(__SSE2__)
  while (i + 16 <= limit_) {
    const unsigned stop = ~WordBytes16(p + i) & 0xFFFF;
    if (stop) return i + static_cast<unsigned>(__builtin_ctz(stop));
    i += 16;
  }
#endif
  while (i < limit_ && kClasses[p[i]] == kWordByte) ++i;
  return i;
}

// The end of a quoted identifier that opens at `open` and closes at
// `close`, or kUnclosed when it runs to the limit. A doubled closing byte
// stands for itself.
std::size_t Lexer::ClosedQuotedEnd(std::size_t open, char close) const {
  const std::string_view text = text_.substr(0, limit_);
  std::size_t i = open + 1;
  for (;;) {
    const std::size_t found = text.find(close, i);
    if (found == std::string_view::npos) return kUnclosed;
    if (found + 1 < limit_ && text_[found + 1] == close) {
      i = found + 2;
      continue;
    }
    return found + 1;
  }
}

// The end of a quoted identifier that opens at pos_ and closes at `close`.
// The readers of the rarer tokens return where they end, rather than fill
// the token: so the token of the common path stays in registers.
SQLTABLES_OUT_OF_LINE std::size_t Lexer::QuotedEnd(char close) {
  const std::size_t end = ClosedQuotedEnd(pos_, close);
  if (end != kUnclosed) return end;
  Report(pos_, "unclosed quoted identifier");
  return limit_;
}

namespace {

// Whether text[i] follows an odd run of backslashes: it is escaped where
// backslashes escape.
bool AfterOddBackslashes(std::string_view text, std::size_t i, std::size_t from) {
  std::size_t run = 0;
  while (i > from && text[i - 1] == '\\') --i, ++run;
  return run % 2 == 1;
}

// A byte that may stand in a word, which no literal is followed by.
bool IsWordByteOrQuote(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '\'' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

// The end of a '...' literal whose quote is at `quote`, or kUnclosed when
// it runs to the limit; `escapes`: a backslash takes the next byte.
// Without them, a quote after an odd run of backslashes that a word or a
// quote follows is still MySQL's escaped quote: 'O\'Neil' and 'a\'' hold
// one, as no literal ends right before a word, while PostgreSQL's 'C:\'
// ends where the blank, comma, ")" or ";" after it says.
std::size_t Lexer::ClosedStringEnd(std::size_t quote, bool escapes) const {
  std::size_t i = quote + 1;
  while (i < limit_) {
    const char c = text_[i];
    if (c == '\\' && escapes) {
      i += 2;
    } else if (c == '\'') {
      if (!escapes && i + 1 < limit_ && IsWordByteOrQuote(text_[i + 1]) &&
          AfterOddBackslashes(text_, i, quote + 1)) {
        ++i;
      } else if (i + 1 < limit_ && text_[i + 1] == '\'') {
        i += 2;
      } else {
        return i + 1;
      }
    } else {
      ++i;
    }
  }
  return kUnclosed;
}

// The end of a '...' literal that `begin` starts (with its prefix) and
// whose quote is at `quote`; `escapes`: a backslash takes the next byte.
SQLTABLES_OUT_OF_LINE std::size_t Lexer::StringEnd(std::size_t begin, std::size_t quote,
                                                   bool escapes) {
  const std::size_t end = ClosedStringEnd(quote, escapes);
  if (end != kUnclosed) return end;
  Report(begin, "unclosed quote");
  string_ran_to_end_ = true;
  return limit_;
}

// The end of $$...$$ or $tag$...$tag$ at pos_; kNoDollar when no tag opens
// here.
SQLTABLES_OUT_OF_LINE std::size_t Lexer::DollarEnd() {
  std::size_t i = pos_ + 1;
  if (i < limit_ && text_[i] != '$') {
    if (!IsTagStart(text_[i])) return kNoDollar;
    while (i < limit_ && IsTagByte(text_[i])) ++i;
    if (i >= limit_ || text_[i] != '$') return kNoDollar;
  }
  if (i >= limit_) return kNoDollar;
  const std::string_view tag = text_.substr(pos_, i + 1 - pos_);
  const std::size_t found = text_.substr(0, limit_).find(tag, i + 1);
  if (found == std::string_view::npos) {
    Report(pos_, "unclosed dollar quote");
    return limit_;
  }
  return found + tag.size();
}

std::size_t Lexer::DollarBodyBegin(const Token& token) const {
  std::size_t i = token.begin + 1;
  while (i < token.end && text_[i] != '$') ++i;
  return i + 1 < token.end ? i + 1 : token.end;
}

std::size_t Lexer::DollarBodyEnd(const Token& token) const {
  const std::size_t body = DollarBodyBegin(token);
  const std::size_t tag = body - token.begin;
  if (token.end - body >= tag &&
      text_.compare(token.end - tag, tag, text_.substr(token.begin, tag)) == 0) {
    return token.end - tag;
  }
  return token.end;
}

void Lexer::ExtendHyphenated(Token& token) {
  if (token.type != TokenType::kWord || pos_ != token.end) return;
  while (pos_ + 1 < limit_ && text_[pos_] == '-' &&
         IsWordByte(text_[pos_ + 1]) && text_[pos_ + 1] != '-') {
    pos_ = WordEnd(pos_ + 1);
  }
  token.end = pos_;
}

namespace {

// `token` as the caller receives it: its first 16 bytes written by one
// store. The reader sets the token's fields one by one; a caller that copied
// those bytes soon after with one wide load would wait for every narrow
// store to land (a store that cannot be forwarded), once per token.
Token Handed(const Token& token) {
#if defined(__x86_64__)
  static_assert(offsetof(Token, keyword) == 1 && offsetof(Token, punct) == 2 &&
                offsetof(Token, spaced) == 3 && offsetof(Token, line_start) == 4 &&
                offsetof(Token, begin) == 8 && offsetof(Token, end) == 16 &&
                sizeof(Token) == 24);
  const std::uint64_t head =
      std::uint64_t{static_cast<std::uint8_t>(token.type)} |
      std::uint64_t{static_cast<std::uint8_t>(token.keyword)} << 8 |
      std::uint64_t{static_cast<unsigned char>(token.punct)} << 16 |
      std::uint64_t{token.spaced} << 24 | std::uint64_t{token.line_start} << 32;
  const __m128i first = _mm_set_epi64x(static_cast<long long>(token.begin),
                                       static_cast<long long>(head));
  Token handed;
  std::memcpy(static_cast<void*>(&handed), &first, sizeof first);
  handed.end = token.end;
  return handed;
#else
  return token;
#endif
}

}  // namespace

namespace {

// The bytes a run must look at one by one: the first byte of each word, and
// every byte that is neither blank nor part of a word nor a quiet operator.
std::uint64_t BytesToVisit(const BlockBits& bits) {
  return (bits.word & ~(bits.word << 1)) | ~(bits.word | bits.blank | bits.quiet);
}

// What a byte that is neither blank nor part of a word does to a run.
enum : unsigned char {
  kPassesQuietly,  // punctuation of one byte that changes nothing
  kOpensParens, kClosesParens, kComma, kQuote, kQuoteName, kMinus, kSlash,
  kStopsRun,       // read by Next(): ; $ { # and the like
};

// Every byte of class kOther passes quietly but those below: the ones a
// run acts on, and ; and { (a statement's end, a template), which stop it.
constexpr std::array<unsigned char, 256> MakePunctActions() {
  std::array<unsigned char, 256> a{};
  for (int b = 0; b < 256; ++b) {
    a[b] = kClasses[b] == kOther ? kPassesQuietly : kStopsRun;
  }
  a[';'] = a['{'] = kStopsRun;
  a['('] = kOpensParens;
  a[')'] = kClosesParens;
  a[','] = kComma;
  a['\''] = kQuote;
  a['"'] = a['`'] = a['['] = kQuoteName;
  a['-'] = kMinus;
  a['/'] = kSlash;
  return a;
}
constexpr std::array<unsigned char, 256> kPunctActions = MakePunctActions();

// What a byte right after a word makes of it, which Next() reads.
enum : unsigned char {
  kContinuesWord = 1,  // $, C2 of a no-break space, { of a template
  kAfterPrefix = 2,    // ' and the & of U&'...': a letter before is a prefix
};
constexpr std::array<unsigned char, 256> MakeGluedAfterWord() {
  std::array<unsigned char, 256> g{};
  for (int b = 0; b < 256; ++b) {
    if (kClasses[b] == kWordSpecial) g[b] = kContinuesWord;
  }
  g['{'] = kContinuesWord;
  g['\''] = g['&'] = kAfterPrefix;
  return g;
}
constexpr std::array<unsigned char, 256> kGluedAfterWord = MakeGluedAfterWord();

}  // namespace

// Inside an expression most tokens are names, literals and operators that
// the scanner passes over; passing them here, without building a token for
// each, saves most of what reading them costs. The bytes are read 64 at a
// time, as bits of word bytes, blanks and quiet operators: blanks and
// those operators are never visited, and a word costs a test of its size
// and first letter, and a keyword lookup only when a keyword it might be
// stops here. Anything that Next() reads in a way of its own, or that the
// scanner acts on, stops the pass before it, so what is passed is exactly
// what Next() would have read.
#if defined(__GNUC__)
__attribute__((flatten))
#endif
bool Lexer::PassQuiet(const QuietRules& rules, Token& last) {
  if (!delimiter_.empty() || pos_ >= limit_) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text_.data());
  // The last token passed.
  struct Item {
    std::size_t begin = 0, end = 0;
    TokenType type = TokenType::kEnd;  // kEnd: none yet
    Kw keyword = Kw::kNone;
    unsigned char punct = 0;
  };
  Item item;
  // Parentheses are passed whole or not at all: a stop inside them goes
  // back to before the outermost "(", which the scanner then reads.
  Item item_before_parens;
  std::size_t outer_paren = 0;
  std::size_t last_paren = 0;
  std::size_t depth = 0;
  bool newline = false;  // unused: line starts matter to no token passed

  std::size_t base = pos_;
  BlockBits bits = BlockAt(base);
  std::uint64_t todo = BytesToVisit(bits);
  // Goes on at `end`: in this block, or in the one that begins there.
  const auto resume_at = [&](std::size_t end) {
    if (end - base < 64) {
      todo &= ~std::uint64_t{0} << (end - base);
    } else {
      base = end;
      bits = BlockAt(base);
      todo = BytesToVisit(bits);
    }
  };
  // The keywords that stop the run at its own level and inside parentheses.
  const std::uint8_t level_stops[2] = {
      rules.own_level, QuietRules::kStopsInParens | QuietRules::kStopsFirstInParens};
  std::size_t at = pos_;  // where the run stops
  for (;;) {
    if (todo == 0) {
      resume_at(base + 64);
      continue;
    }
    const unsigned bit = static_cast<unsigned>(__builtin_ctzll(todo));
    at = base + bit;
    if (at >= limit_) break;
    const unsigned char c = p[at];
    if ((bits.word >> bit) & 1) {
      if (c == '#') break;  // perhaps a comment
      const std::uint64_t rest = ~bits.word >> bit;
      const std::size_t end =
          rest ? at + static_cast<unsigned>(__builtin_ctzll(rest)) : PlainWordEnd(base + 64);
      // $, a no-break space or a template may continue the word, and a
      // letter before ' or &' may prefix a string: Next() reads those.
      const unsigned char glued =
          end - at == 1 ? kContinuesWord | kAfterPrefix : kContinuesWord;
      if (end < limit_ && (kGluedAfterWord[p[end]] & glued)) break;
      const std::uint8_t stops_here = level_stops[depth != 0];
      // Most words are names of a size and first letter that no keyword
      // stopping here has: they pass without being looked up, and the last
      // word's keyword is looked up when the run ends.
      const std::size_t size = end - at;
      const std::size_t row = size <= kLongestKeyword ? size : kLongestKeyword + 1;
      if ((*rules.signatures)[row][c & 31] & stops_here) {
        // Whether it stops the run is found without a branch on whether it
        // is a keyword (Kw::kNone stops nowhere).
        const Kw keyword = LookUpKeyword(text_.substr(at, size), text_.size() - at);
        const std::uint8_t where = rules.keyword_stops[static_cast<std::size_t>(keyword)];
        // A keyword that makes parentheses a query stops only first in them.
        if ((where & stops_here) &&
            (depth == 0 || (where & QuietRules::kStopsInParens) ||
             BlankRunEnd(last_paren + 1, newline) == at)) {
          break;
        }
      }
      item = {at, end, TokenType::kWord, Kw::kNone, 0};
      // No byte of a word but its first is to visit: one ending in the
      // block needs only its own bit cleared.
      if (rest) {
        todo &= todo - 1;
      } else {
        resume_at(end);
      }
      continue;
    }
    const unsigned char action = kPunctActions[c];
    if (action == kPassesQuietly) {
      item = {at, at + 1, TokenType::kPunct, Kw::kNone, c};
      todo &= todo - 1;
      continue;
    }
    const unsigned char next = at + 1 < limit_ ? p[at + 1] : 0;
    std::size_t end = at + 1;
    switch (action) {
      case kOpensParens:
        if (depth++ == 0) {
          item_before_parens = item;
          outer_paren = at;
        }
        last_paren = at;
        break;
      case kClosesParens:
        if (depth == 0) {
          end = kUnclosed;
        } else {
          --depth;
        }
        break;
      case kComma:
        if (depth == 0 && !rules.commas) end = kUnclosed;
        break;
      case kQuote:
        end = ClosedStringEnd(at, backslash_escapes_);
        if (end != kUnclosed) item = {at, end, TokenType::kString, Kw::kNone, 0};
        break;
      case kQuoteName:
        end = ClosedQuotedEnd(at, c == '[' ? ']' : static_cast<char>(c));
        if (end != kUnclosed) item = {at, end, TokenType::kQuoted, Kw::kNone, 0};
        break;
      case kMinus:
        if (next == '-') end = kUnclosed;
        break;
      case kSlash:
        if (next == '*') end = kUnclosed;
        break;
      default:
        end = kUnclosed;
        break;
    }
    if (end == kUnclosed) break;
    if (end == at + 1) item = {at, end, TokenType::kPunct, Kw::kNone, c};
    resume_at(end);
  }
  std::size_t stop = at < limit_ ? at : limit_;
  if (depth > 0) {
    item = item_before_parens;
    stop = outer_paren;
  }
  // Every byte that is neither blank nor a quiet operator nor inside a word
  // was visited and made `item`: so a byte that is not blank after
  // `item.end` is a quiet operator, the last token passed. (Ending the run
  // at `item.end` would be as right, with those operators read again.)
  std::size_t last_byte = stop;
  while (last_byte > pos_ && IsBlank(p[last_byte - 1])) --last_byte;
  if (last_byte > pos_ && last_byte > item.end) {
    item = {last_byte - 1, last_byte, TokenType::kPunct, Kw::kNone, p[last_byte - 1]};
  }
  if (item.type == TokenType::kEnd) return false;
  if (item.type == TokenType::kWord) {
    item.keyword = LookUpKeyword(text_.substr(item.begin, item.end - item.begin),
                                 text_.size() - item.begin);
  }
  last = Token();
  last.type = item.type;
  last.keyword = item.keyword;
  last.punct = static_cast<char>(item.punct);
  last.begin = item.begin;
  const std::size_t end = item.end;
  last.end = end;
  bytes_read_ += end - pos_;
  pos_ = end;
  return true;
}

// Reading a token is the innermost loop of the scanner: its helpers are
// inlined here, so that a plain word or punctuation costs no calls.
#if defined(__GNUC__)
__attribute__((flatten))
#endif
Token Lexer::Next() {
  const std::size_t from = pos_;
  const Token token = Read();
  bytes_read_ += pos_ - from;
  return Handed(token);
}

Token Lexer::Read() {
  Token token;
  // The script's first line begins after its byte-order mark.
  token.line_start = pos_ == 0 || (pos_ == 3 && text_.substr(0, 3) == "\xEF\xBB\xBF");
  token.spaced = SkipBlanks(token.line_start);
  token.begin = pos_;
  if (pos_ >= limit_) {
    token.type = TokenType::kEnd;
    token.end = pos_ = limit_;
    return token;
  }
  const unsigned char c = text_[pos_];
  if (!delimiter_.empty() && c == static_cast<unsigned char>(delimiter_[0]) &&
      text_.substr(pos_, limit_ - pos_).starts_with(delimiter_)) {
    token.type = TokenType::kDelimiter;
    token.end = pos_ + delimiter_.size();
  } else if (kClasses[c] == kWordByte) {
    ReadWord(token);
  } else if (c == '\'') {
    token.type = TokenType::kString;
    token.end = StringEnd(pos_, pos_, backslash_escapes_);
  } else if (c == '"' || c == '`') {
    token.type = TokenType::kQuoted;
    token.end = QuotedEnd(static_cast<char>(c));
  } else if (c == '[') {
    token.type = TokenType::kQuoted;
    token.end = QuotedEnd(']');
  } else {
    const unsigned char next = pos_ + 1 < limit_ ? text_[pos_ + 1] : 0;
    const std::size_t dollar_end =
        c == '$' && next != '{' ? DollarEnd() : kNoDollar;
    if (dollar_end != kNoDollar) {
      token.type = TokenType::kDollar;
      token.end = dollar_end;
    } else if (c == '$' || c == 0xC2 || (c == '{' && next == '{')) {
      ReadWord(token);
    } else {
      token.type = TokenType::kPunct;
      token.punct = static_cast<char>(c);
      token.end = pos_ + 1;
    }
  }
  pos_ = token.end;
  return token;
}

// A word at pos_, or a string literal whose prefix it is.
void Lexer::ReadWord(Token& token) {
  const std::size_t end = WordEnd(pos_);
  const std::string_view word = text_.substr(pos_, end - pos_);
  if (end < limit_ && word.size() == 1) {
    const char c = word[0] | 0x20;
    if (text_[end] == '\'' && IsStringPrefix(word)) {
      token.type = TokenType::kString;
      token.end = StringEnd(pos_, end, c == 'e' || backslash_escapes_);
      return;
    }
    if (c == 'u' && end + 1 < limit_ && text_[end] == '&' &&
        text_[end + 1] == '\'') {
      token.type = TokenType::kString;
      token.end = StringEnd(pos_, end + 1, backslash_escapes_);
      return;
    }
  }
  token.type = TokenType::kWord;
  token.end = end;
  token.keyword = LookUpKeyword(word, text_.size() - pos_);
}

}  // namespace sqltables::refs
