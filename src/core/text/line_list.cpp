/*
 * Splits a text into lines stored without their breaks and joins them again, so a round trip turns
 * each break into CR LF.
 */
#include "text/line_list.h"

#include <utility>

#include "text/text.h"

namespace sqltables {

void LineList::AssignText(std::string_view text) {
  lines_.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    // Two breaks in a row leave `end` equal to `pos`, which stores an empty line: "a\n\nb" gives
    // "a", "", "b".
    lines_.emplace_back(text.substr(pos, end - pos));
    pos = end;
    // One break is a CR, an LF or CR LF; LF CR is two breaks.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
}

std::string LineList::JoinedText() const {
  std::size_t size = 0;
  // Sums the exact length first, so the appends below never reallocate.
  for (const std::string& line : lines_) size += line.size() + kCrLf.size();
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines_) {
    text += line;
    text += kCrLf;
  }
  return text;
}

void LineList::ReplaceLine(std::size_t index, std::string text) {
  lines_[index] = std::move(text);
}

void LineList::RemoveLine(std::size_t index) {
  // Later lines move down one index, so a loop that removes must test the same index again.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace sqltables
