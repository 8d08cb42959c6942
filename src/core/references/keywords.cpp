#include "keywords.h"

#include <array>
#include <cstddef>

namespace sqltables::refs {
namespace {

struct Entry {
  std::string_view upper;
  std::string_view lower;
  std::uint8_t flags;
};

#define SQLTABLES_KEYWORD_ENTRY(name, flags) {#name, "", flags},
constexpr Entry kEntries[] = {
    {"", "", 0},
    SQLTABLES_KEYWORDS(SQLTABLES_KEYWORD_ENTRY)};
#undef SQLTABLES_KEYWORD_ENTRY
constexpr std::size_t kCount = sizeof(kEntries) / sizeof(kEntries[0]);
constexpr std::size_t kLongest = 16;

constexpr unsigned char Upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}

constexpr std::uint32_t Hash(std::string_view upper) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : upper) h = (h ^ c) * 16777619u;
  return h;
}

// Open addressing over a power of two well above the keyword count, so a
// miss (the common case: most words are names) ends after a probe or two.
constexpr std::size_t kSlots = 512;
static_assert(kSlots > 2 * kCount);

struct Table {
  std::array<std::uint8_t, kSlots> slot{};  // keyword index, 0 for empty
  std::array<char, kCount * (kLongest + 1)> lower{};
};

constexpr Table MakeTable() {
  Table t;
  for (std::size_t k = 1; k < kCount; ++k) {
    std::size_t i = Hash(kEntries[k].upper) & (kSlots - 1);
    while (t.slot[i] != 0) i = (i + 1) & (kSlots - 1);
    t.slot[i] = static_cast<std::uint8_t>(k);
    for (std::size_t j = 0; j < kEntries[k].upper.size(); ++j) {
      const char c = kEntries[k].upper[j];
      t.lower[k * (kLongest + 1) + j] = c >= 'A' && c <= 'Z' ? c + 32 : c;
    }
  }
  return t;
}

constexpr Table kTable = MakeTable();

}  // namespace

Kw LookUpKeyword(std::string_view word) {
  if (word.size() < 2 || word.size() > kLongest) return Kw::kNone;
  char buffer[kLongest];
  for (std::size_t i = 0; i < word.size(); ++i) {
    buffer[i] = static_cast<char>(Upper(static_cast<unsigned char>(word[i])));
  }
  const std::string_view upper(buffer, word.size());
  std::size_t i = Hash(upper) & (kSlots - 1);
  while (const std::uint8_t k = kTable.slot[i]) {
    if (kEntries[k].upper == upper) return static_cast<Kw>(k);
    i = (i + 1) & (kSlots - 1);
  }
  return Kw::kNone;
}

std::uint8_t KeywordFlags(Kw keyword) {
  return kEntries[static_cast<std::size_t>(keyword)].flags;
}

std::string_view KeywordLowerName(Kw keyword) {
  const std::size_t k = static_cast<std::size_t>(keyword);
  return {&kTable.lower[k * (kLongest + 1)], kEntries[k].upper.size()};
}

bool EqualsNoCase(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Upper(static_cast<unsigned char>(word[i])) !=
        static_cast<unsigned char>(upper[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace sqltables::refs
