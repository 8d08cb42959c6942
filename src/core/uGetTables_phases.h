// The phases of GetTables, exposed for tests.
#ifndef SQLTABLES_CORE_UGETTABLES_PHASES_H
#define SQLTABLES_CORE_UGETTABLES_PHASES_H

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "line_list.h"
#include "text.h"

namespace sqltables {

// Keywords that end a FROM clause. Table order, not text order, decides
// which one cuts.
inline constexpr std::array<std::string_view, 6> ClauseKeywords = {
    " where ", " group ", " having ", " union ", " order ", " into "};

// Keywords whose first occurrence cuts the join condition off an item.
inline constexpr std::array<std::string_view, 7> JoinKeywords = {
    " on ", " inner ", " left ", " right ", " outer ", " natural ", " into "};

struct Replacement {
  std::string_view pattern;
  std::string_view replacement;
};

// Applied in order to the FROM remainder to split it into items.
inline constexpr std::array<Replacement, 6> SplitReplacements = {{
    {",", kCrLf},
    {"(", " "},
    {")", " "},
    {" join ", kCrLf},
    {"*", ""},
    {"  ", " "},
}};

// The two aligned working copies of one call: `search` is lower-cased and
// has quoted text masked with '$'; `output` keeps the statement's bytes.
struct WorkingCopies {
  std::string search;
  std::string output;
};

// Builds and normalises both copies, masks quoted text and collapses runs of
// blanks (everything before the select test).
WorkingCopies NormaliseStatement(std::string_view statement);

// Position of the statement's own " from " among the positions of every
// " select " (the first being 1) and every " from ", both ascending; nullopt
// when there is no " from ".
std::optional<TextPos> FindOwnFrom(const std::vector<TextPos>& selects,
                                   const std::vector<TextPos>& froms);

// Cuts both copies before the first keyword of ClauseKeywords, in table
// order, that occurs in the search copy.
void CutAtClauseKeyword(WorkingCopies& copies);

// Replaces each "( select ... )" of the remainder by its own table list.
void ExpandNestedSelects(WorkingCopies& copies, int Depth);

// Splits the remainder into items and sets `result` to the table list.
void ShapeTableList(const WorkingCopies& copies, int Depth,
                    std::string& result);

// Appends "//" + the first `b` bytes (trimmed) + "=" + the alias (at most 255
// bytes after position b, trimmed) to `lines`, and returns the alias.
std::string SplitAlias(const std::string& s, TextPos b, LineList& lines);

// Turns brace groups and items of three or more words into alias lines, and
// code 255 back into blanks.
void AddAliasLines(LineList& lines);

// The FROM remainder that ShapeTableList is given (the output copy), or
// nullopt for a statement that is not a `select` or has no FROM.
std::optional<std::string> FromRemainder(std::string_view statement,
                                         int Depth = 0);

}  // namespace sqltables

#endif  // SQLTABLES_CORE_UGETTABLES_PHASES_H
