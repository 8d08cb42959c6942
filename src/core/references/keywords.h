// The keywords the reference scanner acts on, looked up without regard to
// ASCII case.
#ifndef SQLTABLES_CORE_REFERENCES_KEYWORDS_H
#define SQLTABLES_CORE_REFERENCES_KEYWORDS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace sqltables::refs {

// X(name, flags). kEndsItem: a word that cannot be an alias after a table
// item, because it continues the statement. kStarts: a word that begins a
// statement when it stands at parenthesis depth 0. kMayName: see below.
#define SQLTABLES_KEYWORDS(X)                                                 \
  X(ADD, 0) X(AFTER, 0) X(ALL, 0) X(ALTER, kStarts) X(ANALYZE, 0)             \
  X(ANTI, kEndsItem | kMayName) X(ANY, 0) X(APPLY, kEndsItem | kMayName)      \
  X(AS, kEndsItem) X(BEFORE, 0) X(BEGIN, 0) X(BULK, 0) X(BY, kEndsItem)       \
  X(CACHE, 0) X(CALL, 0) X(CASE, 0) X(CLONE, kEndsItem | kMayName)            \
  X(CLUSTER, kEndsItem | kMayName) X(COLLECT, 0) X(COLUMN, 0) X(COMMENT, 0)   \
  X(CONFLICT, 0) X(CONNECT, kEndsItem) X(COPY, 0) X(CREATE, kStarts)          \
  X(CROSS, kEndsItem) X(DATA, 0) X(DECLARE, 0) X(DELETE, kStarts)             \
  X(DELIMITER, 0) X(DESC, 0) X(DESCRIBE, 0) X(DIRECTORY, 0) X(DISTINCT, 0)    \
  X(DISTRIBUTE, kEndsItem | kMayName) X(DO, 0) X(DROP, kStarts)               \
  X(DUMPFILE, 0) X(ELSE, kEndsItem) X(END, kEndsItem) X(EXCEPT, kEndsItem)    \
  X(EXCHANGE, 0) X(EXEC, 0) X(EXECUTE, 0) X(EXISTS, 0) X(EXPLAIN, 0)          \
  X(FETCH, kEndsItem) X(FINAL, kEndsItem | kMayName) X(FOR, kEndsItem)        \
  X(FORMAT, kEndsItem | kMayName) X(FROM, kEndsItem) X(FULL, kEndsItem)       \
  X(FUNCTION, 0) X(GO, 0) X(GRANT, kStarts) X(GROUP, kEndsItem)               \
  X(HAVING, kEndsItem) X(IDENTIFIER, 0) X(IF, 0) X(IGNORE, 0) X(IN, 0)        \
  X(INDEX, 0) X(INFILE, 0) X(INNER, kEndsItem) X(INPATH, 0)                   \
  X(INSERT, kStarts) X(INTERSECT, kEndsItem) X(INTO, kEndsItem) X(IS, 0)      \
  X(JOIN, kEndsItem) X(KEY, 0) X(LANGUAGE, 0) X(LATERAL, kEndsItem)           \
  X(LEFT, kEndsItem) X(LIKE, 0) X(LIMIT, kEndsItem) X(LOAD, 0)                \
  X(LOCATION, kEndsItem | kMayName) X(LOCK, 0) X(MATCHED, 0)                  \
  X(MATERIALIZED, 0) X(MERGE, kStarts) X(MINUS, kEndsItem) X(MOVE, 0)         \
  X(MSCK, 0) X(NATURAL, kEndsItem) X(NOT, 0) X(OBJECT, 0) X(OF, 0)            \
  X(OFFSET, kEndsItem) X(ON, kEndsItem) X(ONLY, 0) X(OPTIMIZE, 0)             \
  X(OPTION, kEndsItem) X(OPTIONS, kEndsItem | kMayName) X(OR, 0)              \
  X(ORDER, kEndsItem) X(OUTER, kEndsItem) X(OUTFILE, 0)                       \
  X(OUTPUT, kEndsItem | kMayName) X(OVERWRITE, 0)                             \
  X(PARTITION, kEndsItem | kMayName) X(PIVOT, kEndsItem | kMayName)           \
  X(PROCEDURE, 0) X(QUALIFY, kEndsItem) X(RECURSIVE, 0) X(REFERENCES, 0)      \
  X(REFRESH, 0) X(RENAME, 0) X(REPAIR, 0) X(REPLACE, 0)                       \
  X(RETURNING, kEndsItem) X(REVOKE, 0) X(RIGHT, kEndsItem)                    \
  X(SAMPLE, kEndsItem | kMayName) X(SCHEMA, 0) X(SELECT, kEndsItem)           \
  X(SEMI, kEndsItem | kMayName) X(SET, kEndsItem) X(SHOW, 0)                  \
  X(SORT, kEndsItem | kMayName) X(START, kEndsItem | kMayName)                \
  X(STATISTICS, 0) X(STRAIGHT_JOIN, kEndsItem) X(SWAP, 0) X(TABLE, 0)         \
  X(TABLESAMPLE, kEndsItem) X(TEMP, 0) X(TEMPORARY, 0) X(THEN, kEndsItem)     \
  X(TO, 0) X(TOP, 0) X(TRIGGER, 0) X(TRUNCATE, kStarts) X(UNCACHE, 0)         \
  X(UNION, kEndsItem) X(UNLOAD, 0) X(UNLOGGED, 0)                             \
  X(UNPIVOT, kEndsItem | kMayName) X(UPDATE, kStarts) X(UPSERT, 0)            \
  X(USE, 0) X(USING, kEndsItem) X(VACUUM, 0) X(VALUES, kEndsItem)             \
  X(VIEW, 0) X(WHEN, kEndsItem) X(WHERE, kEndsItem) X(WINDOW, kEndsItem)      \
  X(WITH, kEndsItem)

enum class Kw : std::uint8_t {
  kNone,
#define SQLTABLES_KEYWORD_ENUM(name, flags) name,
  SQLTABLES_KEYWORDS(SQLTABLES_KEYWORD_ENUM)
#undef SQLTABLES_KEYWORD_ENUM
};

inline constexpr std::uint8_t kEndsItem = 1;
inline constexpr std::uint8_t kStarts = 2;
// A word that acts as a keyword after a name (t FINAL, t SAMPLE 10, t
// PIVOT (...)) and that the dialects let name a table too: where a name
// stands and what comes next is what follows a name, it is one.
inline constexpr std::uint8_t kMayName = 4;

inline constexpr std::size_t kLongestKeyword = 16;
// The keywords and Kw::kNone.
#define SQLTABLES_KEYWORD_ONE(name, flags) +1
inline constexpr std::size_t kKeywordCount = 1 SQLTABLES_KEYWORDS(SQLTABLES_KEYWORD_ONE);
#undef SQLTABLES_KEYWORD_ONE
extern const std::uint8_t kKeywordFlags[];

// The index that finds a word's keyword: every word has one slot, a
// multiply-and-shift of its bytes (two halves of 8, case folded, zero past
// its end) and its size, under multipliers chosen when compiled so that no
// two keywords share a slot. A word is compared with the one keyword of its
// slot, with no probing and no branch on whether it is a keyword: most
// words are names, and which are keywords is too mixed to predict.
struct KeywordIndex {
  static constexpr unsigned kSlotBits = 11;
  struct Halves {
    std::uint64_t lo = 0, hi = 0;
  };
  std::uint64_t a = 0, b = 0;  // the multipliers
  std::array<std::uint8_t, std::size_t{1} << kSlotBits> slot{};  // 0: none
  std::array<Halves, kKeywordCount> halves{};
  std::array<std::uint8_t, kKeywordCount> size{};

  static constexpr std::uint32_t Slot(const Halves& h, std::size_t size,
                                      std::uint64_t a, std::uint64_t b) {
    return static_cast<std::uint32_t>(((h.lo ^ (h.hi * b) ^ size) * a) >>
                                      (64 - kSlotBits));
  }
};
extern const KeywordIndex kKeywordIndex;

// Sets bit 5 of every byte, which folds ASCII case. Over the bytes of words
// this is exact: the only other pairs it joins are "_" with DEL and "@"
// with "`", and keywords hold neither DEL nor "@" nor "`".
inline constexpr std::uint64_t kFoldCase = 0x2020202020202020;

// The keyword that `word` spells, or Kw::kNone, for a word within 16 bytes
// of the end of what may be read.
Kw FindKeyword(std::string_view word);

// The bytes of the word in each half, by the word's size (0 past 16, which
// no keyword has): its own bytes kept, the bytes after it cleared.
struct KeywordMasks {
  std::array<std::uint64_t, kLongestKeyword + 1> lo{}, hi{};
};
inline constexpr KeywordMasks kKeywordMasks = [] {
  KeywordMasks m;
  for (std::size_t size = 0; size <= kLongestKeyword; ++size) {
    for (std::size_t j = 0; j < size; ++j) {
      (j < 8 ? m.lo[size] : m.hi[size]) |= std::uint64_t{0xFF} << (8 * (j % 8));
    }
  }
  return m;
}();

// The keyword of the word of `size` bytes whose bytes are the first of
// `lo` and then of `hi` (what stands after them does not matter).
inline Kw KeywordOfHalves(std::uint64_t lo, std::uint64_t hi, std::size_t size) {
  // No branch on the size: words of one byte and names longer than any
  // keyword mix with the rest as unforeseeably.
  const std::size_t kept = size > kLongestKeyword ? 0 : size;
  const KeywordIndex::Halves h{(lo | kFoldCase) & kKeywordMasks.lo[kept],
                               (hi | kFoldCase) & kKeywordMasks.hi[kept]};
  const KeywordIndex& index = kKeywordIndex;
  const std::uint8_t k = index.slot[KeywordIndex::Slot(h, size, index.a, index.b)];
  // One test of three comparisons joined without branches.
  const unsigned same = static_cast<unsigned>(index.halves[k].lo == h.lo) &
                        static_cast<unsigned>(index.halves[k].hi == h.hi) &
                        static_cast<unsigned>(index.size[k] == size);
  // The keyword when they match, else Kw::kNone (0), by a mask: a branch
  // on the match would be mispredicted as often as names and keywords mix.
  return static_cast<Kw>(k & (0u - same));
}

// The keyword that `word` spells, or Kw::kNone. `readable`: how many bytes
// from word.data() on may be read (at least word.size()).
inline Kw LookUpKeyword(std::string_view word, std::size_t readable) {
  if (readable < 16) return FindKeyword(word);
  std::uint64_t lo, hi;
  std::memcpy(&lo, word.data(), 8);
  std::memcpy(&hi, word.data() + 8, 8);
  return KeywordOfHalves(lo, hi, word.size());
}
inline Kw LookUpKeyword(std::string_view word) {
  return LookUpKeyword(word, word.size());
}

// The flags of `keyword` (kEndsItem, kStarts); 0 for Kw::kNone.
inline std::uint8_t KeywordFlags(Kw keyword) {
  return kKeywordFlags[static_cast<std::size_t>(keyword)];
}

// The keyword's text in lower case ("select").
std::string_view KeywordLowerName(Kw keyword);

// True when `word` equals `upper` (an upper-case ASCII word) ignoring case.
bool EqualsNoCase(std::string_view word, std::string_view upper);

}  // namespace sqltables::refs

#endif  // SQLTABLES_CORE_REFERENCES_KEYWORDS_H
