// Frames and queries: the frames that parentheses open, what makes one a
// query, and the clauses of a query level (SELECT, FROM, JOIN, WHERE, set
// operators, INTO). FROM items are read in from_items.cpp, CTE lists in
// ctes.cpp.
#include "references/scanner/scanner.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "references/scanner/bounds.h"
#include "references/scanner/stops.h"
#include "references/scanner/tokens.h"
#include "references/scanner/words.h"

namespace sqltables::refs {

namespace {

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

}  // namespace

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
  f.ref_mark = static_cast<std::uint32_t>(RefEnd());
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
  if (f.repeats > 0 && f.chain) {
    // The innermost level of a chain closes: the one outside it is the
    // chain's state with its own CTE, depth and "(".
    const std::uint32_t level = f.repeats - 1;
    Frame outer = runs_.back().outer;
    outer.cte_def += static_cast<std::int32_t>(level);
    outer.depth += level;
    outer.open = f.open - chain_opens_.back();
    outer.repeats = level;
    outer.chain = level > 0;
    chain_opens_.pop_back();
    frames_.back() = outer;
    if (level == 0) runs_.pop_back();
  } else if (f.repeats > 0) {
    // The innermost of a run closes: the run goes on, one shorter, as its
    // frames were when they opened.
    frames_.back() = runs_.back().outer;
    frames_.back().repeats = f.repeats - 1;
    if (f.repeats == 1) runs_.pop_back();
  } else {
    frames_.pop_back();
  }
  visible_.resize(std::min<std::size_t>(visible_.size(), f.cte_mark));
  if (f.kind == FrameKind::kQuery) items_.resize(f.item_mark);
  if (f.hint_check && f.item_ref >= 0 &&
      static_cast<std::size_t>(f.item_ref) < RefEnd() &&
      !(f.hints_only && f.saw_hint)) {
    RefAt(f.item_ref).kind = RefKind::kFunction;
  }
  Frame& parent = Top();
  if (f.cte_def >= 0) {
    // The one table a CTE's body reads, for SQL Server's updatable CTEs.
    std::int32_t single = -1;
    for (std::size_t i = f.ref_mark; i < RefEnd(); ++i) {
      if (RefAt(i).kind != RefKind::kTable) continue;
      if (single >= 0) {
        single = -2;
        break;
      }
      single = static_cast<std::int32_t>(i);
    }
    MakeVisible(static_cast<std::uint32_t>(f.cte_def), single);
    parent.mode = Mode::kAfterCte;
  }
  if (f.item_paren) {
    parent.mode = Mode::kAfterItem;
    PushItem({{}, {}, -1, parent.stmt_level, false});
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
  // "((select ...))": a parenthesis that the statement's own query's
  // opens first is the statement's own too.
  const bool own_query =
      (f.kind == FrameKind::kStatement && f.mode == Mode::kNone &&
       (Cur().wants_query || t.begin == Cur().begin ||
        IsSetOperator(prev_.keyword) || prev_.Is(Kw::ALL) ||
        prev_.Is(Kw::DISTINCT))) ||
      (f.kind == FrameKind::kParen && f.own_query && prev_.IsPunct('(') &&
       prev_.begin == f.Open());
  if (JoinsRun(t, own_query)) return;
  Push(FrameKind::kParen, t.begin);
  Top().own_query = own_query;
}

// "((((" costs one frame, whatever its length: a "(" right after the one
// that opened a plain parenthesis, nothing else inside it yet, would make
// a frame like it; the run counts it instead. 8 MB of "(" would otherwise
// keep 8 million frames.
bool Scanner::JoinsRun(const Token& t, bool own_query) {
  Frame& f = Top();
  if (f.kind != FrameKind::kParen || f.own_query != own_query || f.hint_check ||
      f.item_paren || f.cte_def >= 0 || f.mode != Mode::kNone || f.cases != 0 ||
      f.repeats == UINT32_MAX || !prev_.IsPunct('(') ||
      prev_.begin != f.Open() || t.begin != prev_.end ||
      f.ref_mark != RefEnd() || f.item_mark != items_.size() ||
      f.cte_mark != visible_.size()) {
    return false;
  }
  if (f.repeats == 0) {
    runs_.push_back({static_cast<std::uint32_t>(frames_.size() - 1), f,
                     static_cast<std::uint32_t>(chain_opens_.size())});
  }
  ++f.repeats;
  // The innermost has read nothing yet: "(((select" is a query.
  f.first = true;
  return true;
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
  // CREATE TABLE t (LIKE u INCLUDING ALL, ...): the table it copies.
  if (t.Is(Kw::LIKE) && Cur().kind == StmtKind::kCreate &&
      (prev_.IsPunct('(') || prev_.IsPunct(','))) {
    AddTarget(RefRole::kDdl, RefClause::kOther, false);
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
    case Kw::APPLY:
      // CROSS APPLY and OUTER APPLY; alone, APPLY is a name (apply.k).
      if (!prev_.Is(Kw::CROSS) && !prev_.Is(Kw::OUTER)) return;
      [[fallthrough]];
    case Kw::JOIN:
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
      if (f.clause == RefClause::kSelect) {
        OnSelectInto();
      } else if (IsWord(Peek(), "OUTFILE") || IsWord(Peek(), "DUMPFILE")) {
        // MySQL's SELECT ... FROM t INTO OUTFILE 'file', after the FROM.
        Take();
        AddTarget(RefRole::kWrite, RefClause::kInto, false);
      }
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
    if (f.cte_def >= 0) MakeVisible(static_cast<std::uint32_t>(f.cte_def), -1);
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

}  // namespace sqltables::refs
