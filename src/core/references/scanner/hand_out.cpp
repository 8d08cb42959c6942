// Handing results out as they become final (Scanner::HandTo), so that a
// caller with a sink holds no more of a large script's results than the
// reading may still change. What may still change is what the open scopes
// point at: the statement's own start while it may be read again, its
// targets and the objects whose role its end decides, the items a later
// name or the statement's end looks back at, the name a parenthesis may
// make a function, the body of a CTE whose one table an UPDATE may write.
// Everything before the first of those is handed out and dropped; indices
// stay those of the whole script (the *_base_ members).
#include <algorithm>
#include <cstddef>

#include "references/scanner/bounds.h"
#include "references/scanner/scanner.h"

namespace sqltables::refs {

void Scanner::HandTo(ReferenceSink& sink) {
  sink_ = &sink;
  StopWhen(
      [](void* context, const ScriptReferences&) {
        return static_cast<ReferenceSink*>(context)->KeepGoing();
      },
      &sink);
}

Reference& Scanner::RefAt(std::size_t i) {
  // Nothing that went out is changed or read again (FinalReferences): a
  // slip gives a scratch reference rather than memory outside the results.
  if (i < ref_base_ || i - ref_base_ >= out_.references.size()) {
    lost_ = Reference();
    return lost_;
  }
  return out_.references[i - ref_base_];
}

// A statement is read again with backslash escapes while it has found
// little: past `commit` results it stands as read, so that they may go out.
bool Scanner::Committed(const Stmt& s) const {
  return RefEnd() - s.ref_mark >= limits_.commit ||
         DiagEnd() - s.diag_mark >= limits_.commit;
}

// Of a level's items only its first ones (an UPDATE's table list) and its
// last ones (what a later name or the statement's end looks back at, within
// kLookBack) are ever looked at again: those between go, so that a FROM
// list of millions keeps a few thousand.
void Scanner::PushItem(const Item& item) {
  items_.push_back(item);
  const std::size_t mark = Top().item_mark;
  if (items_.size() - mark < 4 * kLookBack) return;
  const auto from = items_.begin() + static_cast<std::ptrdiff_t>(mark + 2 * kLookBack);
  items_.erase(from, from + static_cast<std::ptrdiff_t>(kLookBack));
}

std::size_t Scanner::FinalReferences() const {
  std::size_t final_end = RefEnd();
  if (stmts_.empty()) return final_end;
  // The last one may still take a kind or an alias from what follows it.
  if (!out_.references.empty()) final_end = RefEnd() - 1;
  const auto keep = [&final_end](std::int64_t ref) {
    if (ref >= 0) final_end = std::min(final_end, static_cast<std::size_t>(ref));
  };
  for (const Stmt& s : stmts_) {
    if (!Committed(s)) keep(s.ref_mark);
    keep(s.create_target);
    keep(s.alter_target);
    keep(s.copy_target);
    const std::size_t targets = std::min(targets_.size(), s.target_mark + kLookBack);
    for (std::size_t i = s.target_mark; i < targets; ++i) keep(targets_[i]);
    // The end of an UPDATE looks at its first items, that of a statement
    // with targets at its last ones.
    if (s.kind == StmtKind::kUpdate) {
      const std::size_t first = std::min(items_.size(), s.item_mark + 2 * kLookBack);
      for (std::size_t i = s.item_mark; i < first; ++i) keep(items_[i].ref);
    }
    if (targets_.size() > s.target_mark) {
      for (std::size_t i = std::max<std::size_t>(
               s.item_mark, items_.size() > kLookBack ? items_.size() - kLookBack : 0);
           i < items_.size(); ++i) {
        keep(items_[i].ref);
      }
    }
    for (std::size_t i = s.visible_mark; i < visible_.size(); ++i) {
      keep(visible_[i].single_table);
    }
  }
  // The last item of each level may take an alias, or become a function's
  // call: the level's last one is the last again once the levels inside
  // it close.
  if (!items_.empty()) keep(items_.back().ref);
  for (const Frame& f : frames_) {
    if (f.item_mark > 0 && f.item_mark <= items_.size()) keep(items_[f.item_mark - 1].ref);
    if (f.hint_check) keep(f.item_ref);
    if (f.cte_def >= 0) keep(f.ref_mark);
  }
  return std::max(final_end, ref_base_);
}

std::size_t Scanner::FinalDiagnostics() const {
  std::size_t final_end = DiagEnd();
  for (const Stmt& s : stmts_) {
    if (!Committed(s)) final_end = std::min<std::size_t>(final_end, s.diag_mark);
  }
  return std::max(final_end, diag_base_);
}

// A statement is final once it has ended and no block it opened is still
// open: the END of a routine's block sets its length.
std::size_t Scanner::FinalStatements() const {
  std::size_t final_end = StatementEnd();
  for (const Stmt& s : stmts_) final_end = std::min<std::size_t>(final_end, s.index);
  for (const Block& b : blocks_) {
    if (b.owner >= 0) final_end = std::min(final_end, static_cast<std::size_t>(b.owner));
  }
  return std::max(final_end, stmt_base_);
}

void Scanner::HandOut() {
  if (stopped_) return;
  const std::size_t refs = FinalReferences() - ref_base_;
  if (refs > 0) {
    sink_->References(out_.references.data(), refs);
    out_.references.erase(out_.references.begin(),
                          out_.references.begin() + static_cast<std::ptrdiff_t>(refs));
    ref_base_ += refs;
  }
  const std::size_t diagnostics = FinalDiagnostics() - diag_base_;
  if (diagnostics > 0) {
    sink_->Diagnostics(out_.diagnostics.data(), diagnostics);
    out_.diagnostics.erase(
        out_.diagnostics.begin(),
        out_.diagnostics.begin() + static_cast<std::ptrdiff_t>(diagnostics));
    diag_base_ += diagnostics;
  }
  const std::size_t statements = FinalStatements() - stmt_base_;
  if (statements > 0) {
    for (std::size_t i = 0; i < statements; ++i) {
      const StatementInfo& info = out_.statements[i];
      sink_->Statement(info, ctes_.data() + (info.first_cte - cte_base_));
    }
    out_.statements.erase(out_.statements.begin(),
                          out_.statements.begin() + static_cast<std::ptrdiff_t>(statements));
    stmt_base_ += statements;
    // The CTEs of the statements still held start at the first one's.
    const std::size_t ctes =
        (out_.statements.empty() ? CteEnd() : out_.statements.front().first_cte) - cte_base_;
    ctes_.erase_front(ctes);
    cte_base_ += ctes;
  }
  // What is still held is looked at again once as much more has come, so
  // that a script whose results stay open costs linear time.
  const std::size_t held = out_.references.size() + out_.diagnostics.size();
  next_check_ = held + std::max({limits_.check, held, frames_.size(), items_.size(),
                                 visible_.size()});
}

}  // namespace sqltables::refs
