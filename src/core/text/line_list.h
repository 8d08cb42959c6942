// An ordered, unsorted list of lines, read from and written to one text.
#ifndef SQLTABLES_CORE_TEXT_LINE_LIST_H
#define SQLTABLES_CORE_TEXT_LINE_LIST_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sqltables {

class LineList {
 public:
  // Replaces the content by the lines of `text`. CR LF, a lone CR and a lone
  // LF each end a line; a break at the very end adds no empty last line.
  void AssignText(std::string_view text);

  // Every line followed by CR LF; the empty list gives the empty text.
  std::string JoinedText() const;

  std::size_t LineCount() const { return lines_.size(); }

  // Index must be below LineCount().
  const std::string& LineAt(std::size_t index) const { return lines_[index]; }
  void ReplaceLine(std::size_t index, std::string text);
  void RemoveLine(std::size_t index);

  void AppendLine(std::string text) { lines_.push_back(std::move(text)); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace sqltables

#endif  // SQLTABLES_CORE_TEXT_LINE_LIST_H
