#include "text/utf8.h"

#include <cstddef>

namespace sqltables {

namespace {

// The bytes of the sequence that `lead` begins: 2 to 4, 0 for a byte that
// begins none (ASCII, a continuation byte, or one that UTF-8 never uses).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

void DropCutCharacters(std::string& text) {
  // Most results are ASCII: nothing to look at.
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  std::size_t out = i;
  while (i < text.size()) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
    std::size_t have = 1;
    while (have < length && i + have < text.size() &&
           IsContinuation(static_cast<unsigned char>(text[i + have]))) {
      ++have;
    }
    // A sequence cut short goes; anything else is copied as it stands.
    if (length == 0 || have == length) {
      for (std::size_t k = 0; k < have; ++k) text[out++] = text[i + k];
    }
    i += have;
  }
  text.resize(out);
}

}  // namespace sqltables
