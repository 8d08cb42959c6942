// The keywords the reference scanner acts on, looked up without regard to
// ASCII case.
#ifndef SQLTABLES_CORE_REFERENCES_KEYWORDS_H
#define SQLTABLES_CORE_REFERENCES_KEYWORDS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sqltables::refs {

// X(name, flags). kEndsItem: a word that cannot be an alias after a table
// item, because it continues the statement. kStarts: a word that begins a
// statement when it stands at parenthesis depth 0.
#define SQLTABLES_KEYWORDS(X)                                              \
  X(ADD, 0) X(AFTER, 0) X(ALL, 0) X(ALTER, kStarts) X(ANALYZE, 0)          \
  X(ANTI, kEndsItem) X(ANY, 0) X(APPLY, kEndsItem) X(AS, kEndsItem)        \
  X(BEFORE, 0) X(BEGIN, 0) X(BULK, 0) X(BY, kEndsItem) X(CACHE, 0)         \
  X(CALL, 0) X(CASE, 0) X(CLONE, kEndsItem) X(CLUSTER, kEndsItem)          \
  X(COLLECT, 0) X(COLUMN, 0) X(COMMENT, 0) X(CONFLICT, 0)                  \
  X(CONNECT, kEndsItem) X(COPY, 0) X(CREATE, kStarts) X(CROSS, kEndsItem)  \
  X(DATA, 0) X(DECLARE, 0) X(DELETE, kStarts) X(DELIMITER, 0) X(DESC, 0)   \
  X(DESCRIBE, 0) X(DIRECTORY, 0) X(DISTINCT, 0) X(DISTRIBUTE, kEndsItem)   \
  X(DO, 0) X(DROP, kStarts) X(DUMPFILE, 0) X(ELSE, kEndsItem)              \
  X(END, kEndsItem) X(EXCEPT, kEndsItem) X(EXCHANGE, 0) X(EXEC, 0)         \
  X(EXECUTE, 0) X(EXISTS, 0) X(EXPLAIN, 0) X(FETCH, kEndsItem)             \
  X(FINAL, kEndsItem) X(FOR, kEndsItem) X(FORMAT, kEndsItem)               \
  X(FROM, kEndsItem) X(FULL, kEndsItem) X(FUNCTION, 0) X(GO, 0)            \
  X(GRANT, kStarts) X(GROUP, kEndsItem) X(HAVING, kEndsItem)               \
  X(IDENTIFIER, 0) X(IF, 0) X(IGNORE, 0) X(IN, 0) X(INDEX, 0)              \
  X(INFILE, 0) X(INNER, kEndsItem) X(INPATH, 0) X(INSERT, kStarts)         \
  X(INTERSECT, kEndsItem) X(INTO, kEndsItem) X(IS, 0) X(JOIN, kEndsItem)   \
  X(KEY, 0) X(LANGUAGE, 0) X(LATERAL, kEndsItem) X(LEFT, kEndsItem)        \
  X(LIKE, 0) X(LIMIT, kEndsItem) X(LOAD, 0) X(LOCATION, kEndsItem)         \
  X(LOCK, 0) X(MATCHED, 0) X(MATERIALIZED, 0) X(MERGE, kStarts)            \
  X(MINUS, kEndsItem) X(MOVE, 0) X(MSCK, 0) X(NATURAL, kEndsItem)          \
  X(NOT, 0) X(OBJECT, 0) X(OF, 0) X(OFFSET, kEndsItem) X(ON, kEndsItem)    \
  X(ONLY, 0) X(OPTIMIZE, 0) X(OPTION, kEndsItem) X(OPTIONS, kEndsItem)     \
  X(OR, 0) X(ORDER, kEndsItem) X(OUTER, kEndsItem) X(OUTFILE, 0)           \
  X(OUTPUT, kEndsItem) X(OVERWRITE, 0) X(PARTITION, kEndsItem)             \
  X(PIVOT, kEndsItem) X(PROCEDURE, 0) X(QUALIFY, kEndsItem)                \
  X(RECURSIVE, 0) X(REFERENCES, 0) X(REFRESH, 0) X(RENAME, 0)              \
  X(REPAIR, 0) X(REPLACE, 0) X(RETURNING, kEndsItem) X(REVOKE, 0)          \
  X(RIGHT, kEndsItem) X(SAMPLE, kEndsItem) X(SCHEMA, 0) X(SELECT,          \
  kEndsItem) X(SEMI, kEndsItem) X(SET, kEndsItem) X(SHOW, 0)               \
  X(SORT, kEndsItem) X(START, kEndsItem) X(STATISTICS, 0)                  \
  X(STRAIGHT_JOIN, kEndsItem) X(SWAP, 0) X(TABLE, 0)                       \
  X(TABLESAMPLE, kEndsItem) X(TEMP, 0) X(TEMPORARY, 0) X(THEN, kEndsItem)  \
  X(TO, 0) X(TOP, 0) X(TRIGGER, 0) X(TRUNCATE, kStarts) X(UNCACHE, 0)      \
  X(UNION, kEndsItem) X(UNLOAD, 0) X(UNLOGGED, 0) X(UNPIVOT, kEndsItem)    \
  X(UPDATE, kStarts) X(UPSERT, 0) X(USE, 0) X(USING, kEndsItem)            \
  X(VACUUM, 0) X(VALUES, kEndsItem) X(VIEW, 0) X(WHEN, kEndsItem)          \
  X(WHERE, kEndsItem) X(WINDOW, kEndsItem) X(WITH, kEndsItem)

enum class Kw : std::uint8_t {
  kNone,
#define SQLTABLES_KEYWORD_ENUM(name, flags) name,
  SQLTABLES_KEYWORDS(SQLTABLES_KEYWORD_ENUM)
#undef SQLTABLES_KEYWORD_ENUM
};

inline constexpr std::uint8_t kEndsItem = 1;
inline constexpr std::uint8_t kStarts = 2;

// Bit (first byte & 31) of kKeywordStarts[size] is set when some keyword
// of that size begins with that letter, bit 32 + (last byte & 31) when some
// ends with it; kKeywordFlags[k]: the flags of k.
inline constexpr std::size_t kLongestKeyword = 16;
extern const std::array<std::uint64_t, kLongestKeyword + 1> kKeywordStarts;
extern const std::uint8_t kKeywordFlags[];

// The keyword that `word` (of 2 to 16 bytes) spells, or Kw::kNone.
Kw FindKeyword(std::string_view word, std::size_t readable);

// The keyword that `word` spells, or Kw::kNone. `readable`: how many bytes
// from word.data() on may be read (at least word.size()). Most words are
// names, and most of those fail the size, first- and last-letter test here,
// without a call.
inline Kw LookUpKeyword(std::string_view word, std::size_t readable) {
  const std::size_t size = word.size();
  if (size < 2 || size > kLongestKeyword) return Kw::kNone;
  const std::uint64_t starts = kKeywordStarts[size];
  const unsigned first = static_cast<unsigned char>(word[0]) & 31;
  const unsigned last = static_cast<unsigned char>(word[size - 1]) & 31;
  if (!((starts >> first) & (starts >> (32 + last)) & 1)) return Kw::kNone;
  return FindKeyword(word, readable);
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
