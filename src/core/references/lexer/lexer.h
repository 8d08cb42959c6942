// The lexical rules of SQL scripts in every common dialect at once: blanks
// and comments, quoted strings and identifiers, dollar quotes, templates
// and words. Tokens are spans of the script; nothing is copied.
#ifndef SQLTABLES_CORE_REFERENCES_LEXER_LEXER_H
#define SQLTABLES_CORE_REFERENCES_LEXER_LEXER_H

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "references/lexer/block_bits.h"
#include "references/keywords.h"
#include "references/references.h"

namespace sqltables::refs {

enum class TokenType : std::uint8_t {
  kEnd,        // end of the script or of the body being read
  kWord,       // letters, digits, _ $ # @, bytes above 127, templates
  kQuoted,     // "x", `x`, [x]
  kString,     // 'x' with its prefix (E N X B U&)
  kDollar,     // $$...$$ or $tag$...$tag$
  kPunct,      // any other byte
  kDelimiter,  // the terminator set by a DELIMITER line
};

struct Token {
  TokenType type = TokenType::kEnd;
  Kw keyword = Kw::kNone;
  char punct = 0;
  bool spaced = false;      // a blank or comment stands before it
  bool line_start = false;  // only blanks stand before it on its line
  std::size_t begin = 0;
  std::size_t end = 0;

  bool Is(Kw k) const { return keyword == k; }
  bool IsPunct(char c) const { return type == TokenType::kPunct && punct == c; }
  bool IsNamePart() const {
    return type == TokenType::kWord || type == TokenType::kQuoted;
  }
};

// What a run of tokens that Lexer::PassQuiet passes may hold.
struct QuietRules {
  static constexpr std::uint8_t kStopsInQuery = 1;    // at a query's level
  static constexpr std::uint8_t kStopsInParens = 2;   // in an expression's ( )
  static constexpr std::uint8_t kStopsFirstInParens = 4;  // first in them
  static constexpr std::uint8_t kStopsInQueryStatement = 8;  // at its level
  static constexpr std::uint8_t kAnyKeyword = 16;  // every keyword has it
  // Commas at the run's own level (inside parentheses it opens they pass).
  bool commas = false;
  // The bit of `keyword_stops` that stops a keyword at the run's own level.
  std::uint8_t own_level = kAnyKeyword;
  // By keyword: where it stops a run. Inside parentheses that the run
  // opened, kStopsInParens, and kStopsFirstInParens as their first token.
  const std::uint8_t* keyword_stops = nullptr;
  // By a word's size (the last row for words longer than any keyword) and
  // its first byte's low five bits: the union of `keyword_stops` over the
  // keywords of that size and first letter. A word none of whose bits stop
  // it where it stands is not looked up. The scanner sets both tables.
  using Signatures = std::array<std::array<std::uint8_t, 32>, kLongestKeyword + 2>;
  const Signatures* signatures = nullptr;
};

class Lexer {
 public:
  Lexer(std::string_view script, std::vector<Diagnostic>& diagnostics);

  Token Next();

  // Passes the tokens that the scanner passes unread inside an expression,
  // far cheaper than Next() would read them: words that are no keyword or
  // a keyword that `rules` let pass, closed literals and quoted names, and
  // punctuation other than ( ) ; (and , unless `rules` say), with the blanks
  // between them; and parentheses that close again, with what `rules` let
  // stand inside them. Stops before anything else, which Next() then reads:
  // other keywords, comments, dollar signs, templates, string prefixes,
  // unclosed quotes, and the "(" of parentheses that hold what stops.
  // Returns whether any token was passed; `last` is then the last one, as
  // Next() gives it but for `spaced` and `line_start`, left false.
  bool PassQuiet(const QuietRules& rules, Token& last);

  // How many bytes all tokens so far have spanned, blanks included: a
  // measure of the work done, which re-reads make larger than the script.
  std::size_t BytesRead() const { return bytes_read_; }

  // Where the next token will be looked for.
  std::size_t Position() const { return pos_; }
  std::size_t Limit() const { return limit_; }
  // Reads [position, limit) next: a body inside the script, or the script
  // again from a statement's start.
  void Seek(std::size_t position, std::size_t limit);

  // Reads the text as a name the scanner found in a script, rather than as
  // a script: a byte-order mark at its start and a # at its end are its
  // own bytes, as they were where it stands.
  void ReadAsName() {
    pos_ = 0;
    name_text_ = true;
  }
  // The next token of a name read so: a word with the hyphenated words
  // after it (my-project), as the scanner reads a name's parts.
  Token NextNamePart() {
    Token t = Next();
    if (t.type == TokenType::kWord) ExtendHyphenated(t);
    return t;
  }

  // Backslash escapes in every '...' (MySQL's 'O\'Neil'), once a statement
  // read without them leaves a literal unclosed.
  void SetBackslashEscapes(bool on) { backslash_escapes_ = on; }
  bool BackslashEscapes() const { return backslash_escapes_; }
  // True once a '...' ran to the end of the script unclosed.
  bool StringRanToEnd() const { return string_ran_to_end_; }
  void ClearStringRanToEnd() { string_ran_to_end_ = false; }

  // The terminator of a DELIMITER line; ";" restores the default.
  void SetDelimiter(std::string_view delimiter);

  // After a word `token`, takes "-part" runs glued to it (my-project.ds.t)
  // when nothing has been read past it.
  void ExtendHyphenated(Token& token);

  // The rest of the line after `position`, for DELIMITER and GO lines.
  std::string_view RestOfLine(std::size_t position) const;

  // The end of the body that a kDollar token opened: where its closing tag
  // begins (or the token's end when unclosed).
  std::size_t DollarBodyBegin(const Token& token) const;
  std::size_t DollarBodyEnd(const Token& token) const;

 private:
  Token Read();
  // The bits of the 64 bytes from `from` on; those at or past the limit
  // read as ";".
  BlockBits BlockAt(std::size_t from) const {
    return read_block_(reinterpret_cast<const unsigned char*>(text_.data()) + from,
                       limit_ - from);
  }
  bool SkipBlanks(bool& line_start);
  std::size_t BlankRunEnd(std::size_t from, bool& newline) const;
  bool SkipBlockComment();
  void SkipTo(std::string_view close, std::string_view what);
  std::size_t WordEnd(std::size_t from);
  std::size_t PlainWordEnd(std::size_t from) const;
  void ReadWord(Token& token);
  std::size_t TemplateEnd(std::size_t from, std::string_view close);
  static constexpr std::size_t kUnclosed = ~std::size_t{0};
  std::size_t ClosedQuotedEnd(std::size_t open, char close) const;
  std::size_t QuotedEnd(char close);
  std::size_t ClosedStringEnd(std::size_t quote, bool escapes) const;
  std::size_t StringEnd(std::size_t begin, std::size_t quote, bool escapes);
  static constexpr std::size_t kNoDollar = ~std::size_t{0};
  std::size_t DollarEnd();
  void Report(std::size_t offset, std::string_view message);

  std::string_view text_;
  std::vector<Diagnostic>& diagnostics_;
  std::size_t pos_ = 0;
  std::size_t limit_ = 0;
  std::string_view delimiter_;  // empty: ";" ends statements
  bool backslash_escapes_ = false;
  bool name_text_ = false;
  bool string_ran_to_end_ = false;
  bool flat_comments_ = false;
  std::size_t bytes_read_ = 0;
  BlockReader read_block_;
};

// True for the bytes that words are made of.
bool IsWordByte(unsigned char c);

}  // namespace sqltables::refs

#endif  // SQLTABLES_CORE_REFERENCES_LEXER_LEXER_H
