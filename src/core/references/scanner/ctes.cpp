// CTE scopes: the names of a WITH list, in scope from their definition
// (from their own body too under RECURSIVE) to the end of the query that
// the list belongs to, and the lookup of a name among them.
#include "references/scanner/scanner.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "references/scanner/bounds.h"
#include "references/scanner/tokens.h"
#include "references/scanner/words.h"

namespace sqltables::refs {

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

}  // namespace sqltables::refs
