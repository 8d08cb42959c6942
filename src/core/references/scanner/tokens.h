// The scanner's tokens: a lookahead of up to four over the lexer, defined
// here so that every part of the scanner reads them inline.
#ifndef SQLTABLES_CORE_REFERENCES_SCANNER_TOKENS_H
#define SQLTABLES_CORE_REFERENCES_SCANNER_TOKENS_H

#include <cstddef>
#include <string_view>

#include "references/scanner/scanner.h"

namespace sqltables::refs {

inline const Token& Scanner::Peek(std::size_t k) {
  while (ahead_count_ <= k) {
    ahead_[(ahead_start_ + ahead_count_) & 3] = lexer_.Next();
    ++ahead_count_;
  }
  return ahead_[(ahead_start_ + k) & 3];
}

inline Token Scanner::Take() {
  Token t;
  if (ahead_count_ > 0) {
    t = ahead_[ahead_start_];
    ahead_start_ = (ahead_start_ + 1) & 3;
    --ahead_count_;
  } else {
    t = lexer_.Next();
  }
  if (t.type != TokenType::kEnd) consumed_end_ = t.end;
  prev_ = last_;
  last_ = t;
  if (lexer_.StringRanToEnd() && !lexer_.BackslashEscapes() &&
      bodies_.empty()) {
    restart_pending_ = true;
  }
  return t;
}

inline void Scanner::Unread() { ahead_count_ = 0; }

inline std::string_view Scanner::Text(const Token& t) const {
  return text_.substr(t.begin, t.end - t.begin);
}

inline bool Scanner::IsWord(const Token& t, std::string_view upper) const {
  return t.type == TokenType::kWord && EqualsNoCase(Text(t), upper);
}

inline bool Scanner::AtNameStart(const Token& t) const {
  if (t.type == TokenType::kQuoted) return true;
  return t.type == TokenType::kWord && !(KeywordFlags(t.keyword) & kEndsItem);
}

// What may come after a table's name: the end of the statement, a comma,
// a closing parenthesis, a dot, an alias or a word that goes on with the
// statement; with `paren`, the "(" of a target's column list too.
inline bool FollowsName(const Token& next, bool paren) {
  switch (next.type) {
    case TokenType::kEnd:
    case TokenType::kDelimiter:
    case TokenType::kWord:
    case TokenType::kQuoted:
      return true;
    case TokenType::kPunct:
      return next.IsPunct(',') || next.IsPunct(';') || next.IsPunct(')') ||
             next.IsPunct('.') || (paren && next.IsPunct('('));
    default:
      return false;
  }
}

// The token after `t` is looked at only for such a word: a lookahead
// taken would keep a hyphenated name (my-project.ds.t) from being read
// whole.
inline bool Scanner::AtNameStart(const Token& t, std::size_t next,
                                 bool paren) {
  if (AtNameStart(t)) return true;
  return t.type == TokenType::kWord && (KeywordFlags(t.keyword) & kMayName) &&
         FollowsName(Peek(next), paren);
}

}  // namespace sqltables::refs

#endif  // SQLTABLES_CORE_REFERENCES_SCANNER_TOKENS_H
