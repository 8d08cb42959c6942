// Table-name extraction: the tables that a `select` statement's own FROM
// clause reads, found by working on the text alone.
#ifndef SQLTABLES_CORE_UGETTABLES_H
#define SQLTABLES_CORE_UGETTABLES_H

#include <string>
#include <string_view>

namespace sqltables {

// Sets `result` to the table list of `statement`: one item per line, each
// line followed by CR LF, and at `Depth` 0 the alias lines "//part=alias"
// after the items. A statement that is not a `select`, or has no FROM,
// gives the empty text. Every input gives a result; nothing is thrown.
void GetTables(std::string_view statement, int Depth, std::string& result);

// The top-level table list of `statement` (`Depth` 0).
std::string GetTables(std::string_view statement);

}  // namespace sqltables

#endif  // SQLTABLES_CORE_UGETTABLES_H
