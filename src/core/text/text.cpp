#include "text/text.h"

#include <algorithm>

#include "text/ascii.h"

namespace sqltables {

namespace {

TextPos Length(std::string_view text) {
  return static_cast<TextPos>(text.size());
}

// Shared loop of both replacements: `haystack` is where occurrences of
// `needle` are sought, `text` (aligned byte for byte) is what is copied.
std::string ReplaceFound(std::string_view text, std::string_view haystack,
                         std::string_view needle, std::string_view new_text) {
  if (needle.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t rest = 0;
  for (std::size_t hit = haystack.find(needle); hit != std::string_view::npos;
       hit = haystack.find(needle, rest)) {
    result.append(text.substr(rest, hit - rest));
    result.append(new_text);
    rest = hit + needle.size();
  }
  result.append(text.substr(rest));
  return result;
}

}  // namespace

TextPos FindText(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return 0;
  const std::size_t hit = text.find(pattern);
  return hit == std::string_view::npos ? 0 : static_cast<TextPos>(hit) + 1;
}

TextPos FindFrom(std::string_view pattern, std::string_view text,
                 TextPos start) {
  // The tail is the rest of the text from max(start, 1); the offset below
  // uses the unclamped start.
  const TextPos first = std::max<TextPos>(start, 1);
  if (first > Length(text)) return 0;
  const TextPos p = FindText(pattern, text.substr(first - 1));
  return p > 0 ? start + p - 1 : 0;
}

TextPos FindLastChar(char c, std::string_view text) {
  const std::size_t hit = text.rfind(c);
  return hit == std::string_view::npos ? 0 : static_cast<TextPos>(hit) + 1;
}

std::string CopyRange(std::string_view text, TextPos start, TextPos count) {
  start = std::max<TextPos>(start, 1);
  if (start > Length(text) || count < 1) return {};
  const TextPos available = Length(text) - start + 1;
  return std::string(text.substr(start - 1, std::min(count, available)));
}

void DeleteRange(std::string& text, TextPos start, TextPos count) {
  if (start < 1 || start > Length(text) || count < 1) return;
  const TextPos available = Length(text) - start + 1;
  text.erase(start - 1, std::min(count, available));
}

void InsertText(std::string_view piece, std::string& text, TextPos position) {
  if (piece.empty()) return;
  position = std::clamp<TextPos>(position, 1, Length(text) + 1);
  text.insert(position - 1, piece);
}

std::string ReplaceAll(std::string_view text, std::string_view old_text,
                       std::string_view new_text) {
  return ReplaceFound(text, text, old_text, new_text);
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view old_text,
                             std::string_view new_text) {
  // Lower-casing both sides folds exactly the ASCII letters: a non-letter of
  // the pattern still matches only itself, since no byte lowers to it.
  return ReplaceFound(text, LowerAscii(text), LowerAscii(old_text), new_text);
}

std::string TrimBlanks(std::string_view text) {
  return std::string(TrimBlanksView(text));
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
  return lower;
}

}  // namespace sqltables
