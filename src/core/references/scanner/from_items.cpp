// FROM items: a table, a derived table or a join group, then what may
// follow it (an alias and its column list, modifiers, joins and their ON
// conditions) up to the comma or clause word that ends it.
#include "references/scanner/scanner.h"

#include <string_view>

#include "references/scanner/tokens.h"

namespace sqltables::refs {

void Scanner::OnItemToken(const Token& t) {
  Frame& f = Top();
  if (t.Is(Kw::LATERAL) || t.Is(Kw::ONLY) || t.Is(Kw::TABLE) ||
      (t.Is(Kw::VIEW) && prev_.Is(Kw::LATERAL)) ||
      (t.Is(Kw::OUTER) && prev_.Is(Kw::VIEW))) {
    if (t.Is(Kw::VIEW)) lateral_view_ = true;
    return;
  }
  // Databricks' STREAM(t) and STREAM read_files(...) read what follows:
  // the word only says how (a table named stream stays one: stream s).
  if (IsWord(t, "STREAM") &&
      (Peek().IsPunct('(') || (Peek().type == TokenType::kWord && Peek(1).IsPunct('(') &&
                               Peek().keyword == Kw::kNone))) {
    return;
  }
  if (t.Is(Kw::IDENTIFIER) && Peek().IsPunct('(')) {
    NameSpan n;
    RefKind kind = RefKind::kTable;
    ReadIdentifierCall(t, n, kind);
    AddItemRef(n, kind);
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
  if (AtNameStart(t, 0, false) ||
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
namespace {

// Punctuation that no form of a FROM item takes after its name or alias
// (BigQuery's pipe |> is one).
bool IsStray(const Token& t) {
  if (t.type != TokenType::kPunct) return false;
  const auto c = static_cast<unsigned char>(t.punct);
  if (c < 0x20 || c == 0x7F) return true;
  for (const char stray : std::string_view("?!{}\\^~&%=+-/")) {
    if (t.punct == stray) return true;
  }
  return false;
}

}  // namespace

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
    // DuckDB's PIVOT t ON a, b USING ... and UNPIVOT t ON a, b INTO ...:
    // the statement's ON lists columns, not a join's condition.
    if (f.kind == FrameKind::kStatement &&
        (Cur().head == Kw::PIVOT || Cur().head == Kw::UNPIVOT)) {
      f.clause = RefClause::kOther;
      f.mode = Mode::kNone;
      return true;
    }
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
  if (t.IsPunct('*') && f.mode == Mode::kAfterItem) {
    return true;  // PostgreSQL's t * (or t*): t and the tables that inherit from it
  }
  if (IsStray(t)) {
    // A byte that nothing gives a meaning after an item (?, !, NUL, a
    // control byte) is passed over with a diagnostic: the list goes on.
    Diagnose(t.begin, "stray character");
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
    Reference& r = RefAt(item.ref);
    r.alias = item.alias;
    r.has_alias = true;
  }
}

}  // namespace sqltables::refs
