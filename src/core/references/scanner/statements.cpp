// Statement boundaries: where a statement starts and ends (a GO line, a
// DELIMITER line, a word that begins the next statement where the script
// leaves out the ";"), what its end decides (the roles of its targets, the
// body it leaves to read), and reading it again when a string literal ran
// to the end of the script.
#include "references/scanner/scanner.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "references/scanner/bounds.h"
#include "references/scanner/tokens.h"
#include "references/scanner/words.h"

namespace sqltables::refs {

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

void Scanner::StartStatement(const Token& t) {
  // What the last statement left pending says nothing of this one's items.
  lateral_view_ = false;
  last_item_end_ = std::string_view::npos;
  Stmt s;
  s.index = static_cast<std::uint32_t>(StatementEnd());
  s.begin = t.begin;
  s.ref_mark = static_cast<std::uint32_t>(RefEnd());
  s.diag_mark = static_cast<std::uint32_t>(DiagEnd());
  s.cte_mark = static_cast<std::uint32_t>(CteEnd());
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
  info.first_cte = CteEnd();
  info.in_routine = routine;
  out_.statements.push_back(info);
}

void Scanner::FinishStatement(std::size_t end) {
  Stmt& s = Cur();
  while (frames_.size() > s.frame + 1) {
    Diagnose(frames_.back().Open(), "unclosed parenthesis");
    Pop();
    // Millions of parentheses may be left open.
    MaybeHandOut();
  }
  ResolveTargets();
  if (s.create_target >= 0) {
    RefAt(s.create_target).role = s.has_query ? RefRole::kWrite : RefRole::kDdl;
  }
  if (s.alter_target >= 0 && s.has_query) {
    RefAt(s.alter_target).role = RefRole::kWrite;
  }
  StatementInfo& info = StatementAt(s.index);
  info.length = end > info.offset ? end - info.offset : 0;
  info.cte_count = CteEnd() - info.first_cte;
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
  if (sink_ != nullptr && stmts_.empty()) HandOut();
  // A routine's body belongs to its statement: the caller is told once
  // the body is read too (LeaveBody).
  if (keep_going_ != nullptr && stmts_.empty() && bodies_.empty() && !pending_body_) {
    StopIfAsked();
  }
}

// The caller may stop the reading after a statement of the script itself.
// The lexer is sent to the end of the script, so that the driver ends as
// at any end, and nothing is looked at per token; what the driver still
// adds on its way there is cut off when it has run out (Run).
void Scanner::StopIfAsked() {
  if (sink_ == nullptr) PublishCtes();
  if (stopped_ || keep_going_(keep_going_context_, out_)) return;
  stopped_ = true;
  stop_references_ = RefEnd();
  stop_statements_ = StatementEnd();
  stop_ctes_ = CteEnd();
  stop_diagnostics_ = DiagEnd();
  pending_body_ = false;
  Unread();
  lexer_.Seek(lexer_.Limit(), lexer_.Limit());
}

// Reads a statement again from its start with backslash escapes in string
// literals, after one ran to the end of the script without them.
void Scanner::Restart() {
  const Stmt s = Cur();
  frames_.resize(s.frame);
  while (!runs_.empty() && runs_.back().frame >= s.frame) {
    chain_opens_.resize(runs_.back().opens_mark);
    runs_.pop_back();
  }
  items_.resize(s.item_mark);
  visible_.resize(s.visible_mark);
  targets_.resize(s.target_mark);
  qualifiers_.resize(s.qualifier_mark);
  out_.references.resize(s.ref_mark - ref_base_);
  out_.diagnostics.resize(s.diag_mark - diag_base_);
  ctes_.resize(s.cte_mark - cte_base_);
  out_.statements.resize(s.index - stmt_base_);
  stmts_.pop_back();
  Unread();
  lexer_.Seek(s.begin, lexer_.Limit());
  lexer_.SetBackslashEscapes(true);
  lexer_.ClearStringRanToEnd();
  restart_pending_ = false;
}

// Where a FROM item is next, a word that may begin a statement (update,
// set, merge) names the item when what follows it goes on with a FROM list
// rather than with that statement: a comma, a parenthesis, the end, or a
// word that ends an item (WHERE, JOIN, AS), but FROM and INTO.
bool Scanner::NamesAnItem(const Token& next) const {
  switch (next.type) {
    case TokenType::kEnd:
    case TokenType::kDelimiter:
      return true;
    case TokenType::kPunct:
      return next.IsPunct(',') || next.IsPunct(')') || next.IsPunct(';');
    case TokenType::kWord:
      return (KeywordFlags(next.keyword) & kEndsItem) && !next.Is(Kw::FROM) &&
             !next.Is(Kw::INTO);
    default:
      return false;
  }
}

// A routine's control statement, whose THEN or DO a statement follows:
// IF, ELSIF, WHILE, CASE, an exception handler's WHEN, FOR.
bool Scanner::OpensControlBody(const Stmt& s) const {
  std::size_t end = s.begin;
  while (end < text_.size() && ((text_[end] | 0x20) >= 'a' && (text_[end] | 0x20) <= 'z')) {
    ++end;
  }
  const std::string_view word = text_.substr(s.begin, end - s.begin);
  for (const std::string_view control :
       {"IF", "ELSIF", "ELSEIF", "WHILE", "CASE", "WHEN", "EXCEPTION", "FOR", "FOREACH"}) {
    if (EqualsNoCase(word, control)) return true;
  }
  return false;
}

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
  if (f.mode == Mode::kItem && NamesAnItem(Peek())) return false;
  if (Peek().IsPunct('.') && Peek().begin == t.end) return false;  // delete.k
  switch (prev_.keyword) {
    case Kw::THEN: case Kw::DO:
      // IF ... THEN, WHILE ... DO: a statement follows; MERGE's WHEN ...
      // THEN and ON CONFLICT DO take their word.
      if (!OpensControlBody(s)) return false;
      break;
    case Kw::ON: case Kw::FOR: case Kw::KEY:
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

namespace {

// A name whose parts are its text split at the dots: no blank, comment or
// template can stand in it.
bool IsPlainText(std::string_view name) {
  for (const char c : name) {
    switch (c) {
      case ' ': case '\t': case '\r': case '\n': case '\f': case '\v':
      case '/': case '-': case '#': case '{':
        return false;
      default:
        break;
    }
  }
  return true;
}

// The parts of a name as the lexer reads its own text: the tokens between
// its dots, blanks and comments around them left out.
void PartsOf(std::string_view name, std::vector<std::string_view>& parts) {
  parts.clear();
  std::vector<Diagnostic> ignored;
  Lexer lexer(name, ignored);
  lexer.ReadAsName();
  bool after_dot = true;
  for (Token t = lexer.NextNamePart(); t.type != TokenType::kEnd; t = lexer.NextNamePart()) {
    if (t.IsPunct('.')) {
      if (after_dot) parts.emplace_back();
      after_dot = true;
      continue;
    }
    parts.push_back(name.substr(t.begin, t.end - t.begin));
    after_dot = false;
  }
  if (after_dot) parts.emplace_back();
}

// Splits a plain name's next part off at a dot outside quotes; `more`
// says whether a dot followed it.
std::string_view NextPart(std::string_view& name, bool& more) {
  char close = 0;
  std::size_t i = 0;
  for (; i < name.size(); ++i) {
    const char c = name[i];
    if (close != 0) {
      if (c == close) close = 0;
    } else if (c == '"' || c == '`') {
      close = c;
    } else if (c == '[') {
      close = ']';
    } else if (c == '.') {
      break;
    }
  }
  const std::string_view part = name.substr(0, i);
  more = i < name.size();
  name = more ? name.substr(i + 1) : std::string_view();
  return part;
}

// A dotted name compared with another part by part, each as SameIdent
// compares it: "j"."I" is j.I where case does not count.
bool SameName(std::string_view a, std::string_view b) {
  if (IsPlainText(a) && IsPlainText(b)) {
    for (bool more_a = true, more_b = true; more_a || more_b;) {
      if (more_a != more_b) return false;
      if (!SameIdent(NextPart(a, more_a), NextPart(b, more_b))) return false;
    }
    return true;
  }
  thread_local std::vector<std::string_view> parts_a, parts_b;
  PartsOf(a, parts_a);
  PartsOf(b, parts_b);
  if (parts_a.size() != parts_b.size()) return false;
  for (std::size_t i = 0; i < parts_a.size(); ++i) {
    if (!SameIdent(parts_a[i], parts_b[i])) return false;
  }
  return true;
}

}  // namespace

// UPDATE, DELETE and MERGE targets: an alias of an item of the statement's
// own FROM or USING list stands for that item's table; a CTE may stand for
// the one table its body reads.
void Scanner::ResolveTargets() {
  Stmt& s = Cur();
  if (s.kind == StmtKind::kUpdate) ResolveUpdateList();
  std::vector<std::int32_t>& drop = dropped_;
  drop.clear();
  const std::size_t targets = std::min(targets_.size(), s.target_mark + kLookBack);
  for (std::size_t i = s.target_mark; i < targets; ++i) {
    const std::int32_t t = targets_[i];
    const Reference target = RefAt(t);
    if (target.kind == RefKind::kCte) {
      const VisibleCte* cte = FindVisibleCte(target.text);
      if (cte != nullptr && cte->single_table >= 0) {
        Reference table = RefAt(static_cast<std::size_t>(cte->single_table));
        table.role = RefRole::kWrite;
        table.statement = target.statement;
        table.clause = target.clause;
        table.depth = target.depth;
        out_.references.push_back(table);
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
                           SameName(RefAt(item.ref).text, target.text);
      if (!by_alias && !by_name) continue;
      if (item.ref >= 0) RefAt(item.ref).role = RefRole::kWrite;
      drop.push_back(t);
      break;
    }
  }
  if (drop.empty()) return;
  // The targets found among the items go: the items stand for them.
  std::sort(drop.begin(), drop.end());
  auto& refs = out_.references;
  std::size_t w = drop.front() - ref_base_;
  std::size_t d = 0;
  for (std::size_t r = w; r < refs.size(); ++r) {
    if (d < drop.size() && static_cast<std::size_t>(drop[d]) - ref_base_ == r) {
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
    RefAt(item.ref).role = RefRole::kWrite;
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
        RefAt(item.ref).role = RefRole::kWrite;
        any = true;
        break;
      }
    }
  }
  if (!any && items_[first].ref >= 0) RefAt(items_[first].ref).role = RefRole::kWrite;
}

}  // namespace sqltables::refs
