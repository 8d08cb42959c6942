// ASCII case, the only case SQL's keywords and unquoted names fold in
// every dialect: bytes outside A-Z and a-z, UTF-8 included, stay as they
// are.
#ifndef SQLTABLES_CORE_TEXT_ASCII_H
#define SQLTABLES_CORE_TEXT_ASCII_H

#include <cstddef>
#include <string_view>

namespace sqltables {

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// Whether `a` and `b` are the same but for ASCII case.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace sqltables

#endif  // SQLTABLES_CORE_TEXT_ASCII_H
