// Names and references: a name read in a table position (dotted parts,
// variables, stages, file paths, IDENTIFIER(...)), what kind of thing it
// names, and the reference added for it.
#include "references/scanner/scanner.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "references/scanner/bounds.h"
#include "references/scanner/tokens.h"
#include "references/scanner/words.h"

namespace sqltables::refs {

namespace {

// Spark's format.`path`: files read in place, such as parquet.`/data/x`.
bool IsFileFormat(std::string_view part) {
  for (std::string_view f : {"PARQUET", "JSON", "CSV", "ORC", "AVRO", "DELTA",
                             "TEXT", "BINARYFILE"}) {
    if (EqualsNoCase(part, f)) return true;
  }
  return false;
}

}  // namespace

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

// my-project: the word taken last, with the hyphenated words after it,
// is where the statement has read to.
void Scanner::ExtendHyphenated(Token& word) {
  if (ahead_count_ != 0) return;
  const std::size_t end = word.end;
  lexer_.ExtendHyphenated(word);
  if (word.end == end) return;
  if (last_.begin == word.begin) last_.end = word.end;
  consumed_end_ = std::max(consumed_end_, word.end);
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
      ExtendHyphenated(part);
      n.end = part.end;
      n.last = Text(part);
    }
  } else {
    ExtendHyphenated(first);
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
      ExtendHyphenated(part);
      n.end = part.end;
      n.last = Text(part);
    }
  }
  // "t"@remote: a quoted last part's database link, as t@remote has one.
  if (!n.last.empty() &&
      (n.last.front() == '"' || n.last.front() == '`' || n.last.front() == '[') &&
      Peek().type == TokenType::kWord && !Peek().spaced &&
      text_[Peek().begin] == '@') {
    const Token link = Take();
    const std::size_t begin = static_cast<std::size_t>(n.last.data() - text_.data());
    n.end = link.end;
    n.last = text_.substr(begin, link.end - begin);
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
  return static_cast<std::int32_t>(RefEnd() - 1);
}

// A FROM item: a reference, and an item that later names may refer to.
void Scanner::AddItemRef(const NameSpan& n, RefKind kind) {
  Frame& f = Top();
  const std::int32_t ref = AddRef(n, RefRole::kRead, kind, ClauseHere());
  PushItem({{}, n.last, ref, f.stmt_level, f.stmt_level && Cur().update_list});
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
  if (p.Is(Kw::IDENTIFIER) && Peek(1).IsPunct('(')) {
    const Token call = Take();
    NameSpan n;
    RefKind kind = RefKind::kTable;
    ReadIdentifierCall(call, n, kind);
    return AddRef(n, role, kind, clause);
  }
  if (!AtNameStart(p, 1, true)) return -1;
  const NameSpan n = ReadName(Take());
  return AddRef(n, role, Classify(n, cte_allowed, false), clause);
}

// IDENTIFIER(...) where a name stands, `call` the IDENTIFIER just taken
// and a "(" next. With one string it is the table the string names; with
// anything else (a variable, a placeholder, an expression) the text cannot
// tell the table: it is a variable, named by what the parentheses hold.
void Scanner::ReadIdentifierCall(const Token& call, NameSpan& n, RefKind& kind) {
  const Token open = Take();
  if (Peek().type == TokenType::kString && Peek(1).IsPunct(')')) {
    n = SpanOf(Take());
    Take();
    n.form = NameForm::kIdentifierString;
    kind = RefKind::kTable;
    return;
  }
  // Up to the ")" that closes the call; where the script leaves it open,
  // no further than the next statement's first word.
  std::size_t begin = Peek().begin, end = begin;
  for (std::uint32_t depth = 0;;) {
    const Token& p = Peek();
    if (p.type == TokenType::kEnd || p.type == TokenType::kDelimiter || p.IsPunct(';')) break;
    if (depth == 0 && p.type == TokenType::kWord &&
        (p.Is(Kw::SELECT) || p.Is(Kw::WITH) || (KeywordFlags(p.keyword) & kStarts))) {
      break;
    }
    if (p.IsPunct(')') && depth-- == 0) break;
    if (p.IsPunct('(')) ++depth;
    end = Take().end;
  }
  const bool closed = Peek().IsPunct(')');
  const std::size_t close = closed ? Take().end : end;
  if (end == begin) {
    // IDENTIFIER(): the call itself names it, up to its ")" if it has one
    // (the blanks before the script's end are no part of it).
    begin = call.begin;
    end = closed ? close : open.end;
  }
  n = NameSpan();
  n.begin = n.before_last = begin;
  n.end = end;
  n.first = n.last = text_.substr(begin, end - begin);
  n.parts = 1;
  n.form = NameForm::kExpression;
  kind = RefKind::kVariable;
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

}  // namespace sqltables::refs
