#include "references/keywords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "text/ascii.h"

namespace sqltables::refs {
namespace {

struct Entry {
  std::string_view upper;
  std::uint8_t flags;
};

#define SQLTABLES_KEYWORD_ENTRY(name, flags) {#name, flags},
constexpr Entry kEntries[] = {
    {"", 0},
    SQLTABLES_KEYWORDS(SQLTABLES_KEYWORD_ENTRY)};
#undef SQLTABLES_KEYWORD_ENTRY
static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == kKeywordCount);
constexpr std::size_t kLongest = kLongestKeyword;
static_assert(kLongest == 16, "a word is looked up as two halves of 8 bytes");

using Halves = KeywordIndex::Halves;

// The halves of a word of `size` bytes held in `bytes`, as LookUpKeyword
// reads them: in the processor's byte order, folded, zero past the end.
constexpr Halves FoldedHalves(const std::array<unsigned char, 16>& bytes,
                              std::size_t size) {
  std::array<unsigned char, 8> lo{}, hi{};
  for (std::size_t j = 0; j < 8; ++j) {
    lo[j] = j < size ? bytes[j] : 0;
    hi[j] = 8 + j < size ? bytes[8 + j] : 0;
  }
  const auto folded = [](const std::array<unsigned char, 8>& half) {
    std::array<unsigned char, 8> f = half;
    for (unsigned char& c : f) c = c ? static_cast<unsigned char>(c | 0x20) : 0;
    // The compilers' builtin, which std::bit_cast is made of: the libc++
    // of Debian 12's emscripten has no std::bit_cast yet.
    return __builtin_bit_cast(std::uint64_t, f);
  };
  return {folded(lo), folded(hi)};
}

constexpr Halves KeywordHalves(std::size_t k) {
  std::array<unsigned char, 16> bytes{};
  const std::string_view upper = kEntries[k].upper;
  for (std::size_t j = 0; j < upper.size(); ++j) {
    bytes[j] = static_cast<unsigned char>(upper[j]);
  }
  return FoldedHalves(bytes, upper.size());
}

// The index, with the first pair of odd multipliers from a fixed sequence
// (splitmix64) under which every keyword has a slot of its own: found when
// compiled, so that adding a keyword needs no new constants.
constexpr KeywordIndex MakeIndex() {
  KeywordIndex index;
  for (std::size_t k = 1; k < kKeywordCount; ++k) {
    index.halves[k] = KeywordHalves(k);
    index.size[k] = static_cast<std::uint8_t>(kEntries[k].upper.size());
  }
  std::uint64_t state = 0;
  const auto next = [&state] {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  };
  // A slot is taken in this try when it holds the try's number, so that no
  // try clears the table: the search stays within what compilers allow a
  // constant expression.
  std::array<std::uint32_t, std::size_t{1} << KeywordIndex::kSlotBits> taken{};
  for (std::uint32_t attempt = 1;; ++attempt) {
    index.a = next() | 1;
    index.b = next() | 1;
    bool clash = false;
    for (std::size_t k = 1; k < kKeywordCount && !clash; ++k) {
      const std::uint32_t slot =
          KeywordIndex::Slot(index.halves[k], index.size[k], index.a, index.b);
      clash = taken[slot] == attempt;
      taken[slot] = attempt;
    }
    if (!clash) break;
  }
  for (std::size_t k = 1; k < kKeywordCount; ++k) {
    index.slot[KeywordIndex::Slot(index.halves[k], index.size[k], index.a,
                                  index.b)] = static_cast<std::uint8_t>(k);
  }
  return index;
}

struct LowerNames {
  std::array<char, kKeywordCount * (kLongest + 1)> text{};
};

constexpr LowerNames MakeLowerNames() {
  LowerNames names;
  for (std::size_t k = 1; k < kKeywordCount; ++k) {
    const std::string_view upper = kEntries[k].upper;
    for (std::size_t j = 0; j < upper.size(); ++j) {
      const char c = upper[j];
      names.text[k * (kLongest + 1) + j] = AsciiLower(c);
    }
  }
  return names;
}
constexpr LowerNames kLowerNames = MakeLowerNames();

}  // namespace

constexpr KeywordIndex kKeywordIndex = MakeIndex();

#define SQLTABLES_KEYWORD_FLAGS(name, flags) flags,
const std::uint8_t kKeywordFlags[] = {
    0, SQLTABLES_KEYWORDS(SQLTABLES_KEYWORD_FLAGS)};
#undef SQLTABLES_KEYWORD_FLAGS

// The word's bytes are gathered in registers from loads that stay within
// it, two overlapping ones for each half: a copy to a buffer read back in
// halves would wait for each byte's store, and short statements are all
// within 16 bytes of their end.
Kw FindKeyword(std::string_view word) {
  const std::size_t size = word.size();
  if (size < 2 || size > kLongestKeyword) return Kw::kNone;
  const char* p = word.data();
  if constexpr (std::endian::native != std::endian::little) {
    char bytes[16] = {};
    std::memcpy(bytes, p, size);
    std::uint64_t lo, hi;
    std::memcpy(&lo, bytes, 8);
    std::memcpy(&hi, bytes + 8, 8);
    return KeywordOfHalves(lo, hi, size);
  }
  const auto load = [p](std::size_t at, auto narrow) {
    decltype(narrow) v;
    std::memcpy(&v, p + at, sizeof v);
    return std::uint64_t{v};
  };
  std::uint64_t lo, hi = 0;
  if (size >= 8) {
    lo = load(0, std::uint64_t{});
    if (size > 8) hi = load(size - 8, std::uint64_t{}) >> (8 * (16 - size));
  } else if (size >= 4) {
    lo = load(0, std::uint32_t{}) | load(size - 4, std::uint32_t{}) << (8 * (size - 4));
  } else {
    lo = load(0, std::uint16_t{}) | load(size - 2, std::uint16_t{}) << (8 * (size - 2));
  }
  return KeywordOfHalves(lo, hi, size);
}

std::string_view KeywordLowerName(Kw keyword) {
  const std::size_t k = static_cast<std::size_t>(keyword);
  return {&kLowerNames.text[k * (kLongest + 1)], kEntries[k].upper.size()};
}

bool EqualsNoCase(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (AsciiUpper(word[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace sqltables::refs
