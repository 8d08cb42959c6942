// The first tokens of a statement, for the few statements whose head
// moves the session's defaults or makes a temporary table.
#ifndef SQLTABLES_CORE_REFERENCES_QUALIFY_HEAD_H
#define SQLTABLES_CORE_REFERENCES_QUALIFY_HEAD_H

#include <array>
#include <cstddef>
#include <string_view>

#include "references/lexer/lexer.h"

namespace sqltables::qualify {

class Head {
 public:
  // Enough for every head read here: USE, SET search_path TO a list,
  // CREATE ... TEMPORARY TABLE.
  static constexpr std::size_t kMaxTokens = 48;

  // Reads the tokens of script[begin, end) up to kMaxTokens.
  Head(std::string_view script, std::size_t begin, std::size_t end);

  std::size_t size() const { return size_; }
  const refs::Token& operator[](std::size_t i) const { return tokens_[i]; }
  std::string_view Text(std::size_t i) const;
  // Token i is the word `word`, without regard to ASCII case.
  bool Is(std::size_t i, std::string_view word) const;
  bool IsPunct(std::size_t i, char c) const {
    return i < size_ && tokens_[i].IsPunct(c);
  }
  bool IsType(std::size_t i, refs::TokenType type) const {
    return i < size_ && tokens_[i].type == type;
  }
  // The name that begins at token i (parts and dots); i is moved past it.
  // Empty when no part stands at i.
  std::string_view Name(std::size_t& i) const;
  // The script's offset of token i.
  std::size_t Offset(std::size_t i) const { return begin_ + tokens_[i].begin; }

 private:
  std::string_view text_;  // the statement's bytes
  std::size_t begin_ = 0;  // where they begin in the script
  std::array<refs::Token, kMaxTokens> tokens_{};
  std::size_t size_ = 0;
};

}  // namespace sqltables::qualify

#endif  // SQLTABLES_CORE_REFERENCES_QUALIFY_HEAD_H
