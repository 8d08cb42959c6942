// What each dialect does with a name: how its parts fold, how many levels
// a full name has and which default fills which, and where its temporary
// tables live.
#ifndef SQLTABLES_CORE_REFERENCES_QUALIFY_DIALECTS_H
#define SQLTABLES_CORE_REFERENCES_QUALIFY_DIALECTS_H

#include <cstdint>
#include <string_view>

#include "references/qualified_names.h"

namespace sqltables::qualify {

enum class Case : std::uint8_t { kWritten, kLower, kUpper };

// Where a temporary table's name is put.
enum class TempPlace : std::uint8_t {
  kOnePart,      // its one part (generic; Spark's temporary views)
  kSchemaPrefix, // the dialect's temporary schema before it (pg_temp.t)
  kAsAnyTable,   // qualified as any table, in the schema it shadows
};

struct DialectRules {
  std::string_view name{};
  Case unquoted = Case::kWritten;
  Case quoted = Case::kWritten;
  // The levels of a full name, the table included: 3 for
  // database.schema.table, 2 for one qualifier level.
  std::uint8_t levels = 3;
  // Levels a name may have beyond `levels` and still be one full name:
  // SQL Server's server, Oracle's service and Db2's database.
  std::uint8_t optional_levels = 0;
  // The caller's database fills the optional level (Oracle, Db2).
  bool database_fills_optional = false;
  // a..b: the empty middle takes the schema in force, or a fixed one.
  bool middle_takes_schema = false;
  std::string_view fixed_middle{};  // Snowflake: PUBLIC
  // BigQuery: a quoted part that holds dots is its parts.
  bool splits_quoted_dots = false;
  // Oracle: a name's @link folds to upper case whatever its quotes.
  bool upper_link = false;
  // SQL Server: #t and ##t are temporary, wherever they are written.
  bool hash_temporary = false;
  // DuckDB: a.b is a.main.b when a is a database it knows.
  bool attached_databases = false;
  TempPlace temp_place = TempPlace::kOnePart;
  std::string_view temp_prefix{};  // pg_temp, temp.main, _SESSION, temp
  // Db2: only a declared temporary table is in SESSION.
  bool prefix_declared_only = false;
  // CREATE GLOBAL TEMPORARY TABLE defines a table of the schema, whose
  // rows alone are the session's (Oracle, Db2).
  bool global_temporary_is_table = false;
  // Spark's CREATE GLOBAL TEMPORARY VIEW v: global_temp.v.
  std::string_view global_temp_prefix{};
};

const DialectRules& RulesOf(Dialect dialect);

// The case a part takes: the caller's fold when given, else the dialect's
// for a quoted or an unquoted part.
constexpr Case CaseOf(const DialectRules& rules, Fold fold, bool quoted) {
  switch (fold) {
    case Fold::kLower: return Case::kLower;
    case Fold::kUpper: return Case::kUpper;
    case Fold::kWritten: return Case::kWritten;
    case Fold::kDialect: break;
  }
  return quoted ? rules.quoted : rules.unquoted;
}

// The case of an @link: Oracle's upper, unless the caller's fold says.
constexpr Case LinkCaseOf(const DialectRules& rules, Fold fold) {
  if (fold != Fold::kDialect || !rules.upper_link) return Case::kWritten;
  return Case::kUpper;
}

}  // namespace sqltables::qualify

#endif  // SQLTABLES_CORE_REFERENCES_QUALIFY_DIALECTS_H
