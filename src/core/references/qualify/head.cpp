#include "references/qualify/head.h"

#include <vector>

#include "text/ascii.h"

namespace sqltables::qualify {

Head::Head(std::string_view script, std::size_t begin, std::size_t end)
    : text_(script.substr(begin, end - begin)), begin_(begin) {
  thread_local std::vector<Diagnostic> ignored;
  ignored.clear();
  refs::Lexer lexer(text_, ignored);
  while (size_ < kMaxTokens) {
    const refs::Token t = lexer.Next();
    if (t.type == refs::TokenType::kEnd) break;
    tokens_[size_++] = t;
  }
}

std::string_view Head::Text(std::size_t i) const {
  if (i >= size_) return {};
  return text_.substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin);
}

bool Head::Is(std::size_t i, std::string_view word) const {
  return i < size_ && tokens_[i].type == refs::TokenType::kWord &&
         EqualsIgnoringAsciiCase(Text(i), word);
}

std::string_view Head::Name(std::size_t& i) const {
  if (i >= size_ || !tokens_[i].IsNamePart()) return {};
  const std::size_t first = i;
  std::size_t last = i++;
  while (i + 1 < size_ && tokens_[i].IsPunct('.') &&
         tokens_[i + 1].IsNamePart()) {
    last = i + 1;
    i += 2;
  }
  return text_.substr(tokens_[first].begin,
                      tokens_[last].end - tokens_[first].begin);
}

}  // namespace sqltables::qualify
