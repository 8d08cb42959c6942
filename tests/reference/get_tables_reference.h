// GetTables written phase by phase on the text operations, exactly as the
// rules read: the reference that the fast engine is checked against.
#ifndef SQLTABLES_TESTS_GET_TABLES_REFERENCE_H
#define SQLTABLES_TESTS_GET_TABLES_REFERENCE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "get_tables/keywords.h"
#include "text/line_list.h"
#include "text/text.h"

namespace sqltables::reference {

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

// The table list of `statement` at `Depth`, as GetTables gives it.
void GetTables(std::string_view statement, int Depth, std::string& result);
std::string GetTables(std::string_view statement);

// The FROM remainder that ShapeTableList is given (the output copy), or
// nullopt for a statement that is not a `select` or has no FROM.
std::optional<std::string> FromRemainder(std::string_view statement,
                                         int Depth = 0);

}  // namespace sqltables::reference

#endif  // SQLTABLES_TESTS_GET_TABLES_REFERENCE_H
