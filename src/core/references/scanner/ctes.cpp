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
  const std::uint32_t def = static_cast<std::uint32_t>(CteEnd());
  ctes_.push_back({Slice(n), n.begin});
  if (f.recursive) visible_.push_back({def, -1});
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
    if (JoinsChain(def, open.begin)) return;
    Push(FrameKind::kParen, open.begin);
    Top().cte_def = static_cast<std::int32_t>(def);
  }
}

// "with a as (with b as (with c as (...": a CTE whose body so far is only
// the WITH of the next one. The chain costs one frame, whatever its
// length, as a run of parentheses does: the levels outside the innermost
// are one state but for their CTE and depth, a level more each, and their
// "(". 8 MB of "with a as (" would otherwise keep 760,000 frames.
bool Scanner::JoinsChain(std::uint32_t def, std::size_t open) {
  const Frame& f = Top();
  if (f.kind != FrameKind::kQuery || f.cte_def < 0 ||
      static_cast<std::uint32_t>(f.cte_def) + 1 != def || f.recursive ||
      f.repeats == UINT32_MAX || open - f.open > UINT32_MAX ||
      f.ref_mark != RefEnd() || f.item_mark != items_.size() ||
      f.cte_mark != visible_.size()) {
    return false;
  }
  if (f.repeats > 0) {
    Frame level = runs_.back().outer;
    level.cte_def += static_cast<std::int32_t>(f.repeats);
    level.depth += f.repeats;
    level.open = f.open;
    level.repeats = f.repeats;
    level.chain = true;
    if (!(f == level)) return false;
  } else {
    runs_.push_back({static_cast<std::uint32_t>(frames_.size() - 1), f,
                     static_cast<std::uint32_t>(chain_opens_.size())});
  }
  chain_opens_.push_back(static_cast<std::uint32_t>(open - f.open));
  const std::uint32_t outside = f.repeats + 1;
  // The new level as Push makes it, in the place of the one outside it.
  Push(FrameKind::kParen, open);
  Frame inner = frames_.back();
  frames_.pop_back();
  inner.cte_def = static_cast<std::int32_t>(def);
  inner.repeats = outside;
  inner.chain = true;
  frames_.back() = inner;
  return true;
}

std::string_view Scanner::CteText(std::uint32_t def) const {
  if (def < cte_base_ || def - cte_base_ >= ctes_.size()) return {};
  return ctes_[def - cte_base_].text;
}

void Scanner::MakeVisible(std::uint32_t def, std::int32_t single_table) {
  const std::size_t stop =
      visible_.size() > kLookBack ? visible_.size() - kLookBack : 0;
  for (std::size_t i = visible_.size(); i > stop; --i) {
    if (visible_[i - 1].def == def) {
      visible_[i - 1].single_table = single_table;
      return;
    }
  }
  visible_.push_back({def, single_table});
}

VisibleCte* Scanner::FindVisibleCte(std::string_view part) {
  const std::size_t stop =
      visible_.size() > kLookBack ? visible_.size() - kLookBack : 0;
  for (std::size_t i = visible_.size(); i > stop; --i) {
    if (SameIdent(CteText(visible_[i - 1].def), part)) return &visible_[i - 1];
  }
  return nullptr;
}

std::int32_t Scanner::FindCte(std::string_view part) {
  const VisibleCte* cte = FindVisibleCte(part);
  return cte ? static_cast<std::int32_t>(cte->def) : -1;
}

}  // namespace sqltables::refs
