// sql_references(sql) as an eponymous virtual table: SQLite hands the
// argument to xFilter through the hidden column `sql`, and the cursor walks
// the references the core found in it.
#include "references_table.h"

SQLITE_EXTENSION_INIT3

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "references/references.h"

namespace sqltables::sqlite {
namespace {

enum Column {
  kStatement, kRole, kKind, kName, kParts, kAlias, kOffset, kLength, kDepth, kClause, kSql,
};

constexpr const char* kSchema =
    "create table x(statement integer, role text, kind text, name text, parts text,"
    " alias text, \"offset\" integer, length integer, depth integer, clause text,"
    " sql hidden)";

struct Cursor {
  sqlite3_vtab_cursor base{};
  std::string script;  // the argument, which the references view
  bool is_blob = false;
  ScriptReferences found;
  std::vector<std::string> names;
  std::vector<std::string> parts;  // each a JSON array
  std::size_t row = 0;
};

// Appends `text` as a JSON string; bytes from 128 up pass as they are.
void AppendJsonString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

void FindAll(Cursor& cursor) {
  FindReferences(cursor.script, cursor.found);
  std::vector<std::string> parts;
  for (const Reference& ref : cursor.found.references) {
    cursor.names.push_back(DisplayName(ref));
    parts.clear();
    AppendNameParts(ref, parts);
    std::string json = "[";
    for (const std::string& part : parts) {
      if (json.size() > 1) json += ',';
      AppendJsonString(part, json);
    }
    cursor.parts.push_back(json + "]");
  }
}

int Connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** table, char**) {
  int status = sqlite3_declare_vtab(db, kSchema);
  if (status != SQLITE_OK) return status;
  sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
  *table = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
  if (*table == nullptr) return SQLITE_NOMEM;
  **table = sqlite3_vtab{};
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table) {
  sqlite3_free(table);
  return SQLITE_OK;
}

// The plan needs `sql = ?`; without a usable one, SQLite is told to look
// for another order of the joined tables.
int BestIndex(sqlite3_vtab* table, sqlite3_index_info* info) {
  bool seen = false;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& constraint = info->aConstraint[i];
    if (constraint.iColumn != kSql) continue;
    seen = true;
    if (constraint.usable && constraint.op == SQLITE_INDEX_CONSTRAINT_EQ) {
      info->aConstraintUsage[i].argvIndex = 1;
      info->aConstraintUsage[i].omit = 1;
      info->idxNum = 1;
      info->estimatedCost = 10;
      info->estimatedRows = 10;
      return SQLITE_OK;
    }
  }
  if (seen) return SQLITE_CONSTRAINT;
  sqlite3_free(table->zErrMsg);
  table->zErrMsg = sqlite3_mprintf("sql_references(sql) needs its argument");
  return SQLITE_ERROR;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor) {
  auto* made = new (std::nothrow) Cursor;
  if (made == nullptr) return SQLITE_NOMEM;
  *cursor = &made->base;
  return SQLITE_OK;
}

Cursor& Of(sqlite3_vtab_cursor* cursor) { return *reinterpret_cast<Cursor*>(cursor); }

int Close(sqlite3_vtab_cursor* cursor) {
  delete &Of(cursor);
  return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv) {
  Cursor& cursor = Of(base);
  // No exception may cross into SQLite.
  try {
    cursor.script.clear();
    cursor.names.clear();
    cursor.parts.clear();
    cursor.found.references.clear();
    cursor.row = 0;
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) return SQLITE_OK;
    cursor.is_blob = sqlite3_value_type(argv[0]) == SQLITE_BLOB;
    const void* data = cursor.is_blob ? sqlite3_value_blob(argv[0])
                                      : static_cast<const void*>(sqlite3_value_text(argv[0]));
    if (data != nullptr) {
      cursor.script.assign(static_cast<const char*>(data),
                           static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    }
    FindAll(cursor);
    return SQLITE_OK;
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  } catch (...) {
    return SQLITE_ERROR;
  }
}

int Next(sqlite3_vtab_cursor* cursor) {
  ++Of(cursor).row;
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* cursor) {
  return Of(cursor).row >= Of(cursor).found.references.size();
}

void ResultText(sqlite3_context* context, std::string_view text, bool as_blob) {
  if (as_blob) {
    sqlite3_result_blob64(context, text.data(), text.size(), SQLITE_TRANSIENT);
  } else {
    sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
}

void ResultName(sqlite3_context* context, std::string_view name) {
  sqlite3_result_text64(context, name.data(), name.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int ColumnValue(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
  const Cursor& cursor = Of(base);
  const Reference& ref = cursor.found.references[cursor.row];
  switch (column) {
    case kStatement: sqlite3_result_int64(context, ref.statement); break;
    case kRole: ResultName(context, RoleName(ref.role)); break;
    case kKind: ResultName(context, KindName(ref.kind)); break;
    case kName: ResultText(context, cursor.names[cursor.row], cursor.is_blob); break;
    case kParts: ResultText(context, cursor.parts[cursor.row], false); break;
    case kAlias:
      if (ref.has_alias) {
        ResultText(context, ref.alias, cursor.is_blob);
      } else {
        sqlite3_result_null(context);
      }
      break;
    case kOffset: sqlite3_result_int64(context, static_cast<sqlite3_int64>(ref.offset)); break;
    case kLength: sqlite3_result_int64(context, static_cast<sqlite3_int64>(ref.length)); break;
    case kDepth: sqlite3_result_int64(context, ref.depth); break;
    case kClause: ResultName(context, ClauseName(ref.clause)); break;
    default: ResultText(context, cursor.script, cursor.is_blob); break;
  }
  return SQLITE_OK;
}

int RowId(sqlite3_vtab_cursor* cursor, sqlite3_int64* row) {
  *row = static_cast<sqlite3_int64>(Of(cursor).row);
  return SQLITE_OK;
}

sqlite3_module MakeModule() {
  sqlite3_module module{};
  // No xCreate: an eponymous table only, used as sql_references(sql).
  module.xConnect = Connect;
  module.xBestIndex = BestIndex;
  module.xDisconnect = Disconnect;
  module.xOpen = Open;
  module.xClose = Close;
  module.xFilter = Filter;
  module.xNext = Next;
  module.xEof = Eof;
  module.xColumn = ColumnValue;
  module.xRowid = RowId;
  return module;
}

const sqlite3_module kModule = MakeModule();

}  // namespace

int RegisterReferencesTable(sqlite3* db) {
  return sqlite3_create_module_v2(db, "sql_references", &kModule, nullptr, nullptr);
}

}  // namespace sqltables::sqlite
