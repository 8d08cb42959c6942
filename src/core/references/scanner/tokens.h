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

}  // namespace sqltables::refs

#endif  // SQLTABLES_CORE_REFERENCES_SCANNER_TOKENS_H
