// sql_references(sql, dialect, database, schema, fold) as an eponymous
// virtual table: SQLite hands the arguments to xFilter through the hidden
// columns of those names, and the cursor walks the references the core
// found in the script and their qualified names.
#include "references_table.h"

SQLITE_EXTENSION_INIT3

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "references/qualified_names.h"
#include "references/references.h"

namespace sqltables::sqlite {
namespace {

enum Column {
  kStatement, kRole, kKind, kName, kParts, kAlias, kOffset, kLength, kDepth, kClause,
  kQualified, kTemporary,
  // The arguments, in the order a call gives them.
  kSql, kDialect, kDatabase, kSchema, kFold,
};
constexpr int kArguments = kFold - kSql + 1;
constexpr int kOptions = kArguments - 1;

constexpr const char* kDeclaration =
    "create table x(statement integer, role text, kind text, name text, parts text,"
    " alias text, \"offset\" integer, length integer, depth integer, clause text,"
    " qualified text, temporary integer,"
    " sql hidden, dialect hidden, \"database\" hidden, schema hidden, fold hidden)";

// An option given as NULL is one not given.
struct Option {
  bool given = false;
  std::string text;
};

struct Cursor {
  sqlite3_vtab_cursor base{};
  std::string script;  // the argument, which the references view
  bool is_blob = false;
  ScriptReferences found;
  QualifiedNames qualified;
  Option options[kOptions];        // dialect, database, schema, fold
  const Option& OptionOf(Column column) const { return options[column - kDialect]; }
  std::size_t row = 0;
  // A row's name and JSON arrays are made when SQLite asks for them, so
  // that a large script's references are held once, not again as text.
  std::string text;
  std::vector<std::string> parts;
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

// `count` parts, the i-th given by `part(i)`, as a JSON array in `json`.
template <typename PartAt>
void JsonArray(std::size_t count, PartAt part, std::string& json) {
  json.clear();
  json += '[';
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) json += ',';
    AppendJsonString(part(i), json);
  }
  json += ']';
}

void FindAll(Cursor& cursor, const NameOptions& options) {
  FindReferences(cursor.script, cursor.found);
  QualifyNames(cursor.script, cursor.found, options, cursor.qualified);
}

// The options as the core takes them; an unknown dialect or fold is an
// error whose message lists the known ones.
bool ReadOptions(const Cursor& cursor, NameOptions& options, std::string& error) {
  const Option& dialect = cursor.OptionOf(kDialect);
  const Option& fold = cursor.OptionOf(kFold);
  if (dialect.given && !ParseDialect(dialect.text, options.dialect)) {
    error = "sql_references: unknown dialect '" + dialect.text +
            "'; known: " + ListOfNames(DialectNames());
    return false;
  }
  if (fold.given && !ParseFold(fold.text, options.fold)) {
    error = "sql_references: unknown fold '" + fold.text + "'; known: " + ListOfNames(FoldNames());
    return false;
  }
  options.database = cursor.OptionOf(kDatabase).text;
  options.schema = cursor.OptionOf(kSchema).text;
  return true;
}

int Connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** table, char**) {
  int status = sqlite3_declare_vtab(db, kDeclaration);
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

// The plan needs `sql = ?` and takes `dialect = ?` and the other options
// the same way when they are given; idxNum has bit k set for the k-th
// argument taken, and xFilter gets them in that order. An argument that
// is given but not usable yet (a column of a table joined later) makes
// SQLite look for another order of the joined tables: the rows must not be
// made without it.
int BestIndex(sqlite3_vtab* table, sqlite3_index_info* info) {
  int taken[kArguments];
  bool unusable[kArguments] = {};
  for (int& constraint : taken) constraint = -1;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& constraint = info->aConstraint[i];
    if (constraint.iColumn < kSql || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
    const int argument = constraint.iColumn - kSql;
    if (!constraint.usable) {
      unusable[argument] = true;
    } else if (taken[argument] < 0) {
      taken[argument] = i;
    }
  }
  for (int argument = 0; argument < kArguments; ++argument) {
    if (unusable[argument] && taken[argument] < 0) return SQLITE_CONSTRAINT;
  }
  if (taken[0] < 0) {
    sqlite3_free(table->zErrMsg);
    table->zErrMsg = sqlite3_mprintf("sql_references(sql) needs its argument");
    return SQLITE_ERROR;
  }
  int next = 1;
  info->idxNum = 0;
  for (int argument = 0; argument < kArguments; ++argument) {
    if (taken[argument] < 0) continue;
    info->aConstraintUsage[taken[argument]].argvIndex = next++;
    info->aConstraintUsage[taken[argument]].omit = 1;
    info->idxNum |= 1 << argument;
  }
  info->estimatedCost = 10;
  info->estimatedRows = 10;
  return SQLITE_OK;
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

void ReportError(sqlite3_vtab_cursor* base, const std::string& message) {
  sqlite3_free(base->pVtab->zErrMsg);
  base->pVtab->zErrMsg = sqlite3_mprintf("%s", message.c_str());
}

int Filter(sqlite3_vtab_cursor* base, int taken, const char*, int argc, sqlite3_value** argv) {
  Cursor& cursor = Of(base);
  // No exception may cross into SQLite.
  try {
    cursor.script.clear();
    cursor.found.references.clear();
    cursor.row = 0;
    for (Option& option : cursor.options) option = Option();
    int next = 1;  // argv[0] is the script
    for (int argument = 1; argument < kArguments && next < argc; ++argument) {
      if ((taken & (1 << argument)) == 0) continue;
      sqlite3_value* value = argv[next++];
      if (sqlite3_value_type(value) == SQLITE_NULL) continue;
      const unsigned char* text = sqlite3_value_text(value);
      if (text == nullptr) return SQLITE_NOMEM;
      Option& option = cursor.options[argument - 1];
      option.given = true;
      option.text.assign(reinterpret_cast<const char*>(text),
                         static_cast<std::size_t>(sqlite3_value_bytes(value)));
    }
    NameOptions options;
    std::string error;
    if (!ReadOptions(cursor, options, error)) {
      ReportError(base, error);
      return SQLITE_ERROR;
    }
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) return SQLITE_OK;
    cursor.is_blob = sqlite3_value_type(argv[0]) == SQLITE_BLOB;
    const void* data = cursor.is_blob ? sqlite3_value_blob(argv[0])
                                      : static_cast<const void*>(sqlite3_value_text(argv[0]));
    if (data != nullptr) {
      cursor.script.assign(static_cast<const char*>(data),
                           static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    }
    FindAll(cursor, options);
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

void PutColumn(Cursor& cursor, sqlite3_context* context, int column) {
  const Reference& ref = cursor.found.references[cursor.row];
  switch (column) {
    case kStatement: sqlite3_result_int64(context, ref.statement); break;
    case kRole: ResultName(context, RoleName(ref.role)); break;
    case kKind: ResultName(context, KindName(ref.kind)); break;
    case kName:
      cursor.text.clear();
      AppendDisplayName(ref, cursor.text);
      ResultText(context, cursor.text, cursor.is_blob);
      break;
    case kParts:
      cursor.parts.clear();
      AppendNameParts(ref, cursor.parts);
      JsonArray(cursor.parts.size(), [&](std::size_t p) { return cursor.parts[p]; },
                cursor.text);
      ResultText(context, cursor.text, false);
      break;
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
    case kQualified: {
      const QualifiedNames::Name& name = cursor.qualified.names[cursor.row];
      if (name.part_count == 0) {
        sqlite3_result_null(context);
        break;
      }
      JsonArray(name.part_count, [&](std::size_t p) { return cursor.qualified.Part(name, p); },
                cursor.text);
      ResultText(context, cursor.text, false);
      break;
    }
    case kTemporary:
      sqlite3_result_int(context, cursor.qualified.names[cursor.row].temporary);
      break;
    case kSql: ResultText(context, cursor.script, cursor.is_blob); break;
    default: {
      const Option& option = cursor.OptionOf(static_cast<Column>(column));
      if (option.given) {
        ResultName(context, option.text);
      } else {
        sqlite3_result_null(context);
      }
      break;
    }
  }
}

int ColumnValue(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
  // No exception may cross into SQLite.
  try {
    PutColumn(Of(base), context, column);
    return SQLITE_OK;
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
    return SQLITE_NOMEM;
  } catch (...) {
    sqlite3_result_error(context, "sql_references: internal error", -1);
    return SQLITE_ERROR;
  }
}

int RowId(sqlite3_vtab_cursor* cursor, sqlite3_int64* row) {
  *row = static_cast<sqlite3_int64>(Of(cursor).row);
  return SQLITE_OK;
}

sqlite3_module MakeModule() {
  sqlite3_module module{};
  // No xCreate: an eponymous table only, used as sql_references(sql, ...).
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
