// The SQLite extension: the scalar function gettables(sql), the table list
// of a select statement as one text, and the table-valued function
// sql_references(sql, dialect, database, schema, fold). Loaded with
// `.load build/src/sqlite/sqltables` or load_extension().
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <new>
#include <string>
#include <string_view>

#include "references_table.h"
#include "text/utf8.h"
#include "uGetTables.h"

namespace {

// The bytes of an argument: a blob's as they are, anything else as text.
std::string_view ArgumentBytes(sqlite3_value* value) {
  const void* data = sqlite3_value_type(value) == SQLITE_BLOB
                         ? sqlite3_value_blob(value)
                         : static_cast<const void*>(sqlite3_value_text(value));
  int size = sqlite3_value_bytes(value);
  if (data == nullptr) return {};
  return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
}

// gettables(sql): NULL gives NULL, a blob gives a blob, anything else text.
void GetTablesFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  sqlite3_value* sql = argv[0];
  if (sqlite3_value_type(sql) == SQLITE_NULL) return sqlite3_result_null(context);
  // No exception may cross into SQLite: each is reported as an SQL error.
  try {
    std::string result;
    sqltables::GetTables(ArgumentBytes(sql), 0, result);
    if (sqlite3_value_type(sql) == SQLITE_BLOB) {
      sqlite3_result_blob64(context, result.data(), result.size(), SQLITE_TRANSIENT);
    } else {
      // Text is characters: none cut in half by the extraction's limits.
      sqltables::DropCutCharacters(result);
      sqlite3_result_text64(context, result.data(), result.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    }
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  } catch (...) {
    sqlite3_result_error(context, "gettables: internal error", -1);
  }
}

}  // namespace

extern "C" {

// The entry point SQLite derives from the file name sqltables.so.
__attribute__((visibility("default"))) int sqlite3_sqltables_init(
    sqlite3* db, char** error, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  (void)error;
  int status = sqlite3_create_function_v2(
      db, "gettables", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
      nullptr, GetTablesFunction, nullptr, nullptr, nullptr);
  if (status != SQLITE_OK) return status;
  return sqltables::sqlite::RegisterReferencesTable(db);
}

}  // extern "C"
