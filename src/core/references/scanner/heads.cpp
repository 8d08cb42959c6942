// Statement heads: the first word of a statement decides its kind and
// hands it to the reader of that statement (dml.cpp, ddl.cpp, bodies.cpp),
// and the keywords that matter within one kind of statement are sent to
// the same reader.
#include "references/scanner/scanner.h"

#include <string_view>

#include "references/scanner/tokens.h"

namespace sqltables::refs {

void Scanner::SetKind(Kw head) {
  Stmt& s = Cur();
  if (s.head != Kw::kNone) return;
  s.head = head;
  StatementAt(s.index).kind =
      head == Kw::kNone ? std::string_view("other") : KeywordLowerName(head);
}

void Scanner::DispatchHead(const Token& t) {
  Stmt& s = Cur();
  Frame& f = Top();
  if (t.IsPunct('(')) {
    s.kind = StmtKind::kQuery;
    SetKind(Kw::SELECT);
    OnParenOpen(t);
    return;
  }
  if (t.Is(Kw::WITH)) {
    StartCteList();
    return;
  }
  SetKind(t.keyword);
  switch (t.keyword) {
    case Kw::SELECT:
    case Kw::VALUES:
      s.kind = StmtKind::kQuery;
      OnClauseKeyword(t);
      return;
    case Kw::TABLE:
    case Kw::PIVOT:
    case Kw::UNPIVOT:
      s.kind = StmtKind::kQuery;
      s.has_query = true;
      f.clause = RefClause::kFrom;
      f.mode = Mode::kItem;
      return;
    case Kw::FROM:
      s.kind = StmtKind::kQuery;
      s.from_first = true;
      StatementAt(s.index).kind = KeywordLowerName(Kw::SELECT);
      f.clause = RefClause::kFrom;
      f.mode = Mode::kItem;
      return;
    case Kw::INSERT:
    case Kw::REPLACE:
    case Kw::UPSERT:
      InsertHead();
      return;
    case Kw::UPDATE:
      if (IsWord(Peek(), "STATISTICS")) {
        Take();
        s.kind = StmtKind::kOther;
        AddTargets(RefRole::kDdl, RefClause::kOther);
        return;
      }
      UpdateHead();
      return;
    case Kw::DELETE:
      DeleteHead();
      return;
    case Kw::MERGE:
      MergeHead();
      return;
    case Kw::CREATE:
      CreateHead();
      return;
    case Kw::ALTER:
      AlterHead();
      return;
    case Kw::DROP:
      DropHead();
      return;
    case Kw::TRUNCATE:
      s.kind = StmtKind::kOther;
      SkipWords({"TABLE", "ONLY"});
      SkipIfExists();
      AddTargets(RefRole::kWrite, RefClause::kOther);
      return;
    case Kw::COPY:
      CopyHead();
      return;
    case Kw::GRANT:
    case Kw::REVOKE:
      s.kind = StmtKind::kGrant;
      return;
    case Kw::COMMENT:
      CommentHead();
      return;
    case Kw::BULK:
      // SQL Server's BULK INSERT t FROM 'file': the file it reads.
      if (!Peek().Is(Kw::INSERT)) {
        s.kind = StmtKind::kOther;
        return;
      }
      Take();
      s.kind = StmtKind::kNoTables;
      AddTarget(RefRole::kWrite, RefClause::kInto, false);
      if (Peek().Is(Kw::FROM) && Peek(1).type == TokenType::kString) {
        Take();
        AddTarget(RefRole::kRead, RefClause::kFrom, false);
      }
      return;
    case Kw::ANALYZE:
    case Kw::VACUUM:
    case Kw::LOCK:
    case Kw::OPTIMIZE:
    case Kw::MSCK:
    case Kw::UNCACHE:
    case Kw::DESCRIBE:
    case Kw::DESC:
    case Kw::CACHE:
    case Kw::REFRESH:
    case Kw::RENAME:
    case Kw::CLUSTER:
    case Kw::REPAIR:
      MaintenanceHead(t.keyword);
      return;
    case Kw::EXPLAIN:
      ExplainHead();
      return;
    case Kw::UNLOAD:
      UnloadHead();
      return;
    case Kw::LOAD:
      s.kind = StmtKind::kLoad;
      return;
    case Kw::DO:
      s.kind = StmtKind::kCreateRoutine;
      s.routine_as = true;
      return;
    case Kw::SHOW:
      // SHOW CREATE TABLE t names no table: its CREATE begins nothing.
      if (Peek().Is(Kw::CREATE)) Take();
      s.kind = StmtKind::kNoTables;
      return;
    case Kw::USE:
      s.kind = StmtKind::kNoTables;
      return;
    case Kw::FETCH:
    case Kw::MOVE:
      s.kind = StmtKind::kNoFrom;
      return;
    default:
      s.kind = StmtKind::kOther;
      WordHead(t);
      return;
  }
}

// Statements whose first word the keyword table does not hold.
void Scanner::WordHead(const Token& t) {
  Stmt& s = Cur();
  if (IsWord(t, "DECLARE") && IsWord(Peek(), "GLOBAL") &&
      (IsWord(Peek(1), "TEMPORARY") || IsWord(Peek(1), "TEMP")) &&
      Peek(2).Is(Kw::TABLE)) {
    // Db2's DECLARE GLOBAL TEMPORARY TABLE t (...) or AS (query) WITH
    // DATA: a table defined as CREATE TABLE defines one.
    Take();
    Take();
    Take();
    SkipIfExists();
    s.kind = StmtKind::kCreate;
    s.create_target = AddTarget(RefRole::kDdl, RefClause::kOther, false);
    Top().clause = RefClause::kOther;
  } else if (IsWord(t, "REINDEX")) {
    // REINDEX [(options)] TABLE t; INDEX, SCHEMA, DATABASE and SYSTEM name
    // no table.
    s.kind = StmtKind::kNoTables;
    if (Peek().IsPunct('(')) {
      Take();
      SkipParens();
    }
    if (!Peek().Is(Kw::TABLE)) return;
    Take();
    SkipWords({"CONCURRENTLY"});
    AddTargets(RefRole::kDdl, RefClause::kOther);
  } else if (IsWord(t, "SECURITY") && IsWord(Peek(), "LABEL")) {
    // SECURITY LABEL [FOR provider] ON TABLE t IS '...'
    s.kind = StmtKind::kNoTables;
    for (int i = 0; i < 4 && !Peek().Is(Kw::ON); ++i) Take();
    if (!Peek().Is(Kw::ON)) return;
    Take();
    SkipWords({"MATERIALIZED", "FOREIGN"});
    if (!Peek().Is(Kw::TABLE) && !Peek().Is(Kw::VIEW)) return;
    Take();
    AddTarget(RefRole::kDdl, RefClause::kOther, false);
  } else if (IsWord(t, "EXPORT") && Peek().Is(Kw::DATA)) {
    // BigQuery's EXPORT DATA OPTIONS (uri = 'gs://...', ...) AS query: the
    // files it writes, then its query.
    Take();
    s.wants_query = true;
    if (!Peek().Is(Kw::OPTIONS) || !Peek(1).IsPunct('(')) return;
    Take();
    Take();
    for (std::uint32_t depth = 0; Peek().type != TokenType::kEnd;) {
      const Token option = Take();
      if (option.IsPunct('(')) ++depth;
      if (option.IsPunct(')') && depth-- == 0) break;
      if (depth == 0 && IsWord(option, "URI") && Peek().IsPunct('=') &&
          Peek(1).type == TokenType::kString) {
        Take();
        AddTarget(RefRole::kWrite, RefClause::kOther, false);
      }
    }
  } else if ((IsWord(t, "UNDROP") || IsWord(t, "FLASHBACK") || IsWord(t, "CHECK") ||
              IsWord(t, "REORG")) &&
             Peek().Is(Kw::TABLE)) {
    // Snowflake's UNDROP TABLE t, Oracle's FLASHBACK TABLE t, u TO ...,
    // MySQL's CHECK TABLE t, u [options], Databricks' REORG TABLE t APPLY
    // (...).
    s.kind = StmtKind::kNoTables;
    Take();
    AddTargets(RefRole::kDdl, RefClause::kOther);
  } else if (IsWord(t, "PUT") || IsWord(t, "GET")) {
    // Snowflake's PUT file://... @stage and GET @stage file://...: a local
    // file and a stage, locations both; the first is read, the second
    // written.
    s.kind = StmtKind::kNoTables;
    for (int side = 0; side < 2; ++side) {
      const RefRole role = side == 0 ? RefRole::kRead : RefRole::kWrite;
      if (Peek().type == TokenType::kString) {
        AddTarget(role, RefClause::kOther, false);
        continue;
      }
      if (Peek().type != TokenType::kWord) return;
      // The tokens glued together, as a stage's: file:///tmp/x.csv, @stage/dir.
      AddRef(SpecialSpan(Take(), RefKind::kLocation), role, RefKind::kLocation,
             RefClause::kOther);
    }
  } else if (IsWord(t, "DENY")) {
    // SQL Server's DENY ... ON t TO u, read as GRANT is.
    s.kind = StmtKind::kGrant;
  } else if (IsWord(t, "HANDLER")) {
    // MySQL's HANDLER t OPEN | READ ... | CLOSE: rows of t, read one by one.
    s.kind = StmtKind::kNoTables;
    AddTarget(RefRole::kRead, RefClause::kOther, false);
  } else if (IsWord(t, "PRAGMA")) {
    // SQLite's PRAGMA [schema.]table_info(t) and its kin read a table's
    // definition, as DESCRIBE does; other pragmas name no table.
    s.kind = StmtKind::kNoTables;
    if (Peek().type == TokenType::kWord && Peek(1).IsPunct('.')) {
      Take();
      Take();
    }
    const Token& pragma = Peek();
    const bool on_table = IsWord(pragma, "TABLE_INFO") || IsWord(pragma, "TABLE_XINFO") ||
                          IsWord(pragma, "INDEX_LIST") || IsWord(pragma, "FOREIGN_KEY_LIST") ||
                          IsWord(pragma, "FOREIGN_KEY_CHECK");
    if (!on_table || !Peek(1).IsPunct('(')) return;
    Take();
    Take();
    if (Peek().type == TokenType::kString) {
      // table_info('t'): the string names the table.
      NameSpan n = SpanOf(Take());
      n.form = NameForm::kString;
      AddRef(n, RefRole::kDdl, RefKind::kTable, RefClause::kOther);
      return;
    }
    AddTarget(RefRole::kDdl, RefClause::kOther, false);
  } else if ((IsWord(t, "EXPORT") || IsWord(t, "IMPORT")) &&
             (Peek().Is(Kw::TABLE) || IsWord(Peek(), "EXTERNAL") || IsWord(Peek(), "DATABASE") ||
              (IsWord(t, "IMPORT") && Peek().Is(Kw::FROM)))) {
    // Hive's EXPORT TABLE t [PARTITION (...)] TO 'dir' and IMPORT [[EXTERNAL]
    // TABLE t [PARTITION (...)]] FROM 'dir' [LOCATION 'dir'], DuckDB's EXPORT
    // DATABASE [db TO] 'dir' and IMPORT DATABASE 'dir': a table (a database
    // names none) and the files it is written to or read from.
    s.kind = StmtKind::kNoTables;
    const bool exports = IsWord(t, "EXPORT");
    SkipWords({"EXTERNAL"});
    if (Take().Is(Kw::TABLE)) {
      AddTarget(exports ? RefRole::kRead : RefRole::kWrite, RefClause::kOther, false);
    }
    for (int i = 0; i < 16 && Peek().type != TokenType::kString; ++i) {
      const Token& p = Peek();
      if (p.type == TokenType::kEnd || p.type == TokenType::kDelimiter || p.IsPunct(';')) return;
      if (Take().IsPunct('(')) SkipParens();
    }
    if (Peek().type != TokenType::kString) return;
    AddTarget(exports ? RefRole::kWrite : RefRole::kRead, RefClause::kOther, false);
    if (Peek().Is(Kw::LOCATION) && Peek(1).type == TokenType::kString) {
      Take();
      AddTarget(RefRole::kDdl, RefClause::kOther, false);
    }
  } else if (IsWord(t, "IMPORT")) {
    // IMPORT FOREIGN SCHEMA s FROM SERVER srv INTO local: schemas and a
    // server, no table.
    s.kind = StmtKind::kNoTables;
  } else if (IsWord(t, "SUMMARIZE") && (AtNameStart(Peek()) || Peek().Is(Kw::TABLE))) {
    // DuckDB's SUMMARIZE [TABLE] t computes statistics over the rows of t
    // (SUMMARIZE query is read as its query).
    s.kind = StmtKind::kNoTables;
    SkipWords({"TABLE"});
    AddTarget(RefRole::kRead, RefClause::kOther, false);
  } else if (IsWord(t, "RESTORE") && Peek().Is(Kw::TABLE)) {
    // Databricks' RESTORE TABLE t TO VERSION | TIMESTAMP AS OF ...: t's rows
    // replaced by an earlier version's.
    s.kind = StmtKind::kNoTables;
    Take();
    AddTarget(RefRole::kWrite, RefClause::kOther, false);
  } else if ((IsWord(t, "ATTACH") || IsWord(t, "DETACH")) &&
             (IsWord(Peek(), "RLS") || IsWord(Peek(), "MASKING")) && IsWord(Peek(1), "POLICY")) {
    // Redshift's ATTACH | DETACH RLS | MASKING POLICY p ON t [(columns)]
    // TO | FROM ...: a policy on a table, as CREATE POLICY p ON t.
    s.kind = StmtKind::kNoTables;
    for (int i = 0; i < 4 && !Peek().Is(Kw::ON); ++i) Take();
    if (!Peek().Is(Kw::ON)) return;
    Take();
    SkipWords({"TABLE"});
    AddTarget(RefRole::kDdl, RefClause::kOther, false);
  } else if (IsWord(t, "UNLOCK") && Peek().Is(Kw::TABLE)) {
    // Hive's UNLOCK TABLE t, as LOCK TABLE t (MySQL's UNLOCK TABLES names none).
    s.kind = StmtKind::kNoTables;
    Take();
    AddTarget(RefRole::kDdl, RefClause::kOther, false);
  } else if (IsWord(t, "FSCK") && IsWord(Peek(), "REPAIR") && Peek(1).Is(Kw::TABLE)) {
    // Databricks' FSCK REPAIR TABLE t, as MSCK REPAIR TABLE t.
    s.kind = StmtKind::kNoTables;
    Take();
    Take();
    AddTarget(RefRole::kDdl, RefClause::kOther, false);
  } else if (IsWord(t, "GENERATE") && AtNameStart(Peek()) && Peek(1).Is(Kw::FOR) &&
             Peek(2).Is(Kw::TABLE)) {
    // Delta's GENERATE mode FOR TABLE t writes files about t (a manifest),
    // not its rows.
    s.kind = StmtKind::kNoTables;
    for (int i = 0; i < 3; ++i) Take();
    AddTarget(RefRole::kDdl, RefClause::kOther, false);
  } else if (IsWord(t, "SYNC") && Peek().Is(Kw::TABLE)) {
    // Databricks' SYNC TABLE target FROM source [DRY RUN]: the target is
    // defined after the source's definition, whose rows it does not read,
    // as CREATE TABLE t (LIKE u) names u.
    s.kind = StmtKind::kNoTables;
    Take();
    AddTarget(RefRole::kDdl, RefClause::kOther, false);
    if (!Peek().Is(Kw::FROM)) return;
    Take();
    AddTarget(RefRole::kDdl, RefClause::kOther, false);
  } else if (IsWord(t, "CONVERT") && Peek().Is(Kw::TO) && IsWord(Peek(1), "DELTA")) {
    // CONVERT TO DELTA t | parquet.`/path`: the table, or the files, that
    // become a Delta table in place.
    s.kind = StmtKind::kNoTables;
    Take();
    Take();
    AddTarget(RefRole::kDdl, RefClause::kOther, false);
  }
}

void Scanner::ExplainHead() {
  Stmt& s = Cur();
  s.kind = StmtKind::kNoTables;
  SkipWords({"ANALYZE", "ANALYSE", "VERBOSE", "EXTENDED", "COSTS", "QUERY",
             "PLAN", "FOR", "USING", "TEXT", "JSON"});
  if (Peek().IsPunct('(')) {
    Take();
    SkipParens();
  }
  if (Peek().Is(Kw::FORMAT)) {
    Take();
    Take();
  }
  const Token& next = Peek();
  if (next.type == TokenType::kEnd || next.IsPunct(';')) return;
  s.kind = StmtKind::kNone;
  s.head = Kw::kNone;
  const Token t = Take();
  DispatchHead(t);
  StatementAt(s.index).kind = KeywordLowerName(Kw::EXPLAIN);
}

void Scanner::OnStatementKeyword(const Token& t, bool& handled) {
  Stmt& s = Cur();
  Frame& f = Top();
  handled = true;
  switch (s.kind) {
    case StmtKind::kNoTables:
      return;
    case StmtKind::kNoFrom:
      if (t.Is(Kw::FROM)) return;
      break;
    case StmtKind::kQuery:
      if (t.Is(Kw::INSERT) && s.from_first) {
        InsertHead();
        return;
      }
      break;
    case StmtKind::kInsert:
      if (t.Is(Kw::INSERT) && s.from_first) {
        InsertHead();
        return;
      }
      if (t.Is(Kw::INTO) && (s.insert_all || s.output_seen)) {
        AddTarget(RefRole::kWrite, RefClause::kInto, false);
        f.clause = RefClause::kInto;
        f.mode = Mode::kNone;
        return;
      }
      if (t.Is(Kw::ON)) s.on_seen = true;
      if (t.Is(Kw::OUTPUT)) s.output_seen = true;
      if (t.Is(Kw::UPDATE)) return;
      break;
    case StmtKind::kUpdate:
      if (t.Is(Kw::SET) && s.update_list) {
        s.update_list = false;
        f.clause = RefClause::kSet;
        f.mode = Mode::kSetTarget;
        return;
      }
      if (t.IsPunct(',') && f.clause == RefClause::kSet &&
          f.mode == Mode::kNone) {
        f.mode = Mode::kSetTarget;
        return;
      }
      if (OnOutputInto(t)) return;
      break;
    case StmtKind::kDelete:
      if (t.Is(Kw::USING) && !s.using_seen && !Peek().IsPunct('(') &&
          f.clause != RefClause::kJoin && f.mode != Mode::kCondition) {
        s.using_seen = true;
        f.clause = RefClause::kUsing;
        f.mode = Mode::kItem;
        return;
      }
      if (OnOutputInto(t)) return;
      break;
    case StmtKind::kMerge:
      if (t.Is(Kw::USING) && !s.using_seen) {
        s.using_seen = true;
        f.clause = RefClause::kUsing;
        f.mode = Mode::kItem;
        return;
      }
      if (t.Is(Kw::INSERT) || t.Is(Kw::UPDATE) || t.Is(Kw::DELETE)) return;
      if (t.Is(Kw::SET)) {
        f.clause = RefClause::kSet;
        f.mode = Mode::kNone;
        return;
      }
      if (OnOutputInto(t)) return;
      break;
    case StmtKind::kCreate:
      if (OnCreateKeyword(t)) return;
      break;
    case StmtKind::kCreateIndex:
      if (t.Is(Kw::ON)) {
        SkipWords({"TABLE"});  // Hive's CREATE INDEX i ON TABLE t (...)
        AddTarget(RefRole::kDdl, RefClause::kOther, false);
        s.kind = StmtKind::kOther;
        return;
      }
      break;
    case StmtKind::kCreateRoutine:
      if (OnRoutineKeyword(t)) return;
      break;
    case StmtKind::kAlter:
      if (OnAlterKeyword(t)) return;
      break;
    case StmtKind::kCopy:
      if (OnCopyKeyword(t)) return;
      break;
    case StmtKind::kGrant:
      if (t.Is(Kw::TO) || t.Is(Kw::FROM)) {
        s.to_seen = true;
        return;
      }
      if (t.Is(Kw::ON) && !s.to_seen) {
        GrantOn();
        return;
      }
      if (!s.to_seen) return;
      break;
    case StmtKind::kLoad:
      if (t.Is(Kw::FROM) && IsWord(Peek(), "FILES") && Peek(1).IsPunct('(')) {
        LoadFromFiles();
        return;
      }
      if (t.Is(Kw::INPATH) || t.Is(Kw::INFILE)) {
        AddTarget(RefRole::kRead, RefClause::kOther, false);
        return;
      }
      // INTO t; BigQuery's LOAD DATA OVERWRITE t (Hive's OVERWRITE INTO t).
      if (t.Is(Kw::INTO) || (t.Is(Kw::OVERWRITE) && !Peek().Is(Kw::INTO))) {
        SkipWords({"TABLE"});
        AddTarget(RefRole::kWrite, RefClause::kInto, false);
        return;
      }
      break;
    default:
      break;
  }
  handled = false;
}

// BigQuery's LOAD DATA ... FROM FILES (format = 'CSV', uris = ['gs://...']):
// the strings of `uris` are the files read; the other options name none.
void Scanner::LoadFromFiles() {
  Take();  // FILES
  Take();  // (
  for (std::uint32_t depth = 0;;) {
    const Token& p = Peek();
    if (p.type == TokenType::kEnd || p.type == TokenType::kDelimiter || p.IsPunct(';')) return;
    const Token t = Take();
    if (t.IsPunct('(')) ++depth;
    if (t.IsPunct(')') && depth-- == 0) return;
    if (!IsWord(t, "URIS") || !Peek().IsPunct('=')) continue;
    Take();
    // ['a', 'b'] reads as one bracketed name: its strings are looked for
    // in its bytes.
    if (Peek().type != TokenType::kQuoted || text_[Peek().begin] != '[') continue;
    const Token list = Take();
    for (std::size_t i = list.begin + 1; i < list.end; ++i) {
      if (text_[i] != '\'') continue;
      std::size_t end = i + 1;
      while (end < list.end && text_[end] != '\'') ++end;
      if (end >= list.end) break;
      NameSpan n;
      n.begin = n.before_last = i;
      n.end = end + 1;
      n.first = n.last = text_.substr(i, end + 1 - i);
      n.parts = 1;
      n.form = NameForm::kString;
      AddRef(n, RefRole::kRead, RefKind::kLocation, RefClause::kFrom);
      i = end;
    }
  }
}

}  // namespace sqltables::refs
