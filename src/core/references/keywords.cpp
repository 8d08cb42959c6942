#include "keywords.h"

#include <array>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
constexpr std::size_t kLongest = kLongestKeyword;

// Folds ASCII case by setting bit 5. Over the bytes of words this is
// exact: the only other pairs it joins are "_" with DEL and "@" with "`",
// and keywords hold neither DEL nor "@" nor "`".
constexpr unsigned char Fold(unsigned char c) { return c | 0x20; }

constexpr unsigned char Upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}

constexpr std::uint32_t Hash(unsigned char first, unsigned char second,
                             unsigned char last, std::size_t size) {
  return static_cast<std::uint32_t>(size * 131 + first * 31 + last * 7 +
                                    second * 3);
}

// Open addressing over a power of two well above the keyword count, so a
// miss (the common case: most words are names) ends after a probe or two.
constexpr std::size_t kSlots = 1024;
static_assert(kSlots > 4 * kCount);

struct Table {
  // Bit (first byte & 31) of by_length[size], and bit 32 + (last byte &
  // 31): some keyword of that size begins, and some ends, so. Most names
  // fail this test and are not hashed.
  std::array<std::uint64_t, kLongest + 1> by_length{};
  std::array<std::uint8_t, kSlots> slot{};  // keyword index, 0 for empty
  std::array<unsigned char, kCount * kLongest> folded{};
  std::array<char, kCount * (kLongest + 1)> lower{};
};

constexpr Table MakeTable() {
  Table t;
  for (std::size_t k = 1; k < kCount; ++k) {
    const std::string_view upper = kEntries[k].upper;
    unsigned char* folded = &t.folded[k * kLongest];
    for (std::size_t j = 0; j < upper.size(); ++j) {
      const char c = upper[j];
      folded[j] = Fold(static_cast<unsigned char>(c));
      t.lower[k * (kLongest + 1) + j] = c >= 'A' && c <= 'Z' ? c + 32 : c;
    }
    t.by_length[upper.size()] |= (std::uint64_t{1} << (folded[0] & 31)) |
                                 (std::uint64_t{1} << (32 + (folded[upper.size() - 1] & 31)));
    std::size_t i =
        Hash(folded[0], folded[1], folded[upper.size() - 1], upper.size()) &
        (kSlots - 1);
    while (t.slot[i] != 0) i = (i + 1) & (kSlots - 1);
    t.slot[i] = static_cast<std::uint8_t>(k);
  }
  return t;
}

constexpr Table kTable = MakeTable();

}  // namespace

const std::array<std::uint64_t, kLongestKeyword + 1> kKeywordStarts =
    kTable.by_length;

#define SQLTABLES_KEYWORD_FLAGS(name, flags) flags,
const std::uint8_t kKeywordFlags[] = {
    0, SQLTABLES_KEYWORDS(SQLTABLES_KEYWORD_FLAGS)};
#undef SQLTABLES_KEYWORD_FLAGS

Kw FindKeyword(std::string_view word, std::size_t readable) {
  const std::size_t size = word.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(word.data());
  const unsigned char first = Fold(bytes[0]);
  const unsigned char ends[] = {first, Fold(bytes[1]), Fold(bytes[size - 1])};
  std::size_t i = Hash(ends[0], ends[1], ends[2], size) & (kSlots - 1);
#if defined(__SSE2__)
  if (readable >= 16) {
    // Sixteen bytes folded and compared at once, the word's size masked.
    const __m128i folded = _mm_or_si128(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)),
        _mm_set1_epi8(0x20));
    const unsigned want = (1u << size) - 1;
    while (const std::uint8_t k = kTable.slot[i]) {
      if (kEntries[k].upper.size() == size) {
        const __m128i keyword = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(&kTable.folded[k * kLongest]));
        const unsigned same = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(folded, keyword)));
        if ((same & want) == want) return static_cast<Kw>(k);
      }
      i = (i + 1) & (kSlots - 1);
    }
    return Kw::kNone;
  }
#endif
  unsigned char folded[kLongest];
  for (std::size_t j = 0; j < size; ++j) folded[j] = Fold(bytes[j]);
  while (const std::uint8_t k = kTable.slot[i]) {
    if (kEntries[k].upper.size() == size &&
        std::memcmp(&kTable.folded[k * kLongest], folded, size) == 0) {
      return static_cast<Kw>(k);
    }
    i = (i + 1) & (kSlots - 1);
  }
  return Kw::kNone;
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
