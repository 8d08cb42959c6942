// The table-valued function sql_references(sql).
#ifndef SQLTABLES_SQLITE_REFERENCES_TABLE_H
#define SQLTABLES_SQLITE_REFERENCES_TABLE_H

#include <sqlite3ext.h>

namespace sqltables::sqlite {

// Registers sql_references on `db`: one row per table reference of the
// script `sql`, with the columns statement, role, kind, name, parts (a JSON
// array), alias, offset, length (in bytes), depth and clause.
int RegisterReferencesTable(sqlite3* db);

}  // namespace sqltables::sqlite

#endif  // SQLTABLES_SQLITE_REFERENCES_TABLE_H
