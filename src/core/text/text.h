// Text operations with 1-based positions.
//
// A text is a std::string of bytes; positions count from 1 and a search that
// finds nothing gives 0. Every operation accepts any position or count: values
// outside a text are clamped or ignored as documented per function, and no
// operation ever reads or writes outside its text.
#ifndef SQLTABLES_CORE_TEXT_TEXT_H
#define SQLTABLES_CORE_TEXT_TEXT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sqltables {

// Positions, counts and lengths. Wider than 32 bits so that texts beyond
// 2 GB keep exact positions; every 32-bit value is accepted as well.
using TextPos = std::int64_t;

// Line break of every text the extraction reads and writes.
inline constexpr std::string_view kCrLf = "\r\n";

// Position of the first occurrence of `pattern` in `text`, or 0.
// An empty pattern or an empty text gives 0. Bytes compare exactly.
TextPos FindText(std::string_view pattern, std::string_view text);

// Position in `text` of the first occurrence of `pattern` in the tail that
// starts at `start`, or 0. A start below 1 searches the whole text but still
// offsets the result by start - 1, so it may give 0 or less for a find.
TextPos FindFrom(std::string_view pattern, std::string_view text,
                 TextPos start);

// Position of the last occurrence of `c` in `text`, or 0.
TextPos FindLastChar(char c, std::string_view text);

// At most `count` bytes from `start` on. A start below 1 counts as 1; a start
// beyond the end or a count below 1 gives the empty text.
std::string CopyRange(std::string_view text, TextPos start, TextPos count);

// Removes at most `count` bytes from `start` on. Nothing changes for a start
// outside 1..length or a count below 1.
void DeleteRange(std::string& text, TextPos start, TextPos count);

// Puts `piece` before the byte at `position`, which is clamped to
// 1..length + 1.
void InsertText(std::string_view piece, std::string& text, TextPos position);

// Every occurrence of `old_text`, left to right and without overlap, replaced
// by `new_text`; the replacement is never searched again. An empty
// `old_text` leaves the text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view old_text,
                       std::string_view new_text);

// As ReplaceAll, with the ASCII letters of `old_text` matching either case.
// Bytes outside the occurrences keep their case.
std::string ReplaceAllNoCase(std::string_view text, std::string_view old_text,
                             std::string_view new_text);

// `text` without bytes of code 0 to 32 at either end.
std::string TrimBlanks(std::string_view text);
inline std::string_view TrimBlanksView(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return text.substr(begin, end - begin);
}

// `text` with A..Z turned into a..z; every other byte stays.
std::string LowerAscii(std::string_view text);

// Room in `out` for `more` bytes after its own, grown at least twofold: a
// reserve of the exact size may reallocate at every call, which appends
// of many small pieces would pay for quadratically.
inline void ReserveRoom(std::string& out, std::size_t more) {
  if (out.capacity() - out.size() < more) {
    out.reserve(std::max(out.size() + more, std::min(2 * out.capacity(), out.max_size())));
  }
}

}  // namespace sqltables

#endif  // SQLTABLES_CORE_TEXT_TEXT_H
