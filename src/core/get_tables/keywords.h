// The fixed keyword tables of the extraction. Every keyword carries the
// blanks around it; table order, not text order, decides which one acts.
#ifndef SQLTABLES_CORE_GET_TABLES_KEYWORDS_H
#define SQLTABLES_CORE_GET_TABLES_KEYWORDS_H

#include <array>
#include <string_view>

#include "text/text.h"

namespace sqltables {

// Keywords that end a FROM clause.
inline constexpr std::array<std::string_view, 6> ClauseKeywords = {
    " where ", " group ", " having ", " union ", " order ", " into "};

// Keywords whose first occurrence cuts the join condition off an item.
inline constexpr std::array<std::string_view, 7> JoinKeywords = {
    " on ", " inner ", " left ", " right ", " outer ", " natural ", " into "};

struct Replacement {
  std::string_view pattern;
  std::string_view replacement;
};

// Applied in order, letter case ignored, to split a FROM clause into items.
inline constexpr std::array<Replacement, 6> SplitReplacements = {{
    {",", kCrLf},
    {"(", " "},
    {")", " "},
    {" join ", kCrLf},
    {"*", ""},
    {"  ", " "},
}};

}  // namespace sqltables

#endif  // SQLTABLES_CORE_GET_TABLES_KEYWORDS_H
