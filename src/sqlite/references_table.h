// The table-valued function sql_references(sql, dialect, database, schema,
// fold).
#ifndef SQLTABLES_SQLITE_REFERENCES_TABLE_H
#define SQLTABLES_SQLITE_REFERENCES_TABLE_H

#include <sqlite3ext.h>

namespace sqltables::sqlite {

// Registers sql_references on `db`: one row per table reference of the
// script `sql`, with the columns statement, role, kind, name, parts (a JSON
// array), alias, offset, length (in bytes), depth, clause, qualified (a
// JSON array, NULL for kinds other than "table") and temporary (0 or 1).
// The options after `sql` may be left out or NULL: then the generic
// dialect, no database or schema, and the dialect's own folding.
int RegisterReferencesTable(sqlite3* db);

}  // namespace sqltables::sqlite

#endif  // SQLTABLES_SQLITE_REFERENCES_TABLE_H
