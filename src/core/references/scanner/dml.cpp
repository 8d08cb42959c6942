// The targets of statements that move data: INSERT, UPDATE, DELETE, MERGE,
// SELECT ... INTO, OUTPUT ... INTO, COPY and UNLOAD.
#include "references/scanner/scanner.h"

#include <cstdint>

#include "references/scanner/bounds.h"
#include "references/scanner/tokens.h"

namespace sqltables::refs {

void Scanner::InsertHead() {
  Stmt& s = Cur();
  s.kind = StmtKind::kInsert;
  if (s.from_first) StatementAt(s.index).kind = KeywordLowerName(Kw::INSERT);
  SkipWords({"LOW_PRIORITY", "DELAYED", "HIGH_PRIORITY", "IGNORE", "OR",
             "REPLACE", "ABORT", "ROLLBACK", "FAIL", "OVERWRITE", "INTO",
             "TABLE"});
  if (Peek().Is(Kw::ALL) || IsWord(Peek(), "FIRST")) {
    Take();
    s.insert_all = true;  // INSERT ALL INTO a ... INTO b ... SELECT
    return;
  }
  // Hive's INSERT OVERWRITE LOCAL DIRECTORY; elsewhere LOCAL is a name.
  if (IsWord(Peek(), "LOCAL") && Peek(1).Is(Kw::DIRECTORY)) Take();
  if (Peek().Is(Kw::DIRECTORY)) {
    Take();
    AddTarget(RefRole::kWrite, RefClause::kInto, false);
  } else {
    AddTarget(RefRole::kWrite, RefClause::kInto, false);
  }
  s.wants_query = true;
  Top().clause = RefClause::kInto;
  Top().mode = Mode::kNone;
}

void Scanner::SkipTop() {
  if (!Peek().Is(Kw::TOP)) return;
  Take();
  if (Peek().IsPunct('(')) {
    Take();
    SkipParens();
  } else {
    Take();
  }
  SkipWords({"PERCENT"});
}

void Scanner::UpdateHead() {
  Stmt& s = Cur();
  s.kind = StmtKind::kUpdate;
  SkipWords({"LOW_PRIORITY", "IGNORE", "ONLY"});
  SkipTop();
  s.update_list = true;
  Top().clause = RefClause::kOther;
  Top().mode = Mode::kItem;
}

void Scanner::DeleteHead() {
  Stmt& s = Cur();
  s.kind = StmtKind::kDelete;
  SkipWords({"LOW_PRIORITY", "QUICK", "IGNORE"});
  SkipTop();
  RefClause clause = RefClause::kOther;
  if (Peek().Is(Kw::FROM)) {
    Take();
    clause = RefClause::kFrom;
  }
  SkipWords({"ONLY", "TABLE"});
  for (;;) {
    const std::int32_t ref = AddTarget(RefRole::kWrite, clause, true);
    if (ref < 0) break;
    targets_.push_back(ref);
    if (Peek().IsPunct('.') && Peek(1).IsPunct('*')) {
      Take();
      Take();
    }
    if (Peek().Is(Kw::AS)) Take();
    if (AtNameStart(Peek()) && !(KeywordFlags(Peek().keyword) & kStarts)) {
      const Token alias = Take();
      RefAt(ref).alias = Text(alias);
      RefAt(ref).has_alias = true;
    }
    if (!Peek().IsPunct(',')) break;
    Take();
  }
  Top().clause = RefClause::kOther;
  Top().mode = Mode::kNone;
}

void Scanner::MergeHead() {
  Stmt& s = Cur();
  s.kind = StmtKind::kMerge;
  SkipTop();
  if (Peek().Is(Kw::INTO)) Take();
  const std::int32_t ref = AddTarget(RefRole::kWrite, RefClause::kInto, true);
  if (ref >= 0) {
    targets_.push_back(ref);
    if (Peek().Is(Kw::AS)) Take();
    if (AtNameStart(Peek())) {
      const Token alias = Take();
      RefAt(ref).alias = Text(alias);
      RefAt(ref).has_alias = true;
    }
  }
  Top().clause = RefClause::kOther;
  Top().mode = Mode::kNone;
}

bool Scanner::OnOutputInto(const Token& t) {
  Stmt& s = Cur();
  // Where an item stands (UPDATE output SET ...), OUTPUT is its name.
  if (t.Is(Kw::OUTPUT) && Top().mode != Mode::kItem) {
    s.output_seen = true;
    return true;
  }
  if (t.Is(Kw::INTO) && s.output_seen) {
    AddTarget(RefRole::kWrite, RefClause::kInto, false);
    return true;
  }
  return false;
}

void Scanner::OnSelectInto() {
  const Token& p = Peek();
  if (p.type == TokenType::kWord &&
      (IsWord(p, "OUTFILE") || IsWord(p, "DUMPFILE") || IsWord(p, "DIRECTORY"))) {
    Take();
    SkipWords({"LOCAL"});
    AddTarget(RefRole::kWrite, RefClause::kInto, false);
    return;
  }
  if (p.Is(Kw::BULK)) return;
  SkipWords({"TEMP", "TEMPORARY", "UNLOGGED", "TABLE"});
  const Token& q = Peek();
  if (q.IsPunct(':') || (q.type == TokenType::kWord && text_[q.begin] == '@')) {
    return;
  }
  if (!AtNameStart(q)) return;
  const NameSpan n = ReadName(Take());
  // A comma list, or a name in a routine body, names variables.
  if (Peek().IsPunct(',')) return;
  if (Cur().in_routine && n.first[0] != '#') return;
  AddRef(n, RefRole::kWrite, RefKind::kTable, RefClause::kInto);
}

void Scanner::CopyHead() {
  Stmt& s = Cur();
  s.kind = StmtKind::kCopy;
  if (Peek().Is(Kw::INTO)) {
    Take();
    s.copy_into = true;
    AddTarget(RefRole::kWrite, RefClause::kInto, false, true);
    return;
  }
  if (Peek().IsPunct('(')) return;  // COPY (query) TO ...
  // DuckDB's COPY FROM DATABASE a TO b copies databases, no table by name.
  if (Peek().Is(Kw::FROM) && IsWord(Peek(1), "DATABASE")) {
    s.kind = StmtKind::kNoTables;
    return;
  }
  s.copy_target = AddTarget(RefRole::kRead, RefClause::kOther, false);
}

// COPY ... FROM STDIN and TO STDOUT: the streams of the client, sources and
// sinks of data as files are, so locations; PROGRAM 'cmd' is its string.
bool Scanner::CopyStream(RefRole role, RefClause clause) {
  if (IsWord(Peek(), "PROGRAM") && Peek(1).type == TokenType::kString) Take();
  const Token& p = Peek();
  if (!IsWord(p, "STDIN") && !IsWord(p, "STDOUT")) return false;
  AddRef(SpanOf(Take()), role, RefKind::kLocation, clause);
  return true;
}

bool Scanner::OnCopyKeyword(const Token& t) {
  Stmt& s = Cur();
  if (t.Is(Kw::FROM)) {
    if (s.copy_into) {
      if (Peek().IsPunct('(')) return true;  // a query, read below
      AddTarget(RefRole::kRead, RefClause::kFrom, false, true);
      return true;
    }
    if (s.copy_target >= 0) {
      RefAt(s.copy_target).role = RefRole::kWrite;
    }
    if (!CopyStream(RefRole::kRead, RefClause::kFrom)) {
      AddTarget(RefRole::kRead, RefClause::kFrom, false);
    }
    return true;
  }
  if (t.Is(Kw::TO)) {
    if (!CopyStream(RefRole::kWrite, RefClause::kOther)) {
      AddTarget(RefRole::kWrite, RefClause::kOther, false);
    }
    return true;
  }
  return false;
}

void Scanner::UnloadHead() {
  Stmt& s = Cur();
  s.kind = StmtKind::kCopy;
  if (!Peek().IsPunct('(') || Peek(1).type != TokenType::kString ||
      !Peek(2).IsPunct(')')) {
    return;
  }
  Take();
  const Token query = Take();
  Take();
  // The query string is read as a script of its own, one level deeper.
  if (query.end - query.begin >= 2 && bodies_.size() < kMaxBodyDepth) {
    EnterBody(query.begin + 1, query.end - 1, lexer_.Position(), false,
              Top().depth + 1);
  }
}

}  // namespace sqltables::refs
