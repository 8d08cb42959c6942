// The keyword stop tables: where each keyword stops a run of quiet tokens
// that the lexer passes in bulk (Lexer::PassQuiet). A part of the scanner
// that starts acting on a keyword adds it here, at the levels where it
// acts; a keyword missing here would be passed unseen there.
#ifndef SQLTABLES_CORE_REFERENCES_SCANNER_STOPS_H
#define SQLTABLES_CORE_REFERENCES_SCANNER_STOPS_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "references/keywords.h"
#include "references/lexer/lexer.h"

namespace sqltables::refs {

// Where keywords stop a run of quiet tokens (Lexer::PassQuiet): the others
// change nothing there.
constexpr std::array<std::uint8_t, kKeywordCount> MakeKeywordStops() {
  std::array<std::uint8_t, kKeywordCount> stops{};
  auto set = [&stops](Kw k, std::uint8_t where) {
    stops[static_cast<std::size_t>(k)] |= where;
  };
  for (std::size_t k = 1; k < kKeywordCount; ++k) {
    stops[k] = QuietRules::kAnyKeyword;
  }
  // Lines that end statements at any depth (Run, scanner.cpp).
  for (Kw k : {Kw::GO, Kw::DELIMITER}) {
    set(k, QuietRules::kStopsInQuery | QuietRules::kStopsInParens |
               QuietRules::kStopsInQueryStatement);
  }
  // A foreign key's table, and the table a column list is LIKE
  // (OnParenToken, queries.cpp).
  set(Kw::REFERENCES, QuietRules::kStopsInParens);
  set(Kw::LIKE, QuietRules::kStopsInParens);
  // What makes parentheses a query (StartsQuery, queries.cpp).
  for (Kw k : {Kw::SELECT, Kw::VALUES, Kw::FROM, Kw::WITH, Kw::TABLE, Kw::PIVOT,
               Kw::UNPIVOT, Kw::INSERT, Kw::UPDATE, Kw::DELETE}) {
    set(k, QuietRules::kStopsFirstInParens);
  }
  // What a query's clauses act on (OnClauseKeyword in queries.cpp,
  // IsSetOperator).
  for (Kw k : {Kw::SELECT, Kw::VALUES, Kw::FROM, Kw::JOIN, Kw::APPLY,
               Kw::STRAIGHT_JOIN, Kw::ON, Kw::WHERE, Kw::HAVING, Kw::INTO,
               Kw::WITH, Kw::TABLE, Kw::PIVOT, Kw::UNPIVOT, Kw::INSERT,
               Kw::UPDATE, Kw::DELETE, Kw::UNION, Kw::INTERSECT, Kw::EXCEPT,
               Kw::MINUS, Kw::GROUP, Kw::ORDER, Kw::LIMIT, Kw::OFFSET,
               Kw::FETCH, Kw::WINDOW, Kw::QUALIFY, Kw::CONNECT, Kw::START,
               Kw::RETURNING, Kw::FOR, Kw::SET, Kw::CLUSTER, Kw::DISTRIBUTE,
               Kw::SORT, Kw::OPTION}) {
    set(k, QuietRules::kStopsInQuery | QuietRules::kStopsInQueryStatement);
  }
  // On a query statement's own level, what also ends the statement
  // (EndsBefore in statements.cpp, Run) or counts CASEs for END (EndsBlock
  // in bodies.cpp).
  for (Kw k : {Kw::SELECT, Kw::WITH, Kw::CASE, Kw::END}) {
    set(k, QuietRules::kStopsInQueryStatement);
  }
#define SQLTABLES_STOPS_IF_STARTS(name, flags) \
  if ((flags) & kStarts) set(Kw::name, QuietRules::kStopsInQueryStatement);
  SQLTABLES_KEYWORDS(SQLTABLES_STOPS_IF_STARTS)
#undef SQLTABLES_STOPS_IF_STARTS
  return stops;
}
inline constexpr std::array<std::uint8_t, kKeywordCount> kKeywordStops =
    MakeKeywordStops();

constexpr QuietRules::Signatures MakeSignatures() {
  QuietRules::Signatures signatures{};
#define SQLTABLES_SIGNATURE(name, flags)                           \
  static_assert(sizeof #name - 1 <= kLongestKeyword);              \
  signatures[sizeof #name - 1][#name[0] & 31] |=                   \
      kKeywordStops[static_cast<std::size_t>(Kw::name)];
  SQLTABLES_KEYWORDS(SQLTABLES_SIGNATURE)
#undef SQLTABLES_SIGNATURE
  return signatures;
}
inline constexpr QuietRules::Signatures kSignatures = MakeSignatures();

}  // namespace sqltables::refs

#endif  // SQLTABLES_CORE_REFERENCES_SCANNER_STOPS_H
