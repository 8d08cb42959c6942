// The objects of definitions and maintenance: CREATE, ALTER, DROP, COMMENT,
// GRANT and the statements that analyse, vacuum, refresh or lock a table.
#include "references/scanner/scanner.h"

#include <string_view>

#include "references/scanner/tokens.h"

namespace sqltables::refs {

void Scanner::CreateHead() {
  Stmt& s = Cur();
  s.kind = StmtKind::kOther;
  // Modifiers up to the kind of object: OR REPLACE, TEMPORARY, DEFINER=...
  for (int i = 0; i < 24; ++i) {
    const Token& p = Peek();
    if (p.type == TokenType::kEnd || p.IsPunct('(') || p.IsPunct(';') ||
        p.type == TokenType::kDelimiter) {
      return;
    }
    // An object whose definition is a statement (Snowflake's CREATE TASK
    // ... AS INSERT ..., CREATE PIPE ... AS COPY ...): the statement is
    // read as the CREATE's own, as EXPLAIN reads its statement.
    if (p.type == TokenType::kWord && last_.Is(Kw::AS) &&
        ((KeywordFlags(p.keyword) & kStarts) || p.Is(Kw::COPY))) {
      s.kind = StmtKind::kNone;
      s.head = Kw::kNone;
      const Token head = Take();
      DispatchHead(head);
      StatementAt(s.index).kind = KeywordLowerName(Kw::CREATE);
      return;
    }
    if (p.Is(Kw::TABLE) || p.Is(Kw::VIEW)) {
      Take();
      SkipIfExists();
      s.kind = StmtKind::kCreate;
      s.create_target = AddTarget(RefRole::kDdl, RefClause::kOther, false);
      Top().clause = RefClause::kOther;
      return;
    }
    if (p.Is(Kw::INDEX)) {
      Take();
      s.kind = StmtKind::kCreateIndex;
      return;
    }
    if (p.Is(Kw::TRIGGER)) {
      Take();
      s.kind = StmtKind::kCreate;
      s.trigger = true;
      return;
    }
    if (p.Is(Kw::FUNCTION) || p.Is(Kw::PROCEDURE) || IsWord(p, "PROC")) {
      Take();
      s.kind = StmtKind::kCreateRoutine;
      return;
    }
    if (IsWord(p, "RULE") || IsWord(p, "POLICY") || IsWord(p, "STATISTICS") ||
        IsWord(p, "PUBLICATION") || IsWord(p, "SYNONYM")) {
      CreateOnTable(Take());
      return;
    }
    if (p.Is(Kw::SCHEMA) || IsWord(p, "DATABASE") || IsWord(p, "SEQUENCE") ||
        IsWord(p, "TYPE") || IsWord(p, "USER") || IsWord(p, "ROLE")) {
      // Its FROM names a database or a share (Redshift's CREATE EXTERNAL
      // SCHEMA s FROM DATA CATALOG, Snowflake's CREATE DATABASE d FROM
      // SHARE p.s), never a table.
      s.kind = StmtKind::kNoFrom;
      return;
    }
    Take();
  }
}

// CREATE RULE r AS ON event TO t, CREATE POLICY p ON t, CREATE STATISTICS
// s ... FROM t, CREATE PUBLICATION p FOR TABLE t, ..., CREATE SYNONYM s FOR
// t: objects on tables, which are read as the definitions' own tables.
void Scanner::CreateOnTable(const Token& object) {
  Stmt& s = Cur();
  s.kind = StmtKind::kNoTables;
  const bool publication = IsWord(object, "PUBLICATION");
  const Kw before = IsWord(object, "RULE") ? Kw::TO
                    : IsWord(object, "POLICY") ? Kw::ON
                    : IsWord(object, "SYNONYM") ? Kw::FOR
                    : publication ? Kw::TABLE : Kw::FROM;
  // The table follows a word within the first few; what comes after it
  // (a rule's actions, a policy's expressions) is read as any statement.
  for (int i = 0; i < 64; ++i) {
    const Token& p = Peek();
    if (p.type == TokenType::kEnd || p.type == TokenType::kDelimiter || p.IsPunct(';')) return;
    if (p.Is(before)) break;
    if (p.IsPunct('(')) {
      Take();
      SkipParens();
      continue;
    }
    Take();
  }
  if (!Peek().Is(before)) return;
  Take();
  s.kind = StmtKind::kOther;
  if (publication) {
    AddTargets(RefRole::kDdl, RefClause::kOther);
  } else {
    AddTarget(RefRole::kDdl, RefClause::kOther, false);
  }
}

void Scanner::AlterHead() {
  Stmt& s = Cur();
  s.kind = StmtKind::kOther;
  SkipWords({"ONLINE", "IGNORE", "MATERIALIZED", "EXTERNAL", "FOREIGN"});
  if (Peek().Is(Kw::TABLE) || Peek().Is(Kw::VIEW)) {
    Take();
    SkipIfExists();
    SkipWords({"ONLY"});
    s.kind = StmtKind::kAlter;
    s.alter_target = AddTarget(RefRole::kDdl, RefClause::kOther, false);
    return;
  }
  if (Peek().Is(Kw::INDEX)) {
    Take();
    s.kind = StmtKind::kCreateIndex;  // ALTER INDEX i ON t REBUILD
    return;
  }
  // Redshift's ALTER DATASHARE ds ADD | REMOVE TABLE t, u: tables shared as
  // GRANT ... ON t grants them.
  if (IsWord(Peek(), "DATASHARE") && AtNameStart(Peek(1)) &&
      (IsWord(Peek(2), "ADD") || IsWord(Peek(2), "REMOVE")) && Peek(3).Is(Kw::TABLE)) {
    for (int i = 0; i < 4; ++i) Take();
    s.kind = StmtKind::kNoTables;
    AddTargets(RefRole::kDdl, RefClause::kOther);
  }
}

void Scanner::DropHead() {
  Stmt& s = Cur();
  s.kind = StmtKind::kOther;
  SkipWords({"TEMPORARY", "TEMP", "MATERIALIZED", "EXTERNAL", "FOREIGN"});
  if (Peek().Is(Kw::TABLE) || Peek().Is(Kw::VIEW)) {
    Take();
    SkipIfExists();
    AddTargets(RefRole::kDdl, RefClause::kOther);
    return;
  }
  if (Peek().Is(Kw::INDEX)) {
    Take();
    s.kind = StmtKind::kCreateIndex;  // DROP INDEX i ON t
  }
}

void Scanner::CommentHead() {
  Stmt& s = Cur();
  s.kind = StmtKind::kNoTables;
  if (!Peek().Is(Kw::ON)) return;
  Take();
  SkipWords({"MATERIALIZED", "FOREIGN"});
  const bool column = Peek().Is(Kw::COLUMN);
  if (!column && !Peek().Is(Kw::TABLE) && !Peek().Is(Kw::VIEW)) return;
  Take();
  if (!AtNameStart(Peek())) return;
  NameSpan n = ReadName(Take());
  if (column) {
    if (n.parts < 2) return;
    n.end = n.before_last;
    --n.parts;
    n.last = n.qualifier;
  }
  AddRef(n, RefRole::kDdl, RefKind::kTable, RefClause::kOther);
}

void Scanner::MaintenanceHead(Kw head) {
  Stmt& s = Cur();
  s.kind = StmtKind::kNoTables;
  RefRole role = RefRole::kDdl;
  switch (head) {
    case Kw::ANALYZE:
      // Spark's ANALYZE TABLES [IN db] names a database's tables, none by name.
      if (IsWord(Peek(), "TABLES")) return;
      SkipWords({"TABLE", "VERBOSE", "LOCAL", "NO_WRITE_TO_BINLOG"});
      // Redshift's ANALYZE COMPRESSION [t]: a mode, then the table.
      if (IsWord(Peek(), "COMPRESSION")) Take();
      break;
    case Kw::VACUUM:
      if (Peek().IsPunct('(')) {
        Take();
        SkipParens();
      }
      SkipWords({"FULL", "FREEZE", "VERBOSE", "ANALYZE", "ANALYSE", "REINDEX", "RECLUSTER"});
      // Redshift's VACUUM SORT ONLY | DELETE ONLY t.
      if ((IsWord(Peek(), "SORT") || Peek().Is(Kw::DELETE)) && IsWord(Peek(1), "ONLY")) {
        Take();
        Take();
      }
      // SQLite's VACUUM [schema] INTO 'file': the file it writes.
      if (Peek().Is(Kw::INTO) || (Peek(1).Is(Kw::INTO) && Peek(2).type == TokenType::kString)) {
        if (!Peek().Is(Kw::INTO)) Take();
        Take();
        AddTarget(RefRole::kWrite, RefClause::kInto, false);
        return;
      }
      break;
    case Kw::LOCK:
      SkipWords({"TABLE", "TABLES", "ONLY"});
      // LOCK TABLES t READ, u AS x WRITE: each table's lock type (and alias)
      // before the comma.
      while (AddTarget(RefRole::kDdl, RefClause::kOther, false) >= 0) {
        for (int i = 0; i < 4 && !Peek().IsPunct(',') && Peek().type == TokenType::kWord &&
                        !(KeywordFlags(Peek().keyword) & kStarts);
             ++i) {
          Take();
        }
        if (!Peek().IsPunct(',')) break;
        Take();
      }
      return;
    case Kw::OPTIMIZE:
      SkipWords({"TABLE", "LOCAL", "NO_WRITE_TO_BINLOG"});
      break;
    case Kw::MSCK:
      SkipWords({"REPAIR", "TABLE"});
      break;
    case Kw::UNCACHE:
      SkipWords({"TABLE"});
      SkipIfExists();
      break;
    case Kw::DESCRIBE:
    case Kw::DESC:
      if (!AtNameStart(Peek()) && !Peek().Is(Kw::TABLE)) return;
      if (Peek().Is(Kw::FUNCTION) || Peek().Is(Kw::SCHEMA) ||
          IsWord(Peek(), "DATABASE")) {
        return;
      }
      // Other objects described by kind and name (Redshift's DESC
      // DATASHARE ds, Databricks' DESCRIBE CATALOG c, ... SHARE s).
      for (std::string_view kind : {"DATASHARE", "CATALOG", "SHARE", "VOLUME",
                                    "CONNECTION", "CREDENTIAL", "PROVIDER", "RECIPIENT"}) {
        if (IsWord(Peek(), kind) && AtNameStart(Peek(1))) return;
      }
      // Trino's DESCRIBE INPUT | OUTPUT q names a prepared statement.
      if ((IsWord(Peek(), "INPUT") || Peek().Is(Kw::OUTPUT)) && AtNameStart(Peek(1))) return;
      // Databricks' DESCRIBE QUERY query: the query's references.
      if (IsWord(Peek(), "QUERY") && (Peek(1).Is(Kw::SELECT) || Peek(1).Is(Kw::WITH) ||
                                      Peek(1).Is(Kw::FROM) || Peek(1).Is(Kw::VALUES) ||
                                      Peek(1).Is(Kw::TABLE) || Peek(1).IsPunct('('))) {
        Take();
        return;
      }
      // Databricks' DESCRIBE HISTORY | DETAIL t: what is described of t.
      if ((IsWord(Peek(), "HISTORY") || IsWord(Peek(), "DETAIL")) && AtNameStart(Peek(1))) {
        Take();
      }
      SkipWords({"TABLE", "EXTENDED", "FORMATTED"});
      break;
    case Kw::CACHE:
      SkipWords({"LAZY", "TABLE"});
      s.kind = StmtKind::kOther;
      s.wants_query = true;
      break;
    case Kw::REFRESH:
      if (Peek().Is(Kw::MATERIALIZED)) {
        Take();
        SkipWords({"VIEW", "CONCURRENTLY"});
        role = RefRole::kWrite;
      } else if (IsWord(Peek(), "STREAMING") && Peek(1).Is(Kw::TABLE)) {
        // Databricks' REFRESH STREAMING TABLE t runs its query into t, as
        // REFRESH MATERIALIZED VIEW does.
        Take();
        Take();
        role = RefRole::kWrite;
      } else if (Peek().Is(Kw::TABLE)) {
        Take();
      } else {
        return;
      }
      break;
    case Kw::CLUSTER:
      // CLUSTER [VERBOSE] t [USING index]; alone it names no table.
      SkipWords({"VERBOSE"});
      break;
    case Kw::REPAIR:
      // MySQL's REPAIR [NO_WRITE_TO_BINLOG | LOCAL] TABLE t, u.
      SkipWords({"NO_WRITE_TO_BINLOG", "LOCAL"});
      if (!Peek().Is(Kw::TABLE)) return;
      Take();
      break;
    case Kw::RENAME:
      if (!Peek().Is(Kw::TABLE)) return;
      Take();
      // RENAME TABLE a TO b, c TO d
      while (AddTarget(RefRole::kDdl, RefClause::kOther, false) >= 0) {
        if (Peek().Is(Kw::TO) || Peek().IsPunct(',')) {
          Take();
          continue;
        }
        break;
      }
      return;
    default:
      break;
  }
  AddTargets(role, RefClause::kOther);
}

bool Scanner::OnCreateKeyword(const Token& t) {
  Stmt& s = Cur();
  if (s.trigger) {
    if (t.Is(Kw::ON) && !s.on_seen) {
      s.on_seen = true;
      AddTarget(RefRole::kDdl, RefClause::kOther, false);
      return true;
    }
    if (t.Is(Kw::BEGIN)) {
      OpenRoutineBlock(t);
      return true;
    }
    return t.Is(Kw::INSERT) || t.Is(Kw::UPDATE) || t.Is(Kw::DELETE);
  }
  switch (t.keyword) {
    case Kw::AS:
      // Hive's STORED AS format names a file format, not a query.
      if (IsWord(prev_, "STORED")) return true;
      s.wants_query = true;
      s.has_query = true;
      return true;
    case Kw::LIKE:
      if (s.has_query) return false;
      AddTarget(RefRole::kDdl, RefClause::kOther, false);
      return true;
    case Kw::CLONE:
      AddTarget(RefRole::kRead, RefClause::kOther, false);
      s.has_query = true;
      return true;
    case Kw::LOCATION:
      if (Peek().type == TokenType::kString) {
        AddTarget(RefRole::kDdl, RefClause::kOther, false);
      }
      return true;
    case Kw::REFERENCES:
      AddTarget(RefRole::kDdl, RefClause::kOther, false);
      return true;
    case Kw::INTO:
      return true;  // CLUSTERED BY (c) INTO 4 BUCKETS
    case Kw::ON:
      // ON COMMIT DELETE ROWS | PRESERVE ROWS | DROP of a temporary table:
      // no statement of its own.
      if (!IsWord(Peek(), "COMMIT")) return false;
      Take();
      SkipWords({"DELETE", "PRESERVE", "DROP", "ROWS", "DEFINITION"});
      return true;
    case Kw::PARTITION:
      // CREATE TABLE t PARTITION OF parent FOR VALUES ...: the parent is a
      // table the definition names; its bounds are no query.
      if (!Peek().Is(Kw::OF)) return false;
      Take();
      AddTarget(RefRole::kDdl, RefClause::kOther, false);
      return true;
    case Kw::FOR:
      if (!Peek().Is(Kw::VALUES)) return false;
      Take();
      while (Peek().Is(Kw::IN) || Peek().Is(Kw::FROM) || Peek().Is(Kw::TO) ||
             Peek().Is(Kw::WITH)) {
        Take();
        if (!Peek().IsPunct('(')) break;
        Take();
        SkipParens();
      }
      return true;
    default:
      return false;
  }
}

bool Scanner::OnAlterKeyword(const Token& t) {
  Stmt& s = Cur();
  switch (t.keyword) {
    case Kw::RENAME:
      if (Peek().Is(Kw::TO) || Peek().Is(Kw::AS)) {
        Take();
        // Hive's PARTITION (...) RENAME TO PARTITION (...): the same table.
        if (Peek().Is(Kw::PARTITION)) return true;
        AddTarget(RefRole::kDdl, RefClause::kOther, false);
      }
      return true;
    case Kw::WITH:
      if (Peek().Is(Kw::TABLE)) {  // EXCHANGE PARTITION ... WITH TABLE s
        Take();
        AddTarget(RefRole::kRead, RefClause::kOther, false);
        if (s.alter_target >= 0) {
          RefAt(s.alter_target).role = RefRole::kWrite;
        }
        return true;
      }
      return false;
    case Kw::SWAP:
      if (Peek().Is(Kw::WITH)) {
        Take();
        AddTarget(RefRole::kRead, RefClause::kOther, false);
        if (s.alter_target >= 0) {
          RefAt(s.alter_target).role = RefRole::kWrite;
        }
      }
      return true;
    case Kw::REFERENCES:
      AddTarget(RefRole::kDdl, RefClause::kOther, false);
      return true;
    case Kw::LOCATION:
      // SET LOCATION 'dir', ADD PARTITION (...) LOCATION 'dir': where the
      // table's files are, as CREATE TABLE ... LOCATION names it.
      if (Peek().type == TokenType::kString) {
        AddTarget(RefRole::kDdl, RefClause::kOther, false);
      }
      return true;
    case Kw::FROM:
      // Redshift's ALTER TABLE t APPEND FROM s moves the rows of s into t.
      if (!IsWord(prev_, "APPEND")) return false;
      AddTarget(RefRole::kRead, RefClause::kOther, false);
      if (s.alter_target >= 0) {
        RefAt(s.alter_target).role = RefRole::kWrite;
      }
      return true;
    case Kw::AS:
      s.wants_query = true;
      return true;
    default:
      return false;
  }
}

void Scanner::GrantOn() {
  const Token& p = Peek();
  if (p.Is(Kw::SCHEMA) || p.Is(Kw::FUNCTION) || p.Is(Kw::PROCEDURE) ||
      p.Is(Kw::ALL) || IsWord(p, "DATABASE") || IsWord(p, "SEQUENCE") ||
      IsWord(p, "TYPE") || IsWord(p, "DOMAIN") || p.Is(Kw::LANGUAGE) ||
      IsWord(p, "FOREIGN") || IsWord(p, "TABLESPACE") || IsWord(p, "ROUTINE") ||
      IsWord(p, "WAREHOUSE") || IsWord(p, "INTEGRATION") ||
      IsWord(p, "CATALOG") || IsWord(p, "LARGE")) {
    return;
  }
  SkipWords({"TABLE", "VIEW"});
  if (p.Is(Kw::OBJECT) && Peek(1).IsPunct(':')) {
    Take();
    while (Peek().IsPunct(':')) Take();
  }
  AddTargets(RefRole::kDdl, RefClause::kOther);
}

}  // namespace sqltables::refs
