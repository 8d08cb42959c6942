#include "references/scanner/scanner.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace sqltables::refs {
namespace {

// How far back a name looks for the item or CTE it may refer to. Bounded so
// that a statement with a million items still takes linear time.
constexpr std::size_t kLookBack = 512;

// Entries a kept stack may hold on to: more than most scripts need.
constexpr std::size_t kKeptEntries = 4096;

// Routine bodies are read as scripts of their own down to this depth;
// deeper ones stay opaque, so that no byte is read more than a few times.
constexpr std::size_t kMaxBodyDepth = 4;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool IsQuoted(std::string_view part) {
  return part.size() >= 2 &&
         (part[0] == '"' || part[0] == '`' || part[0] == '[');
}

// An identifier compared with another: quoted against quoted exactly,
// otherwise without regard to ASCII case.
bool SameIdent(std::string_view a, std::string_view b) {
  const bool qa = IsQuoted(a), qb = IsQuoted(b);
  if (qa) a = a.substr(1, a.size() - 2);
  if (qb) b = b.substr(1, b.size() - 2);
  return qa && qb ? a == b : EqualNoCase(a, b);
}

// SQL Server's table hints, which may stand in parentheses after a table.
bool IsHint(std::string_view word) {
  static constexpr std::string_view kHints[] = {
      "NOLOCK", "READUNCOMMITTED", "UPDLOCK", "HOLDLOCK", "ROWLOCK",
      "PAGLOCK", "TABLOCK", "TABLOCKX", "NOWAIT", "READPAST", "INDEX",
      "FORCESEEK", "FORCESCAN", "XLOCK", "SERIALIZABLE", "REPEATABLEREAD",
      "READCOMMITTED", "READCOMMITTEDLOCK", "SNAPSHOT", "NOEXPAND",
      "KEEPIDENTITY", "KEEPDEFAULTS", "IGNORE_CONSTRAINTS", "IGNORE_TRIGGERS"};
  for (std::string_view h : kHints) {
    if (EqualsNoCase(word, h)) return true;
  }
  return false;
}

// Spark's format.`path`: files read in place, such as parquet.`/data/x`.
bool IsFileFormat(std::string_view part) {
  for (std::string_view f : {"PARQUET", "JSON", "CSV", "ORC", "AVRO", "DELTA",
                             "TEXT", "BINARYFILE"}) {
    if (EqualsNoCase(part, f)) return true;
  }
  return false;
}

bool IsSetOperator(Kw k) {
  return k == Kw::UNION || k == Kw::INTERSECT || k == Kw::EXCEPT ||
         k == Kw::MINUS;
}

// Where keywords stop a run of quiet tokens (Lexer::PassQuiet): the others
// change nothing there.
constexpr std::array<std::uint8_t, kKeywordCount> MakeKeywordStops() {
  std::array<std::uint8_t, kKeywordCount> stops{};
  auto set = [&stops](Kw k, std::uint8_t where) {
    stops[static_cast<std::size_t>(k)] |= where;
  };
  for (std::size_t k = 1; k < kKeywordCount; ++k) {
    stops[k] = QuietRules::kAnyKeyword;
  }
  // Lines that end statements at any depth (Run).
  for (Kw k : {Kw::GO, Kw::DELIMITER}) {
    set(k, QuietRules::kStopsInQuery | QuietRules::kStopsInParens |
               QuietRules::kStopsInQueryStatement);
  }
  // A foreign key's table (OnParenToken).
  set(Kw::REFERENCES, QuietRules::kStopsInParens);
  // What makes parentheses a query (StartsQuery).
  for (Kw k : {Kw::SELECT, Kw::VALUES, Kw::FROM, Kw::WITH, Kw::TABLE, Kw::PIVOT,
               Kw::UNPIVOT, Kw::INSERT, Kw::UPDATE, Kw::DELETE}) {
    set(k, QuietRules::kStopsFirstInParens);
  }
  // What a query's clauses act on (OnClauseKeyword, IsSetOperator).
  for (Kw k : {Kw::SELECT, Kw::VALUES, Kw::FROM, Kw::JOIN, Kw::APPLY,
               Kw::STRAIGHT_JOIN, Kw::ON, Kw::WHERE, Kw::HAVING, Kw::INTO,
               Kw::WITH, Kw::TABLE, Kw::PIVOT, Kw::UNPIVOT, Kw::INSERT,
               Kw::UPDATE, Kw::DELETE, Kw::UNION, Kw::INTERSECT, Kw::EXCEPT,
               Kw::MINUS, Kw::GROUP, Kw::ORDER, Kw::LIMIT, Kw::OFFSET,
               Kw::FETCH, Kw::WINDOW, Kw::QUALIFY, Kw::CONNECT, Kw::START,
               Kw::RETURNING, Kw::FOR, Kw::SET, Kw::CLUSTER, Kw::DISTRIBUTE,
               Kw::SORT, Kw::OPTION}) {
    set(k, QuietRules::kStopsInQuery | QuietRules::kStopsInQueryStatement);
  }
  // On a query statement's own level, what also ends the statement
  // (EndsBefore, Run) or counts CASEs for END (EndsBlock).
  for (Kw k : {Kw::SELECT, Kw::WITH, Kw::CASE, Kw::END}) {
    set(k, QuietRules::kStopsInQueryStatement);
  }
#define SQLTABLES_STOPS_IF_STARTS(name, flags) \
  if ((flags) & kStarts) set(Kw::name, QuietRules::kStopsInQueryStatement);
  SQLTABLES_KEYWORDS(SQLTABLES_STOPS_IF_STARTS)
#undef SQLTABLES_STOPS_IF_STARTS
  return stops;
}
constexpr std::array<std::uint8_t, kKeywordCount> kKeywordStops =
    MakeKeywordStops();

constexpr QuietRules::Signatures MakeSignatures() {
  QuietRules::Signatures signatures{};
#define SQLTABLES_SIGNATURE(name, flags)                           \
  static_assert(sizeof #name - 1 <= kLongestKeyword);              \
  signatures[sizeof #name - 1][#name[0] & 31] |=                   \
      kKeywordStops[static_cast<std::size_t>(Kw::name)];
  SQLTABLES_KEYWORDS(SQLTABLES_SIGNATURE)
#undef SQLTABLES_SIGNATURE
  return signatures;
}
constexpr QuietRules::Signatures kSignatures = MakeSignatures();

}  // namespace

void ScannerStacks::Clear() {
  ForEach([](auto& stack) { stack.clear(); });
}

void ScannerStacks::ReleaseLarge() {
  ForEach([](auto& stack) {
    if (stack.capacity() > kKeptEntries) {
      std::remove_reference_t<decltype(stack)>().swap(stack);
    }
  });
}

Scanner::Scanner(std::string_view script, ScriptReferences& out,
                 ScannerStacks& stacks, bool pass_quiet)
    : text_(script),
      out_(out),
      lexer_(script, out.diagnostics),
      frames_(stacks.frames),
      stmts_(stacks.stmts),
      items_(stacks.items),
      cte_defs_(stacks.cte_defs),
      visible_(stacks.visible),
      targets_(stacks.targets),
      qualifiers_(stacks.qualifiers),
      dropped_(stacks.dropped),
      blocks_(stacks.blocks),
      bodies_(stacks.bodies),
      pass_quiet_(pass_quiet) {
  stacks.Clear();
}

// ---------------------------------------------------------------- tokens

const Token& Scanner::Peek(std::size_t k) {
  while (ahead_count_ <= k) {
    ahead_[(ahead_start_ + ahead_count_) & 3] = lexer_.Next();
    ++ahead_count_;
  }
  return ahead_[(ahead_start_ + k) & 3];
}

Token Scanner::Take() {
  Token t;
  if (ahead_count_ > 0) {
    t = ahead_[ahead_start_];
    ahead_start_ = (ahead_start_ + 1) & 3;
    --ahead_count_;
  } else {
    t = lexer_.Next();
  }
  if (t.type != TokenType::kEnd) consumed_end_ = t.end;
  prev_ = last_;
  last_ = t;
  if (lexer_.StringRanToEnd() && !lexer_.BackslashEscapes() &&
      bodies_.empty()) {
    restart_pending_ = true;
  }
  return t;
}

void Scanner::Unread() { ahead_count_ = 0; }

std::string_view Scanner::Text(const Token& t) const {
  return text_.substr(t.begin, t.end - t.begin);
}

bool Scanner::IsWord(const Token& t, std::string_view upper) const {
  return t.type == TokenType::kWord && EqualsNoCase(Text(t), upper);
}

bool Scanner::AtNameStart(const Token& t) const {
  if (t.type == TokenType::kQuoted) return true;
  return t.type == TokenType::kWord && !(KeywordFlags(t.keyword) & kEndsItem);
}

// ----------------------------------------------------------------- driver

void Scanner::Run() {
  frames_.reserve(16);
  for (;;) {
    if (quiet_ && pass_quiet_ && !restart_pending_ && ahead_count_ == 0) {
      if (lexer_.PassQuiet(QuietRulesHere(), last_)) consumed_end_ = last_.end;
    }
    const std::size_t end = consumed_end_;
    Token t = Take();
    // Names, literals and operators inside an expression change nothing:
    // the common case, decided before anything else.
    if (quiet_ && !restart_pending_ && t.keyword == Kw::kNone &&
        (t.type == TokenType::kWord || t.type == TokenType::kQuoted ||
         t.type == TokenType::kString ||
         (t.type == TokenType::kPunct && t.punct != '(' && t.punct != ')' &&
          t.punct != ',' && t.punct != ';'))) {
      continue;
    }
    quiet_ = false;
    const bool open = stmts_.size() > (bodies_.empty() ? 0 : bodies_.back().stmt_mark);
    if (restart_pending_ && open) {
      Restart();
      continue;
    }
    restart_pending_ = false;
    if (t.type == TokenType::kEnd) {
      if (open) FinishStatement(end);
      if (pending_body_) {
        EnterPendingBody(t.begin);
        continue;
      }
      if (bodies_.empty()) break;
      LeaveBody();
      continue;
    }
    if (t.type == TokenType::kDelimiter ||
        (t.IsPunct(';') && delimiter_.empty())) {
      if (open) {
        if (!AtStatementLevel() && t.type != TokenType::kDelimiter) {
          const Token& next = Peek();
          const bool starts = next.type == TokenType::kWord &&
                              ((KeywordFlags(next.keyword) & kStarts) ||
                               next.Is(Kw::SELECT) || next.Is(Kw::WITH));
          if (!starts) continue;
        }
        FinishStatement(end);
        if (pending_body_) EnterPendingBody(t.end);
      }
      continue;
    }
    if (t.Is(Kw::GO) && IsGoLine(t)) {
      if (open) FinishStatement(end);
      Unread();
      lexer_.Seek(t.end + lexer_.RestOfLine(t.end).size(), lexer_.Limit());
      if (pending_body_) EnterPendingBody(lexer_.Position());
      continue;
    }
    if (t.Is(Kw::DELIMITER) && t.line_start) {
      if (open) FinishStatement(end);
      SetDelimiterLine(t);
      if (pending_body_) EnterPendingBody(lexer_.Position());
      continue;
    }
    if (t.Is(Kw::END) && EndsBlock(open)) {
      if (open) FinishStatement(end);
      blocks_.pop_back();
      if (pending_body_) EnterPendingBody(t.end);
      continue;
    }
    if (!open) {
      if (t.Is(Kw::BEGIN) && OpensBlock()) {
        blocks_.push_back({last_was_routine_, false});
        continue;
      }
      if (t.IsPunct(')')) {
        Diagnose(t.begin, "unmatched closing parenthesis");
        continue;
      }
      StartStatement(t);
      DispatchHead(t);
      continue;
    }
    if (AtStatementLevel() && EndsBefore(t)) {
      FinishStatement(end);
      if (pending_body_) {
        EnterPendingBody(t.begin);
        continue;
      }
      StartStatement(t);
      DispatchHead(t);
      UpdateQuiet();
      continue;
    }
    OnToken(t);
    UpdateQuiet();
  }
}

// What may pass unread from here on while nothing changes. On the own
// level of a statement other than a query every keyword stops, and commas
// part an UPDATE's SET list; elsewhere only what acts there stops.
QuietRules Scanner::QuietRulesHere() {
  QuietRules rules;
  rules.keyword_stops = kKeywordStops.data();
  rules.signatures = &kSignatures;
  switch (Top().kind) {
    case FrameKind::kStatement:
      rules.commas = Cur().kind != StmtKind::kUpdate;
      if (Cur().kind == StmtKind::kQuery) {
        rules.own_level = QuietRules::kStopsInQueryStatement;
      }
      break;
    case FrameKind::kParen:
      rules.commas = true;
      rules.own_level = QuietRules::kStopsInParens;
      break;
    case FrameKind::kQuery:
    case FrameKind::kGroup:
      rules.commas = true;
      rules.own_level = QuietRules::kStopsInQuery;
      break;
  }
  return rules;
}

// Whether the tokens that follow may skip dispatch while nothing changes.
void Scanner::UpdateQuiet() {
  quiet_ = false;
  if (stmts_.size() <= (bodies_.empty() ? 0 : bodies_.back().stmt_mark)) return;
  const Frame& f = Top();
  quiet_ = f.mode == Mode::kNone && !f.first && !f.hint_check &&
           delimiter_.empty();
}

void Scanner::Diagnose(std::size_t offset, std::string_view message) {
  out_.diagnostics.push_back({offset, message});
}

bool Scanner::IsGoLine(const Token& t) {
  if (!t.line_start) return false;
  for (char c : lexer_.RestOfLine(t.end)) {
    if (c != ' ' && c != '\t' && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

void Scanner::SetDelimiterLine(const Token& t) {
  std::string_view rest = lexer_.RestOfLine(t.end);
  const std::size_t line_end = t.end + rest.size();
  std::size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
  std::size_t j = i;
  while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t') ++j;
  if (j > i) {
    delimiter_ = rest.substr(i, j - i);
    if (delimiter_ == ";") delimiter_ = {};
    lexer_.SetDelimiter(rest.substr(i, j - i));
  }
  Unread();
  lexer_.Seek(line_end, lexer_.Limit());
}

// BEGIN at a statement's start opens a block of statements, unless it
// begins a transaction.
bool Scanner::OpensBlock() {
  const Token& next = Peek();
  if (next.type == TokenType::kEnd || next.IsPunct(';') ||
      next.type == TokenType::kDelimiter) {
    return false;
  }
  for (std::string_view w : {"TRANSACTION", "TRAN", "WORK", "ISOLATION",
                             "DISTRIBUTED", "DEFERRED", "IMMEDIATE",
                             "EXCLUSIVE", "READ"}) {
    if (IsWord(next, w)) return false;
  }
  return true;
}

// END closes the innermost block, unless it closes a CASE or an IF, LOOP,
// WHILE or REPEAT.
bool Scanner::EndsBlock(bool open) {
  const std::size_t mark = bodies_.empty() ? 0 : bodies_.back().block_mark;
  if (blocks_.size() <= mark) return false;
  if (open && (!AtStatementLevel() || Top().cases > 0)) return false;
  const Token& next = Peek();
  for (std::string_view w : {"IF", "LOOP", "WHILE", "REPEAT", "CASE", "FOR"}) {
    if (IsWord(next, w)) return false;
  }
  return true;
}

// ------------------------------------------------------------- statements

void Scanner::StartStatement(const Token& t) {
  Stmt s;
  s.index = static_cast<std::uint32_t>(out_.statements.size());
  s.begin = t.begin;
  s.ref_mark = static_cast<std::uint32_t>(out_.references.size());
  s.diag_mark = static_cast<std::uint32_t>(out_.diagnostics.size());
  s.cte_mark = static_cast<std::uint32_t>(out_.ctes.size());
  s.item_mark = static_cast<std::uint32_t>(items_.size());
  s.visible_mark = static_cast<std::uint32_t>(visible_.size());
  s.target_mark = static_cast<std::uint32_t>(targets_.size());
  s.qualifier_mark = static_cast<std::uint32_t>(qualifiers_.size());
  s.frame = static_cast<std::uint32_t>(frames_.size());
  const Body* body = bodies_.empty() ? nullptr : &bodies_.back();
  std::uint32_t depth = body ? body->depth : 0;
  bool routine = body && body->routine;
  bool trigger = false;
  for (std::size_t i = body ? body->block_mark : 0; i < blocks_.size(); ++i) {
    depth += blocks_[i].routine;
    routine = routine || blocks_[i].routine;
    trigger = trigger || blocks_[i].trigger;
  }
  s.depth = depth;
  s.in_routine = routine;
  s.in_trigger = trigger;
  stmts_.push_back(s);

  Frame f;
  f.kind = FrameKind::kStatement;
  f.depth = depth;
  f.stmt_level = true;
  f.cte_mark = s.visible_mark;
  f.item_mark = s.item_mark;
  f.ref_mark = s.ref_mark;
  f.open = t.begin;
  frames_.push_back(f);

  StatementInfo info;
  info.offset = t.begin;
  info.first_cte = out_.ctes.size();
  out_.statements.push_back(info);
}

void Scanner::FinishStatement(std::size_t end) {
  Stmt& s = Cur();
  while (frames_.size() > s.frame + 1) {
    Diagnose(frames_.back().open, "unclosed parenthesis");
    Pop();
  }
  ResolveTargets();
  auto& refs = out_.references;
  if (s.create_target >= 0) {
    refs[s.create_target].role = s.has_query ? RefRole::kWrite : RefRole::kDdl;
  }
  if (s.alter_target >= 0 && s.has_query) {
    refs[s.alter_target].role = RefRole::kWrite;
  }
  StatementInfo& info = out_.statements[s.index];
  info.length = end > info.offset ? end - info.offset : 0;
  info.cte_count = out_.ctes.size() - info.first_cte;
  if (s.has_body && s.body_language_ok && bodies_.size() < kMaxBodyDepth) {
    pending_body_ = true;
    pending_begin_ = s.body_begin;
    pending_end_ = s.body_end;
    pending_depth_ = s.depth + 1;
  }
  last_was_routine_ = s.kind == StmtKind::kCreateRoutine || s.head == Kw::DECLARE;
  frames_.pop_back();
  items_.resize(s.item_mark);
  visible_.resize(s.visible_mark);
  targets_.resize(s.target_mark);
  qualifiers_.resize(s.qualifier_mark);
  stmts_.pop_back();
}

// Reads a statement again from its start with backslash escapes in string
// literals, after one ran to the end of the script without them.
void Scanner::Restart() {
  const Stmt s = Cur();
  frames_.resize(s.frame);
  items_.resize(s.item_mark);
  visible_.resize(s.visible_mark);
  targets_.resize(s.target_mark);
  qualifiers_.resize(s.qualifier_mark);
  out_.references.resize(s.ref_mark);
  out_.diagnostics.resize(s.diag_mark);
  out_.ctes.resize(s.cte_mark);
  cte_defs_.resize(s.cte_mark);
  out_.statements.resize(s.index);
  stmts_.pop_back();
  Unread();
  lexer_.Seek(s.begin, lexer_.Limit());
  lexer_.SetBackslashEscapes(true);
  lexer_.ClearStringRanToEnd();
  restart_pending_ = false;
}

void Scanner::EnterBody(std::size_t begin, std::size_t end, std::size_t resume,
                        bool routine, std::uint32_t depth) {
  Body b;
  b.resume = resume;
  b.limit = lexer_.Limit();
  b.stmt_mark = static_cast<std::uint32_t>(stmts_.size());
  b.block_mark = static_cast<std::uint32_t>(blocks_.size());
  b.depth = depth;
  b.routine = routine;
  b.delimiter = delimiter_;
  bodies_.push_back(b);
  Unread();
  delimiter_ = {};
  lexer_.SetDelimiter(";");
  lexer_.Seek(begin, end);
}

void Scanner::EnterPendingBody(std::size_t resume) {
  pending_body_ = false;
  EnterBody(pending_begin_, pending_end_, resume, true, pending_depth_);
}

void Scanner::LeaveBody() {
  const Body b = bodies_.back();
  while (stmts_.size() > b.stmt_mark) FinishStatement(consumed_end_);
  pending_body_ = false;
  blocks_.resize(b.block_mark);
  bodies_.pop_back();
  Unread();
  delimiter_ = b.delimiter;
  lexer_.SetDelimiter(delimiter_.empty() ? std::string_view(";") : delimiter_);
  lexer_.Seek(b.resume, b.limit);
}

// ----------------------------------------------------------------- frames

void Scanner::Push(FrameKind kind, std::size_t open) {
  const Frame& parent = Top();
  Frame f;
  f.kind = kind;
  f.open = open;
  f.via = parent.stmt_level ? parent.clause : parent.via;
  f.clause = f.via;
  f.depth = parent.depth;
  f.stmt_level = parent.stmt_level && kind == FrameKind::kGroup;
  f.cte_mark = static_cast<std::uint32_t>(visible_.size());
  f.item_mark = static_cast<std::uint32_t>(items_.size());
  f.ref_mark = static_cast<std::uint32_t>(out_.references.size());
  frames_.push_back(f);
}

void Scanner::BecomeQuery(Frame& f) {
  f.kind = FrameKind::kQuery;
  f.mode = Mode::kNone;
  f.clause = RefClause::kOther;
  // The statement's own query may stand in parentheses: "(select ...)",
  // "insert into t (select ...)", "... union (select ...)".
  if (f.own_query) {
    f.stmt_level = true;
    return;
  }
  f.depth += 1;
  f.stmt_level = false;
  f.mode = Mode::kNone;
  f.clause = RefClause::kOther;
}

void Scanner::Pop() {
  const Frame f = frames_.back();
  frames_.pop_back();
  visible_.resize(std::min<std::size_t>(visible_.size(), f.cte_mark));
  if (f.kind == FrameKind::kQuery) items_.resize(f.item_mark);
  auto& refs = out_.references;
  if (f.hint_check && f.item_ref >= 0 &&
      static_cast<std::size_t>(f.item_ref) < refs.size() &&
      !(f.hints_only && f.saw_hint)) {
    refs[f.item_ref].kind = RefKind::kFunction;
  }
  Frame& parent = Top();
  if (f.cte_def >= 0) {
    // The one table a CTE's body reads, for SQL Server's updatable CTEs.
    std::int32_t single = -1;
    for (std::size_t i = f.ref_mark; i < refs.size(); ++i) {
      if (refs[i].kind != RefKind::kTable) continue;
      if (single >= 0) {
        single = -2;
        break;
      }
      single = static_cast<std::int32_t>(i);
    }
    cte_defs_[f.cte_def].single_table = single;
    MakeVisible(static_cast<std::uint32_t>(f.cte_def));
    parent.mode = Mode::kAfterCte;
  }
  if (f.item_paren) {
    parent.mode = Mode::kAfterItem;
    items_.push_back({{}, {}, -1, parent.stmt_level, false});
    last_item_end_ = std::string_view::npos;
  }
}

RefClause Scanner::ClauseHere() {
  const Frame& f = Top();
  return f.stmt_level ? f.clause : f.via;
}

void Scanner::OnToken(const Token& t) {
  Frame& f = Top();
  if (t.Is(Kw::CASE)) ++f.cases;
  if (t.Is(Kw::END) && f.cases > 0) --f.cases;
  if (t.IsPunct('(')) {
    OnParenOpen(t);
    return;
  }
  if (t.IsPunct(')')) {
    if (AtStatementLevel()) {
      Diagnose(t.begin, "unmatched closing parenthesis");
    } else {
      Pop();
    }
    return;
  }
  if (f.kind != FrameKind::kStatement && f.kind != FrameKind::kQuery &&
      f.first) {
    f.first = false;
    if (StartsQuery(t)) {
      BecomeQuery(f);
      OnQueryToken(t);
      return;
    }
  }
  f.first = false;
  if (f.kind == FrameKind::kParen) {
    OnParenToken(t);
    return;
  }
  // Names, literals and operators inside an expression change nothing.
  if (f.mode == Mode::kNone && t.keyword == Kw::kNone &&
      t.type != TokenType::kDollar && !t.IsPunct(',') &&
      (f.kind != FrameKind::kStatement || !t.IsPunct('='))) {
    return;
  }
  OnQueryToken(t);
}

// The first token in parentheses that makes them a query.
bool Scanner::StartsQuery(const Token& t) {
  switch (t.keyword) {
    case Kw::SELECT:
    case Kw::VALUES:
      return true;
    case Kw::FROM:
      return AtNameStart(Peek()) || Peek().IsPunct('(');
    case Kw::WITH:
      return AtCteStart();
    case Kw::TABLE:
      return AtNameStart(Peek()) && !Peek(1).IsPunct('(');
    case Kw::PIVOT:
    case Kw::UNPIVOT:
      return AtNameStart(Peek());
    case Kw::INSERT:
    case Kw::UPDATE:
    case Kw::DELETE:
      return true;
    default:
      return false;
  }
}

// WITH followed by what a CTE list begins with.
bool Scanner::AtCteStart() {
  const Token& next = Peek();
  if (next.Is(Kw::RECURSIVE)) return true;
  if (!AtNameStart(next)) return false;
  const Token& after = Peek(1);
  return after.Is(Kw::AS) || after.IsPunct('(') || after.IsPunct('.');
}

void Scanner::OnParenOpen(const Token& t) {
  Frame& f = Top();
  f.first = false;
  switch (f.mode) {
    case Mode::kItem:
      Push(FrameKind::kGroup, t.begin);
      Top().mode = Mode::kItem;
      Top().item_paren = true;
      return;
    case Mode::kAfterItem:
      if (prev_.end == last_item_end_ && !items_.empty() &&
          items_.back().ref >= 0) {
        // name(...): table hints, or the arguments of a table function.
        const std::int32_t ref = items_.back().ref;
        Push(FrameKind::kParen, t.begin);
        Top().hint_check = true;
        Top().item_ref = ref;
        return;
      }
      break;
    default:
      break;
  }
  const bool own_query =
      f.kind == FrameKind::kStatement && f.mode == Mode::kNone &&
      (Cur().wants_query || t.begin == Cur().begin ||
       IsSetOperator(prev_.keyword) || prev_.Is(Kw::ALL) ||
       prev_.Is(Kw::DISTINCT));
  Push(FrameKind::kParen, t.begin);
  Top().own_query = own_query;
}

// The keywords acted on here stop runs of quiet tokens (kKeywordStops).
void Scanner::OnParenToken(const Token& t) {
  Frame& f = Top();
  if (f.hint_check) {
    if (t.type == TokenType::kWord && IsHint(Text(t))) {
      f.saw_hint = true;
    } else if (!t.IsPunct(',') && !t.IsPunct('=')) {
      f.hints_only = false;
    }
  }
  if (t.Is(Kw::REFERENCES) &&
      (Cur().kind == StmtKind::kCreate || Cur().kind == StmtKind::kAlter)) {
    AddTarget(RefRole::kDdl, RefClause::kOther, false);
  }
}

// ---------------------------------------------------------------- queries

void Scanner::OnQueryToken(const Token& t) {
  Frame& f = Top();
  if (f.kind == FrameKind::kStatement) {
    bool handled = false;
    OnStatementKeyword(t, handled);
    if (handled) return;
  }
  Frame& g = Top();
  switch (g.mode) {
    case Mode::kItem:
      OnItemToken(t);
      return;
    case Mode::kAfterItem:
    case Mode::kAlias:
    case Mode::kAfterAlias:
      if (OnAfterItemToken(t)) return;
      break;
    case Mode::kCteName:
      OnCteName(t);
      return;
    case Mode::kAfterCte:
      if (t.IsPunct(',')) {
        g.mode = Mode::kCteName;
        return;
      }
      g.mode = Mode::kNone;
      g.clause = RefClause::kOther;
      if (g.kind == FrameKind::kStatement && Cur().kind == StmtKind::kNone) {
        DispatchHead(t);
        return;
      }
      break;
    case Mode::kSetTarget:
      g.mode = Mode::kNone;
      if (AtNameStart(t)) {
        const NameSpan n = ReadName(t);
        if (n.parts >= 2 && qualifiers_.size() - Cur().qualifier_mark < kLookBack) {
          qualifiers_.push_back(n.qualifier);
        }
        return;
      }
      break;
    default:
      break;
  }
  OnClauseKeyword(t);
}

// The keywords acted on here stop runs of quiet tokens (kKeywordStops).
void Scanner::OnClauseKeyword(const Token& t) {
  Frame& f = Top();
  const bool stmt_level = f.kind == FrameKind::kStatement;
  switch (t.keyword) {
    case Kw::SELECT:
      f.clause = RefClause::kSelect;
      f.mode = Mode::kNone;
      if (stmt_level) {
        Cur().has_query = true;
        Cur().wants_query = false;
      }
      return;
    case Kw::VALUES:
      f.clause = RefClause::kValues;
      f.mode = Mode::kNone;
      if (stmt_level) {
        Cur().has_query = true;
        Cur().wants_query = false;
      }
      return;
    case Kw::FROM:
      if (prev_.Is(Kw::DISTINCT)) return;
      f.clause = RefClause::kFrom;
      f.mode = Mode::kItem;
      return;
    case Kw::JOIN:
    case Kw::APPLY:
    case Kw::STRAIGHT_JOIN:
      f.clause = RefClause::kJoin;
      f.mode = Mode::kItem;
      return;
    case Kw::ON:
      f.clause = RefClause::kOn;
      f.mode = Mode::kNone;
      return;
    case Kw::WHERE:
      f.clause = RefClause::kWhere;
      f.mode = Mode::kNone;
      return;
    case Kw::HAVING:
      f.clause = RefClause::kHaving;
      f.mode = Mode::kNone;
      return;
    case Kw::INTO:
      if (f.clause == RefClause::kSelect) OnSelectInto();
      return;
    case Kw::WITH:
      if (f.mode == Mode::kNone && AtCteStart() &&
          (f.kind != FrameKind::kStatement || Cur().wants_query ||
           prev_.Is(Kw::AS))) {
        StartCteList();
      }
      return;
    case Kw::TABLE:
    case Kw::PIVOT:
    case Kw::UNPIVOT:
      // TABLE t, or DuckDB's PIVOT t ON ..., as a query of its own.
      if (f.kind == FrameKind::kQuery && f.clause == RefClause::kOther &&
          AtNameStart(Peek())) {
        f.clause = RefClause::kFrom;
        f.mode = Mode::kItem;
      }
      return;
    case Kw::INSERT:
    case Kw::UPDATE:
    case Kw::DELETE:
      // A data-modifying statement as a CTE body or subquery.
      if (f.kind == FrameKind::kQuery && f.clause == RefClause::kOther) {
        SkipWords({"INTO", "FROM", "ONLY", "TABLE"});
        AddTarget(RefRole::kWrite, ClauseHere(), false);
      }
      return;
    default:
      break;
  }
  if (IsSetOperator(t.keyword)) {
    f.clause = RefClause::kOther;
    f.mode = Mode::kNone;
    // The recursive member of a CTE sees the CTE itself.
    if (f.cte_def >= 0) MakeVisible(static_cast<std::uint32_t>(f.cte_def));
    return;
  }
  if (t.IsPunct(',') && f.mode == Mode::kCondition) {
    f.clause = f.clause == RefClause::kOn ? RefClause::kFrom : f.clause;
    f.mode = Mode::kItem;
    return;
  }
  if (t.type == TokenType::kWord && (KeywordFlags(t.keyword) & kEndsItem)) {
    switch (t.keyword) {
      case Kw::GROUP: case Kw::ORDER: case Kw::LIMIT: case Kw::OFFSET:
      case Kw::FETCH: case Kw::WINDOW: case Kw::QUALIFY: case Kw::CONNECT:
      case Kw::START: case Kw::RETURNING: case Kw::FOR: case Kw::SET:
      case Kw::CLUSTER: case Kw::DISTRIBUTE: case Kw::SORT:
      case Kw::OPTION:
        f.clause = RefClause::kOther;
        f.mode = Mode::kNone;
        break;
      default:
        break;
    }
  }
}

void Scanner::OnItemToken(const Token& t) {
  Frame& f = Top();
  if (t.Is(Kw::LATERAL) || t.Is(Kw::ONLY) || t.Is(Kw::TABLE) ||
      (t.Is(Kw::VIEW) && prev_.Is(Kw::LATERAL)) ||
      (t.Is(Kw::OUTER) && prev_.Is(Kw::VIEW))) {
    if (t.Is(Kw::VIEW)) lateral_view_ = true;
    return;
  }
  if (t.Is(Kw::IDENTIFIER) && Peek().IsPunct('(') &&
      Peek(1).type == TokenType::kString) {
    Take();
    const Token s = Take();
    if (Peek().IsPunct(')')) Take();
    NameSpan n = SpanOf(s);
    n.form = NameForm::kIdentifierString;
    AddItemRef(n, RefKind::kTable);
    return;
  }
  if (t.type == TokenType::kString) {
    NameSpan n = SpanOf(t);
    n.form = NameForm::kString;
    AddItemRef(n, RefKind::kTable);
    return;
  }
  if (const RefKind k = SpecialKind(t, false); k != RefKind::kTable) {
    AddItemRef(SpecialSpan(t, k), k);
    return;
  }
  if (AtNameStart(t) ||
      (t.IsPunct('.') && (Peek().IsPunct('.') || Peek().IsNamePart()))) {
    const NameSpan n = ReadName(t);
    const RefKind kind = Classify(n, true, true);
    AddItemRef(n, kind);
    if (lateral_view_) {
      lateral_view_ = false;
      out_.references.back().kind = RefKind::kFunction;
      Top().lateral_item = true;
    }
    return;
  }
  f.mode = Mode::kNone;
  OnQueryToken(t);
}

// Returns false when `t` ends the item and is to be read as a clause word.
bool Scanner::OnAfterItemToken(const Token& t) {
  Frame& f = Top();
  if (f.mode == Mode::kAlias) {
    f.mode = Mode::kAfterAlias;
    if (t.IsNamePart()) {
      SetAlias(t);
      return true;
    }
    return false;
  }
  if (t.Is(Kw::AS)) {
    if (Peek().Is(Kw::OF)) {
      Take();  // FOR SYSTEM_TIME AS OF ...
      f.mode = Mode::kAfterAlias;
      return true;
    }
    if (f.lateral_item) {
      // LATERAL VIEW f(x) t AS a, b: the names are columns.
      f.lateral_item = false;
      while (AtNameStart(Peek())) {
        Take();
        if (!Peek().IsPunct(',') || !AtNameStart(Peek(1))) break;
        Take();
      }
      f.mode = Mode::kAfterAlias;
      return true;
    }
    f.mode = Mode::kAlias;
    return true;
  }
  if (t.Is(Kw::LATERAL) && Peek().Is(Kw::VIEW)) {
    f.mode = Mode::kItem;  // Hive: t LATERAL VIEW explode(...) x
    return true;
  }
  if (t.Is(Kw::WITH)) {
    if (Peek().IsPunct('(')) return true;  // WITH (NOLOCK)
    if (IsWord(Peek(), "ORDINALITY")) {
      Take();
      return true;
    }
    return false;
  }
  if (t.Is(Kw::TABLESAMPLE) || t.Is(Kw::SAMPLE) || t.Is(Kw::PIVOT) ||
      t.Is(Kw::UNPIVOT) || t.Is(Kw::PARTITION)) {
    f.mode = t.Is(Kw::PIVOT) || t.Is(Kw::UNPIVOT) ? Mode::kAfterItem
                                                  : Mode::kAfterAlias;
    last_item_end_ = std::string_view::npos;
    return true;
  }
  if (t.Is(Kw::FOR)) {
    for (std::string_view w : {"SYSTEM_TIME", "SYSTEM_VERSION", "TIMESTAMP",
                               "VERSION"}) {
      if (IsWord(Peek(), w)) {
        Take();
        f.mode = Mode::kAfterAlias;
        return true;
      }
    }
    return false;
  }
  if (t.Is(Kw::USING)) {
    if (Peek().IsPunct('(')) {
      f.mode = Mode::kCondition;
      return true;
    }
    return false;
  }
  if (t.Is(Kw::ON)) {
    f.mode = Mode::kCondition;
    if (f.stmt_level) f.clause = RefClause::kOn;
    return true;
  }
  if (t.IsPunct(',')) {
    if (f.clause == RefClause::kJoin || f.clause == RefClause::kOn) {
      f.clause = RefClause::kFrom;
    }
    f.mode = Mode::kItem;
    return true;
  }
  if (f.mode == Mode::kAfterItem && AtNameStart(t) &&
      !(t.type == TokenType::kWord && (KeywordFlags(t.keyword) & kStarts))) {
    SetAlias(t);
    f.mode = Mode::kAfterAlias;
    return true;
  }
  if (f.mode == Mode::kAfterAlias && t.type != TokenType::kWord) {
    return !t.IsPunct(';');
  }
  f.mode = Mode::kNone;
  return false;
}

void Scanner::SetAlias(const Token& alias) {
  if (items_.empty()) return;
  Item& item = items_.back();
  item.alias = Text(alias);
  if (item.ref >= 0) {
    Reference& r = out_.references[item.ref];
    r.alias = item.alias;
    r.has_alias = true;
  }
}

// ------------------------------------------------------------------- CTEs

void Scanner::StartCteList() {
  Frame& f = Top();
  f.mode = Mode::kCteName;
  f.clause = RefClause::kWith;
  f.recursive = false;
  if (Peek().Is(Kw::RECURSIVE)) {
    Take();
    f.recursive = true;
  }
}

void Scanner::OnCteName(const Token& t) {
  Frame& f = Top();
  if (t.Is(Kw::WITH)) return;  // "with a as (...), with b as (...)"
  if (!t.IsNamePart()) {
    f.mode = Mode::kNone;
    f.clause = RefClause::kOther;
    OnQueryToken(t);
    return;
  }
  const NameSpan n = ReadName(t);
  const std::uint32_t def = static_cast<std::uint32_t>(cte_defs_.size());
  const std::string_view name = n.parts == 1 ? n.first : Slice(n);
  cte_defs_.push_back({name, -1});
  out_.ctes.push_back({Slice(n), n.begin});
  if (f.recursive) visible_.push_back(def);
  if (Peek().IsPunct('(') && !StartsQuery(Peek(1)) && !Peek(1).IsPunct('(')) {
    Take();
    SkipParens();
  }
  if (Peek().Is(Kw::AS)) Take();
  if (Peek().Is(Kw::NOT)) Take();
  if (Peek().Is(Kw::MATERIALIZED)) Take();
  f.mode = Mode::kAfterCte;
  if (Peek().IsPunct('(')) {
    const Token open = Take();
    Push(FrameKind::kParen, open.begin);
    Top().cte_def = static_cast<std::int32_t>(def);
  }
}

// Consumes up to the ")" that closes a "(" just taken.
void Scanner::SkipParens() {
  std::size_t level = 1;
  while (level > 0) {
    const Token& p = Peek();
    if (p.type == TokenType::kEnd || p.IsPunct(';') ||
        p.type == TokenType::kDelimiter) {
      return;
    }
    const Token t = Take();
    if (t.IsPunct('(')) ++level;
    if (t.IsPunct(')')) --level;
  }
}

void Scanner::MakeVisible(std::uint32_t def) {
  const std::size_t stop =
      visible_.size() > kLookBack ? visible_.size() - kLookBack : 0;
  for (std::size_t i = visible_.size(); i > stop; --i) {
    if (visible_[i - 1] == def) return;
  }
  visible_.push_back(def);
}

std::int32_t Scanner::FindCte(std::string_view part) {
  const std::size_t stop =
      visible_.size() > kLookBack ? visible_.size() - kLookBack : 0;
  for (std::size_t i = visible_.size(); i > stop; --i) {
    if (SameIdent(cte_defs_[visible_[i - 1]].name, part)) {
      return static_cast<std::int32_t>(visible_[i - 1]);
    }
  }
  return -1;
}

// ------------------------------------------------------------------ names

std::string_view Scanner::Slice(const NameSpan& n) const {
  return text_.substr(n.begin, n.end - n.begin);
}

NameSpan Scanner::SpanOf(const Token& t) const {
  NameSpan n;
  n.begin = n.before_last = t.begin;
  n.end = t.end;
  n.first = n.last = Text(t);
  n.parts = 1;
  return n;
}

NameSpan Scanner::ReadName(Token first) {
  NameSpan n;
  if (first.IsPunct('.')) {
    // ..t: the parts before the first dot are left out.
    n.begin = n.before_last = first.begin;
    n.end = first.end;
    n.parts = 2;
    if (Peek().IsNamePart()) {
      Token part = Take();
      if (ahead_count_ == 0) lexer_.ExtendHyphenated(part);
      n.end = part.end;
      n.last = Text(part);
    }
  } else {
    if (ahead_count_ == 0) lexer_.ExtendHyphenated(first);
    n = SpanOf(first);
  }
  for (;;) {
    if (!Peek().IsPunct('.') || Peek(1).IsPunct('*')) break;
    const Token dot = Take();
    n.qualifier = n.last;
    n.before_last = n.end;
    n.end = dot.end;
    n.last = {};
    ++n.parts;
    if (Peek().IsNamePart()) {
      Token part = Take();
      if (ahead_count_ == 0) lexer_.ExtendHyphenated(part);
      n.end = part.end;
      n.last = Text(part);
    }
  }
  return n;
}

// Variables (@v, :v) and stages (@stage/path, @%t, @~) in a table
// position; kTable for anything else. In a stage position every @name is
// a stage.
RefKind Scanner::SpecialKind(const Token& t, bool stage_position) {
  if (t.IsPunct(':') && Peek().type == TokenType::kWord && !Peek().spaced) {
    return RefKind::kVariable;
  }
  if (t.type != TokenType::kWord || text_[t.begin] != '@') return RefKind::kTable;
  const std::size_t end = RunEnd(t.begin);
  const std::string_view run = text_.substr(t.begin, end - t.begin);
  if (stage_position || run.find('/') != std::string_view::npos ||
      run.starts_with("@%") || run.starts_with("@~")) {
    return RefKind::kLocation;
  }
  return RefKind::kVariable;
}

// The bytes up to a blank, comma, parenthesis or semicolon.
std::size_t Scanner::RunEnd(std::size_t from) const {
  std::size_t i = from;
  const std::size_t limit = lexer_.Limit();
  while (i < limit) {
    const char c = text_[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' ||
        c == '(' || c == ')' || c == ';') {
      break;
    }
    ++i;
  }
  return i;
}

// Reads the rest of a variable or stage that `t` begins.
NameSpan Scanner::SpecialSpan(const Token& t, RefKind kind) {
  if (t.IsPunct(':')) {
    const Token word = Take();
    NameSpan n = SpanOf(word);
    n.begin = n.before_last = t.begin;
    return n;
  }
  if (kind == RefKind::kLocation) {
    // The tokens glued to it: @stage/dir/file.csv, @~/x, @%t. Taking them
    // (rather than seeking past the run) never reads a byte twice.
    NameSpan n = SpanOf(t);
    for (;;) {
      const Token& p = Peek();
      const bool part = p.type == TokenType::kWord || p.type == TokenType::kPunct;
      if (!part || p.spaced || p.IsPunct(',') || p.IsPunct('(') ||
          p.IsPunct(')') || p.IsPunct(';')) {
        break;
      }
      n.end = Take().end;
    }
    n.first = n.last = Slice(n);
    return n;
  }
  return ReadName(t);
}

bool Scanner::IsFilePath(const NameSpan& n) const {
  return n.parts == 2 && IsFileFormat(n.first) && n.last.size() > 2 &&
         n.last.front() == '`' && n.last.find('/') != std::string_view::npos;
}

RefKind Scanner::Classify(const NameSpan& n, bool cte_allowed,
                          bool path_allowed) {
  if (n.form != NameForm::kParts) return RefKind::kTable;
  const Stmt& s = Cur();
  if (n.parts == 1) {
    if (s.in_trigger && (EqualsNoCase(n.first, "INSERTED") ||
                         EqualsNoCase(n.first, "DELETED"))) {
      return RefKind::kCte;
    }
    if (cte_allowed && FindCte(n.first) >= 0) return RefKind::kCte;
    return RefKind::kTable;
  }
  if (cte_allowed && FindCte(Slice(n)) >= 0) return RefKind::kCte;
  if (IsFilePath(n)) return RefKind::kLocation;
  if (path_allowed) {
    const std::size_t stop = std::max<std::size_t>(
        s.item_mark, items_.size() > kLookBack ? items_.size() - kLookBack : 0);
    for (std::size_t i = items_.size(); i > stop; --i) {
      const Item& item = items_[i - 1];
      const std::string_view known = item.alias.empty() ? item.last : item.alias;
      if (!known.empty() && SameIdent(known, n.first)) return RefKind::kPath;
    }
  }
  return RefKind::kTable;
}

std::int32_t Scanner::AddRef(const NameSpan& n, RefRole role, RefKind kind,
                             RefClause clause) {
  Reference r;
  r.statement = Cur().index;
  r.depth = Top().depth;
  r.role = role;
  r.kind = kind;
  r.clause = clause;
  r.form = n.form;
  r.offset = n.begin;
  r.length = n.end - n.begin;
  r.text = Slice(n);
  out_.references.push_back(r);
  return static_cast<std::int32_t>(out_.references.size() - 1);
}

// A FROM item: a reference, and an item that later names may refer to.
void Scanner::AddItemRef(const NameSpan& n, RefKind kind) {
  Frame& f = Top();
  const std::int32_t ref = AddRef(n, RefRole::kRead, kind, ClauseHere());
  items_.push_back({{}, n.last, ref, f.stmt_level,
                    f.stmt_level && Cur().update_list});
  last_item_end_ = n.end;
  f.mode = Mode::kAfterItem;
}

// Reads the name that follows as a target: a table, a variable, a stage or
// a file. Returns its reference, or -1 when no name follows.
std::int32_t Scanner::AddTarget(RefRole role, RefClause clause,
                                bool cte_allowed, bool stage_position) {
  const Token& p = Peek();
  if (p.type == TokenType::kString) {
    NameSpan n = SpanOf(Take());
    n.form = NameForm::kString;
    return AddRef(n, role, RefKind::kLocation, clause);
  }
  if (p.IsPunct(':') || (p.type == TokenType::kWord && text_[p.begin] == '@')) {
    const Token t = Take();
    const RefKind kind = SpecialKind(t, stage_position);
    if (kind == RefKind::kTable) return -1;
    return AddRef(SpecialSpan(t, kind), role, kind, clause);
  }
  if (!AtNameStart(p)) return -1;
  const NameSpan n = ReadName(Take());
  return AddRef(n, role, Classify(n, cte_allowed, false), clause);
}

// Targets separated by commas.
void Scanner::AddTargets(RefRole role, RefClause clause) {
  while (AddTarget(role, clause, false) >= 0) {
    if (!Peek().IsPunct(',')) break;
    Take();
  }
}

void Scanner::SkipWords(std::initializer_list<std::string_view> upper) {
  for (bool taken = true; taken;) {
    taken = false;
    for (std::string_view w : upper) {
      if (IsWord(Peek(), w)) {
        Take();
        taken = true;
        break;
      }
    }
  }
}

void Scanner::SkipIfExists() {
  if (Peek().Is(Kw::IF)) {
    Take();
    if (Peek().Is(Kw::NOT)) Take();
    if (Peek().Is(Kw::EXISTS)) Take();
  }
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

// ------------------------------------------------------- statement heads

void Scanner::SetKind(Kw head) {
  Stmt& s = Cur();
  if (s.head != Kw::kNone) return;
  s.head = head;
  out_.statements[s.index].kind =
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
      out_.statements[s.index].kind = KeywordLowerName(Kw::SELECT);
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
    case Kw::USE:
      s.kind = StmtKind::kNoTables;
      return;
    case Kw::FETCH:
    case Kw::MOVE:
      s.kind = StmtKind::kNoFrom;
      return;
    default:
      s.kind = StmtKind::kOther;
      return;
  }
}

void Scanner::InsertHead() {
  Stmt& s = Cur();
  s.kind = StmtKind::kInsert;
  if (s.from_first) out_.statements[s.index].kind = KeywordLowerName(Kw::INSERT);
  SkipWords({"LOW_PRIORITY", "DELAYED", "HIGH_PRIORITY", "IGNORE", "OR",
             "REPLACE", "ABORT", "ROLLBACK", "FAIL", "OVERWRITE", "INTO",
             "TABLE"});
  if (Peek().Is(Kw::ALL) || IsWord(Peek(), "FIRST")) {
    Take();
    s.insert_all = true;  // INSERT ALL INTO a ... INTO b ... SELECT
    return;
  }
  SkipWords({"LOCAL"});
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
      out_.references[ref].alias = Text(alias);
      out_.references[ref].has_alias = true;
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
      out_.references[ref].alias = Text(alias);
      out_.references[ref].has_alias = true;
    }
  }
  Top().clause = RefClause::kOther;
  Top().mode = Mode::kNone;
}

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
    if (p.Is(Kw::SCHEMA) || IsWord(p, "DATABASE") || IsWord(p, "SEQUENCE") ||
        IsWord(p, "TYPE") || IsWord(p, "USER") || IsWord(p, "ROLE")) {
      return;
    }
    Take();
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
  s.copy_target = AddTarget(RefRole::kRead, RefClause::kOther, false);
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
      SkipWords({"TABLE", "VERBOSE", "LOCAL", "NO_WRITE_TO_BINLOG"});
      break;
    case Kw::VACUUM:
      if (Peek().IsPunct('(')) {
        Take();
        SkipParens();
      }
      SkipWords({"FULL", "FREEZE", "VERBOSE", "ANALYZE", "ANALYSE"});
      break;
    case Kw::LOCK:
      SkipWords({"TABLE", "TABLES", "ONLY"});
      break;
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
      } else if (Peek().Is(Kw::TABLE)) {
        Take();
      } else {
        return;
      }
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
  out_.statements[s.index].kind = KeywordLowerName(Kw::EXPLAIN);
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

// ------------------------------------------ statement-specific keywords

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
      if (t.Is(Kw::INPATH) || t.Is(Kw::INFILE)) {
        AddTarget(RefRole::kRead, RefClause::kOther, false);
        return;
      }
      if (t.Is(Kw::INTO)) {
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

bool Scanner::OnOutputInto(const Token& t) {
  Stmt& s = Cur();
  if (t.Is(Kw::OUTPUT)) {
    s.output_seen = true;
    return true;
  }
  if (t.Is(Kw::INTO) && s.output_seen) {
    AddTarget(RefRole::kWrite, RefClause::kInto, false);
    return true;
  }
  return false;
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
    default:
      return false;
  }
}

bool Scanner::OnRoutineKeyword(const Token& t) {
  Stmt& s = Cur();
  if (t.Is(Kw::AS) || t.Is(Kw::IS)) {
    s.routine_as = true;
    s.in_routine = true;
    return true;
  }
  if (t.type == TokenType::kDollar && s.routine_as && !s.has_body) {
    s.has_body = true;
    s.body_begin = lexer_.DollarBodyBegin(t);
    s.body_end = lexer_.DollarBodyEnd(t);
    return true;
  }
  if (t.Is(Kw::LANGUAGE)) {
    const Token& lang = Peek();
    std::string_view name = Text(lang);
    if (lang.type == TokenType::kString || lang.type == TokenType::kQuoted) {
      name = name.size() >= 2 ? name.substr(1, name.size() - 2) : name;
    }
    s.body_language_ok = EqualsNoCase(name, "SQL") ||
                         EqualsNoCase(name, "PLPGSQL");
    return true;
  }
  if (t.Is(Kw::BEGIN)) {
    OpenRoutineBlock(t);
    return true;
  }
  return false;
}

// BEGIN in a routine's definition: the routine's statements follow.
void Scanner::OpenRoutineBlock(const Token& t) {
  const bool trigger = Cur().trigger;
  FinishStatement(t.begin);
  blocks_.push_back({true, trigger});
}

bool Scanner::OnAlterKeyword(const Token& t) {
  Stmt& s = Cur();
  switch (t.keyword) {
    case Kw::RENAME:
      if (Peek().Is(Kw::TO) || Peek().Is(Kw::AS)) {
        Take();
        AddTarget(RefRole::kDdl, RefClause::kOther, false);
      }
      return true;
    case Kw::WITH:
      if (Peek().Is(Kw::TABLE)) {  // EXCHANGE PARTITION ... WITH TABLE s
        Take();
        AddTarget(RefRole::kRead, RefClause::kOther, false);
        if (s.alter_target >= 0) {
          out_.references[s.alter_target].role = RefRole::kWrite;
        }
        return true;
      }
      return false;
    case Kw::SWAP:
      if (Peek().Is(Kw::WITH)) {
        Take();
        AddTarget(RefRole::kRead, RefClause::kOther, false);
        if (s.alter_target >= 0) {
          out_.references[s.alter_target].role = RefRole::kWrite;
        }
      }
      return true;
    case Kw::REFERENCES:
      AddTarget(RefRole::kDdl, RefClause::kOther, false);
      return true;
    case Kw::AS:
      s.wants_query = true;
      return true;
    default:
      return false;
  }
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
      out_.references[s.copy_target].role = RefRole::kWrite;
    }
    AddTarget(RefRole::kRead, RefClause::kFrom, false);
    return true;
  }
  if (t.Is(Kw::TO)) {
    AddTarget(RefRole::kWrite, RefClause::kOther, false);
    return true;
  }
  return false;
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

// ------------------------------------------------------ statement ends

// A word at parenthesis depth 0 that begins the next statement, where a
// script omits the ";".
bool Scanner::EndsBefore(const Token& t) {
  if (t.type != TokenType::kWord) return false;
  const Stmt& s = Cur();
  const Frame& f = Top();
  if (s.kind == StmtKind::kNone) return false;
  if (f.mode == Mode::kAfterCte || f.mode == Mode::kCteName) return false;
  const Kw k = t.keyword;
  if (k == Kw::SELECT || k == Kw::WITH) {
    if (s.wants_query || (s.kind == StmtKind::kGrant && !s.to_seen)) {
      return false;
    }
    if (IsSetOperator(prev_.keyword) || prev_.Is(Kw::ALL) ||
        prev_.Is(Kw::DISTINCT) || prev_.Is(Kw::AS) || prev_.Is(Kw::FOR) ||
        prev_.IsPunct('(')) {
      return false;
    }
    if (s.kind == StmtKind::kCreate && !s.has_query) return false;
    if (s.from_first && !s.has_query) return false;
    if (k == Kw::WITH) {
      if (f.mode == Mode::kAfterItem || f.mode == Mode::kAfterAlias) {
        return false;
      }
      return const_cast<Scanner*>(this)->AtCteStart() &&
             (Peek().Is(Kw::RECURSIVE) || Peek().keyword == Kw::kNone);
    }
    return true;
  }
  if (!(KeywordFlags(k) & kStarts)) return false;
  switch (prev_.keyword) {
    case Kw::ON: case Kw::FOR: case Kw::KEY: case Kw::THEN: case Kw::DO:
    case Kw::OR: case Kw::OF: case Kw::BEFORE: case Kw::AFTER: case Kw::WITH:
      return false;
    case Kw::AS:
      if (s.kind != StmtKind::kCreateRoutine) return false;
      break;
    default:
      break;
  }
  if (prev_.IsPunct(',') || IsWord(prev_, "INSTEAD") || IsWord(prev_, "SHARE")) {
    return false;
  }
  if (s.kind == StmtKind::kGrant && !s.to_seen) return false;
  if (s.from_first && k == Kw::INSERT) return false;
  if (s.kind == StmtKind::kInsert && k == Kw::UPDATE && s.on_seen) return false;
  if (s.kind == StmtKind::kCreate && s.trigger && !s.on_seen) return false;
  if (s.kind == StmtKind::kAlter && k != Kw::CREATE && k != Kw::INSERT &&
      k != Kw::UPDATE && k != Kw::DELETE && k != Kw::MERGE) {
    return t.line_start && (Peek().Is(Kw::TABLE) || Peek().Is(Kw::VIEW));
  }
  return true;
}

// UPDATE, DELETE and MERGE targets: an alias of an item of the statement's
// own FROM or USING list stands for that item's table; a CTE may stand for
// the one table its body reads.
void Scanner::ResolveTargets() {
  Stmt& s = Cur();
  auto& refs = out_.references;
  if (s.kind == StmtKind::kUpdate) ResolveUpdateList();
  std::vector<std::int32_t>& drop = dropped_;
  drop.clear();
  const std::size_t targets = std::min(targets_.size(), s.target_mark + kLookBack);
  for (std::size_t i = s.target_mark; i < targets; ++i) {
    const std::int32_t t = targets_[i];
    const Reference target = refs[t];
    if (target.kind == RefKind::kCte) {
      const std::int32_t def = FindCte(target.text);
      if (def >= 0 && cte_defs_[def].single_table >= 0) {
        Reference table = refs[cte_defs_[def].single_table];
        table.role = RefRole::kWrite;
        table.statement = target.statement;
        table.clause = target.clause;
        table.depth = target.depth;
        refs.push_back(table);
        Diagnose(target.offset,
                 "a CTE is written: the table its body reads is written");
      }
      continue;
    }
    if (target.kind != RefKind::kTable || s.kind == StmtKind::kMerge) continue;
    const std::size_t from = std::max<std::size_t>(
        s.item_mark, items_.size() > kLookBack ? items_.size() - kLookBack : 0);
    for (std::size_t j = from; j < items_.size(); ++j) {
      const Item& item = items_[j];
      if (!item.stmt_level || item.ref == t) continue;
      const bool by_alias = !item.alias.empty() && SameIdent(item.alias, target.text);
      const bool by_name = item.alias.empty() && item.ref >= 0 &&
                           SameIdent(refs[item.ref].text, target.text);
      if (!by_alias && !by_name) continue;
      if (item.ref >= 0) refs[item.ref].role = RefRole::kWrite;
      drop.push_back(t);
      break;
    }
  }
  if (drop.empty()) return;
  std::sort(drop.begin(), drop.end());
  std::size_t w = drop.front();
  std::size_t d = 0;
  for (std::size_t r = drop.front(); r < refs.size(); ++r) {
    if (d < drop.size() && static_cast<std::size_t>(drop[d]) == r) {
      ++d;
      continue;
    }
    refs[w++] = refs[r];
  }
  refs.resize(w);
}

// UPDATE a JOIN b SET a.x = ...: the items that assignments qualify are
// written, or the first item when none is qualified; a single item is the
// target.
void Scanner::ResolveUpdateList() {
  Stmt& s = Cur();
  auto& refs = out_.references;
  std::size_t count = 0;
  std::size_t first = 0;
  for (std::size_t j = s.item_mark; j < items_.size(); ++j) {
    if (!items_[j].target_list) continue;
    if (count++ == 0) first = j;
  }
  if (count == 0) return;
  if (count == 1) {
    const Item& item = items_[first];
    if (item.ref < 0) return;
    refs[item.ref].role = RefRole::kWrite;
    items_[first].stmt_level = false;  // a target, not a FROM item
    targets_.push_back(item.ref);
    return;
  }
  bool any = false;
  const std::size_t last = std::min(items_.size(), first + kLookBack);
  for (std::size_t j = first; j < last; ++j) {
    const Item& item = items_[j];
    if (!item.target_list || item.ref < 0) continue;
    const std::string_view name = item.alias.empty() ? item.last : item.alias;
    for (std::size_t q = s.qualifier_mark; q < qualifiers_.size(); ++q) {
      if (SameIdent(qualifiers_[q], name)) {
        refs[item.ref].role = RefRole::kWrite;
        any = true;
        break;
      }
    }
  }
  if (!any && items_[first].ref >= 0) refs[items_[first].ref].role = RefRole::kWrite;
}

// ------------------------------------------------------------- interface

}  // namespace sqltables::refs
