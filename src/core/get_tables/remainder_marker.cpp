/*
 * Copies a FROM remainder twice, byte for byte, so that an index found in the lower-cased, masked
 * copy also fits the copy as typed.
 */
#include "get_tables/remainder_marker.h"

#include <cstring>

#include "blocks/byte_scan.h"
#include "blocks/pass_forms.h"

namespace sqltables {

bool MarkRemainderPortable(std::string_view remainder, char* out, char* low) {
  const std::size_t size = remainder.size();
  std::memcpy(out, remainder.data(), size);
  for (std::size_t i = 0; i < size; ++i) {
    const char c = out[i];
    // Adds 32 to a capital and 0 to any other byte: "F" (70) becomes "f" (102).
    low[i] = static_cast<char>(c + ((c >= 'A') & (c <= 'Z')) * ('a' - 'A'));
  }
  for (std::size_t i = FindEither(remainder, 0, '\'', '"'); i < size;
       i = FindEither(remainder, i + 1, '\'', '"')) {
    const char quote = out[i];
    // The other kind of quote is masked here like any byte; an unclosed quote masks up to the end.
    for (++i; i < size && out[i] != quote; ++i) {
      if (out[i] == ' ') {
        out[i] = kQuotedBlank;
        low[i] = kQuotedBlank;
      } else {
        low[i] = '$';
      }
    }
  }
  // Must come after the masking, which has turned each quoted "(" into "$".
  return std::memchr(low, '(', size) != nullptr;
}

bool MarkRemainder(std::string_view remainder, char* out, char* low) {
#if defined(__x86_64__)
  switch (ActivePassForm()) {
    case PassForm::kAvx512:
      return MarkRemainderAvx512(remainder, out, low);
    case PassForm::kAvx512Bw:
      return MarkRemainderAvx512Bw(remainder, out, low);
    case PassForm::kAvx2:
      return MarkRemainderAvx2(remainder, out, low);
    case PassForm::kPortable:
      break;
  }
#endif
  return MarkRemainderPortable(remainder, out, low);
}

}  // namespace sqltables
