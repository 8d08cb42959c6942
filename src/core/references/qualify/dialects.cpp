#include "references/qualify/dialects.h"

#include <array>

#include "text/ascii.h"

namespace sqltables {
namespace qualify {
namespace {

constexpr std::size_t kDialects = static_cast<std::size_t>(Dialect::kSqlite) + 1;

// One row a dialect, in the order of the enumeration.
constexpr std::array<DialectRules, kDialects> MakeRules() {
  std::array<DialectRules, kDialects> r{};
  r[0] = {.name = "generic", .middle_takes_schema = true};
  r[1] = {.name = "postgres", .unquoted = Case::kLower,
          .temp_place = TempPlace::kSchemaPrefix, .temp_prefix = "pg_temp"};
  r[2] = {.name = "redshift", .unquoted = Case::kLower, .quoted = Case::kLower,
          .temp_place = TempPlace::kSchemaPrefix, .temp_prefix = "pg_temp"};
  r[3] = {.name = "snowflake", .unquoted = Case::kUpper,
          .fixed_middle = "PUBLIC", .temp_place = TempPlace::kAsAnyTable};
  r[4] = {.name = "oracle", .unquoted = Case::kUpper, .levels = 2,
          .optional_levels = 1, .database_fills_optional = true,
          .upper_link = true, .global_temporary_is_table = true};
  r[5] = {.name = "db2", .unquoted = Case::kUpper, .levels = 2,
          .optional_levels = 1, .database_fills_optional = true,
          .temp_place = TempPlace::kSchemaPrefix, .temp_prefix = "SESSION",
          .prefix_declared_only = true, .global_temporary_is_table = true};
  r[6] = {.name = "mysql", .levels = 2, .temp_place = TempPlace::kAsAnyTable};
  r[7] = {.name = "mariadb", .levels = 2, .temp_place = TempPlace::kAsAnyTable};
  r[8] = {.name = "tsql", .unquoted = Case::kLower, .quoted = Case::kLower,
          .optional_levels = 1, .middle_takes_schema = true,
          .hash_temporary = true};
  r[9] = {.name = "bigquery", .splits_quoted_dots = true,
          .temp_place = TempPlace::kSchemaPrefix, .temp_prefix = "_SESSION"};
  r[10] = {.name = "spark", .unquoted = Case::kLower, .quoted = Case::kLower,
           .global_temp_prefix = "global_temp"};
  r[11] = {.name = "databricks", .unquoted = Case::kLower,
           .quoted = Case::kLower, .global_temp_prefix = "global_temp"};
  r[12] = {.name = "trino", .unquoted = Case::kLower, .quoted = Case::kLower};
  r[13] = {.name = "hive", .unquoted = Case::kLower, .quoted = Case::kLower,
           .levels = 2, .temp_place = TempPlace::kAsAnyTable};
  r[14] = {.name = "duckdb", .unquoted = Case::kLower, .quoted = Case::kLower,
           .attached_databases = true, .temp_place = TempPlace::kSchemaPrefix,
           .temp_prefix = "temp.main"};
  r[15] = {.name = "sqlite", .unquoted = Case::kLower, .quoted = Case::kLower,
           .levels = 2, .temp_place = TempPlace::kSchemaPrefix,
           .temp_prefix = "temp"};
  return r;
}
constexpr std::array<DialectRules, kDialects> kRules = MakeRules();

constexpr std::array<std::string_view, kDialects> MakeNames() {
  std::array<std::string_view, kDialects> names{};
  for (std::size_t i = 0; i < kDialects; ++i) names[i] = kRules[i].name;
  return names;
}
constexpr std::array<std::string_view, kDialects> kNames = MakeNames();

constexpr std::array<std::string_view, 3> kFoldNames = {"lower", "upper",
                                                        "written"};

}  // namespace

const DialectRules& RulesOf(Dialect dialect) {
  return kRules[static_cast<std::size_t>(dialect)];
}

}  // namespace qualify

const std::vector<std::string_view>& DialectNames() {
  static const std::vector<std::string_view> names(qualify::kNames.begin(),
                                                   qualify::kNames.end());
  return names;
}

std::string_view DialectName(Dialect dialect) {
  return qualify::RulesOf(dialect).name;
}

bool ParseDialect(std::string_view name, Dialect& dialect) {
  for (std::size_t i = 0; i < qualify::kDialects; ++i) {
    if (EqualsIgnoringAsciiCase(name, qualify::kNames[i])) {
      dialect = static_cast<Dialect>(i);
      return true;
    }
  }
  return false;
}

const std::vector<std::string_view>& FoldNames() {
  static const std::vector<std::string_view> names(qualify::kFoldNames.begin(),
                                                   qualify::kFoldNames.end());
  return names;
}

bool ParseFold(std::string_view name, Fold& fold) {
  for (std::size_t i = 0; i < qualify::kFoldNames.size(); ++i) {
    if (EqualsIgnoringAsciiCase(name, qualify::kFoldNames[i])) {
      fold = static_cast<Fold>(i + 1);
      return true;
    }
  }
  return false;
}

std::string ListOfNames(const std::vector<std::string_view>& names) {
  std::string list;
  for (const std::string_view name : names) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

}  // namespace sqltables
