#include "lexer.h"

#include <array>
#include <cstring>

namespace sqltables::refs {
namespace {

enum : unsigned char { kOther = 0, kBlank = 1, kWordByte = 2 };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> c{};
  for (unsigned char b : {' ', '\t', '\r', '\n', '\f', '\v'}) c[b] = kBlank;
  for (int b = '0'; b <= '9'; ++b) c[b] = kWordByte;
  for (int b = 'A'; b <= 'Z'; ++b) c[b] = kWordByte;
  for (int b = 'a'; b <= 'z'; ++b) c[b] = kWordByte;
  // "$" counts as a word byte, so code that gives "${" or a dollar quote a meaning has to test for
  // it before asking IsWordByte.
  for (unsigned char b : {'_', '$', '#', '@'}) c[b] = kWordByte;
  // This takes in 0xC2, so a no-break space (C2 A0) must likewise be looked for first.
  for (int b = 128; b < 256; ++b) c[b] = kWordByte;
  return c;
}
constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

bool IsBlank(unsigned char c) { return kClasses[c] == kBlank; }

// Digits cannot begin a tag, which keeps "$1" a word instead of the start of a dollar quote.
bool IsTagStart(unsigned char c) {
  return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         c >= 128;
}
bool IsTagByte(unsigned char c) {
  return IsTagStart(c) || (c >= '0' && c <= '9');
}

// The prefixes that belong to a string literal glued to them.
bool IsStringPrefix(std::string_view word) {
  // Only a whole word of one letter is a prefix: N'x' is one string, but in name'x' the word and
  // the string are two tokens.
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

bool IsWordByte(unsigned char c) { return kClasses[c] == kWordByte; }

Lexer::Lexer(std::string_view script, std::vector<Diagnostic>& diagnostics)
    : text_(script), diagnostics_(diagnostics), limit_(script.size()) {
  // A byte-order mark at the start is a blank.
  if (text_.size() >= 3 && std::memcmp(text_.data(), "\xEF\xBB\xBF", 3) == 0) {
    // Only the position moves, so offsets still count from the script's first byte.
    pos_ = 3;
  }
}

// Narrows or moves the reading to [position, limit). Everything else carries over, including the
// delimiter and flat_comments_.
void Lexer::Seek(std::size_t position, std::size_t limit) {
  pos_ = position;
  limit_ = limit;
}

void Lexer::SetDelimiter(std::string_view delimiter) {
  // An empty delimiter means none is set: ";" then comes out as ordinary punctuation, not as
  // kDelimiter.
  delimiter_ = delimiter == ";" ? std::string_view() : delimiter;
}

void Lexer::Report(std::size_t offset, std::string_view message) {
  diagnostics_.push_back({offset, message});
}

// Looks ahead without moving pos_, and stops before a CR as well as an LF.
std::string_view Lexer::RestOfLine(std::size_t position) const {
  std::size_t end = position;
  while (end < limit_ && text_[end] != '\n' && text_[end] != '\r') ++end;
  return text_.substr(position, end - position);
}

// Moves past `close` (or to the limit, with a diagnostic).
void Lexer::SkipTo(std::string_view close, std::string_view what) {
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
bool Lexer::SkipBlockComment() {
  const std::size_t start = pos_;
  if (flat_comments_) {
    SkipTo("*/", "unclosed comment");
    return true;
  }
  std::size_t first_close = std::string_view::npos;
  // pos_ stands on the opener, so the first round raises the level to 1. It returns as soon as the
  // level is 0 again, so the decrement cannot wrap.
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
  while (pos_ < limit_) {
    const unsigned char c = text_[pos_];
    // Zero at the limit, so a two-byte opener cut by the limit is not recognised.
    const unsigned char next = pos_ + 1 < limit_ ? text_[pos_ + 1] : 0;
    if (IsBlank(c)) {
      // A line comment stops before its line break, so the break is seen here in the next round
      // and sets the flag.
      if (c == '\n' || c == '\r') line_start = true;
      ++pos_;
    } else if (c == 0xC2 && next == 0xA0) {
      pos_ += 2;
    } else if (c == '-' && next == '-') {
      while (pos_ < limit_ && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
    } else if (c == '#' && (pos_ + 1 == limit_ || IsBlank(next))) {
      while (pos_ < limit_ && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
    } else if (c == '/' && next == '*') {
      SkipBlockComment();
      // What follows on the comment's last line is not first on its line, even when the comment
      // itself held line breaks.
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

// Past a template expression that opens at `from`, up to `close`.
std::size_t Lexer::TemplateEnd(std::size_t from, std::string_view close) {
  // The first `close` ends the expression; braces inside are not counted.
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
  // "a{{ x }}_b" is one word. The tests for "${" and the no-break space stand before IsWordByte,
  // which would accept their first bytes.
  std::size_t i = from;
  while (i < limit_) {
    const unsigned char c = text_[i];
    const unsigned char next = i + 1 < limit_ ? text_[i + 1] : 0;
    if (c == '{' && next == '{') {
      i = TemplateEnd(i, "}}");
    } else if (c == '$' && next == '{') {
      i = TemplateEnd(i, "}");
    } else if (c == 0xC2 && next == 0xA0) {
      break;
    } else if (IsWordByte(c)) {
      ++i;
    } else {
      break;
    }
  }
  return i;
}

void Lexer::ReadQuoted(Token& token, char close) {
  std::size_t i = pos_ + 1;
  for (;;) {
    const std::size_t found = text_.substr(0, limit_).find(close, i);
    if (found == std::string_view::npos) {
      Report(pos_, "unclosed quoted identifier");
      i = limit_;
      break;
    }
    // A doubled closing byte stands for itself.
    if (found + 1 < limit_ && text_[found + 1] == close) {
      // In "a""b" the search first stops at offset 2, sees the pair, and goes on from 4 to the
      // real end at 5.
      i = found + 2;
      continue;
    }
    i = found + 1;
    break;
  }
  token.type = TokenType::kQuoted;
  // The token's span includes both quotes, and doubled bytes are left as written.
  token.end = i;
}

// A '...' literal whose quote is at `quote`; `escapes`: a backslash takes
// the next byte.
void Lexer::ReadString(Token& token, std::size_t quote, bool escapes) {
  std::size_t i = quote + 1;
  bool closed = false;
  while (i < limit_) {
    const char c = text_[i];
    if (c == '\\' && escapes) {
      // Stepping over two bytes keeps an escaped quote from closing the literal.
      i += 2;
    } else if (c == '\'') {
      if (i + 1 < limit_ && text_[i + 1] == '\'') {
        i += 2;
      } else {
        ++i;
        closed = true;
        break;
      }
    } else {
      ++i;
    }
  }
  // A backslash as the last byte before the limit carries i one past it.
  if (i > limit_) i = limit_;
  if (!closed) {
    Report(token.begin, "unclosed quote");
    string_ran_to_end_ = true;
  }
  token.type = TokenType::kString;
  token.end = i;
}

// $$...$$ or $tag$...$tag$ at pos_; false when no tag opens here.
bool Lexer::ReadDollar(Token& token) {
  std::size_t i = pos_ + 1;
  if (i < limit_ && text_[i] != '$') {
    // On false neither pos_ nor the token has changed, so Read can go on to take the "$" as part
    // of a word.
    if (!IsTagStart(text_[i])) return false;
    while (i < limit_ && IsTagByte(text_[i])) ++i;
    if (i >= limit_ || text_[i] != '$') return false;
  }
  if (i >= limit_) return false;
  // The tag includes both dollar signs and must recur byte for byte: $a$ is not closed by $A$.
  const std::string_view tag = text_.substr(pos_, i + 1 - pos_);
  const std::size_t found = text_.substr(0, limit_).find(tag, i + 1);
  token.type = TokenType::kDollar;
  if (found == std::string_view::npos) {
    Report(pos_, "unclosed dollar quote");
    token.end = limit_;
  } else {
    token.end = found + tag.size();
  }
  return true;
}

std::size_t Lexer::DollarBodyBegin(const Token& token) const {
  std::size_t i = token.begin + 1;
  while (i < token.end && text_[i] != '$') ++i;
  // For "$tag$x$tag$" i stops at 4 and the body begins at 5. A token with nothing after its
  // opening tag gives its own end, an empty body.
  return i + 1 < token.end ? i + 1 : token.end;
}

std::size_t Lexer::DollarBodyEnd(const Token& token) const {
  const std::size_t body = DollarBodyBegin(token);
  const std::size_t tag = body - token.begin;
  // An unclosed token has no closing tag to remove. The length test keeps the opening tag from
  // being taken for it: "$$x" has 1 byte left where 2 are needed, while "$$$$" gives an empty
  // body.
  if (token.end - body >= tag &&
      text_.compare(token.end - tag, tag, text_.substr(token.begin, tag)) == 0) {
    return token.end - tag;
  }
  return token.end;
}

void Lexer::ExtendHyphenated(Token& token) {
  // Works only on the word just read, before anything moves pos_. "my-project" becomes one token,
  // whose keyword field still holds what was looked up for "my".
  if (token.type != TokenType::kWord || pos_ != token.end) return;
  while (pos_ + 1 < limit_ && text_[pos_] == '-' &&
         IsWordByte(text_[pos_ + 1]) && text_[pos_ + 1] != '-') {
    pos_ = WordEnd(pos_ + 1);
  }
  token.end = pos_;
}

Token Lexer::Next() {
  const std::size_t from = pos_;
  Token token = Read();
  // Counts skipped blanks and comments too, and counts text again when a Seek makes it read twice.
  bytes_read_ += pos_ > from ? pos_ - from : 0;
  return token;
}

Token Lexer::Read() {
  Token token;
  token.line_start = pos_ == 0;
  token.spaced = SkipBlanks(token.line_start);
  token.begin = pos_;
  if (pos_ >= limit_) {
    token.type = TokenType::kEnd;
    // Reading on at the limit gives kEnd again each time.
    token.end = pos_ = limit_;
    return token;
  }
  const unsigned char c = text_[pos_];
  const unsigned char next = pos_ + 1 < limit_ ? text_[pos_ + 1] : 0;
  // Tested before all else, so a delimiter such as "$$" is not taken for the start of a dollar
  // quote.
  if (!delimiter_.empty() && c == static_cast<unsigned char>(delimiter_[0]) &&
      text_.substr(pos_, limit_ - pos_).starts_with(delimiter_)) {
    token.type = TokenType::kDelimiter;
    token.end = pos_ + delimiter_.size();
  } else if (c == '\'') {
    ReadString(token, pos_, backslash_escapes_);
  } else if (c == '"' || c == '`') {
    ReadQuoted(token, static_cast<char>(c));
  } else if (c == '[') {
    ReadQuoted(token, ']');
  } else if (c == '$' && next != '{' && ReadDollar(token)) {
  } else if (IsWordByte(c) || (c == '{' && next == '{') ||
             (c == '$' && next == '{')) {
    // The word is measured first, since only the byte after it tells whether it is a string's
    // prefix. token.begin stays on the prefix, which so belongs to the string.
    const std::size_t end = WordEnd(pos_);
    const std::string_view word = text_.substr(pos_, end - pos_);
    if (end < limit_ && text_[end] == '\'' && IsStringPrefix(word)) {
      // Of the prefixes only E turns backslash escapes on by itself.
      const bool escaped = word[0] == 'E' || word[0] == 'e';
      ReadString(token, end, escaped || backslash_escapes_);
    } else if (word.size() == 1 && (word[0] == 'U' || word[0] == 'u') &&
               end + 1 < limit_ && text_[end] == '&' && text_[end + 1] == '\'') {
      // In U&'...' the quote stands one byte after the word's end, behind the "&".
      ReadString(token, end + 1, backslash_escapes_);
    } else {
      token.type = TokenType::kWord;
      token.end = end;
      // This form of the lookup reads no byte beyond the word, so a word may end the script.
      token.keyword = LookUpKeyword(word);
    }
  } else {
    token.type = TokenType::kPunct;
    token.punct = static_cast<char>(c);
    // Punctuation is one byte a token: "<=" comes out as two, and `spaced` on the second tells
    // whether they touch.
    token.end = pos_ + 1;
  }
  pos_ = token.end;
  return token;
}

}  // namespace sqltables::refs
