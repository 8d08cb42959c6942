// The scanner's driver: one loop over the script's tokens that ends
// statements at semicolons, delimiters, GO lines and the ends of blocks and
// bodies, starts the next one, and hands every other token to the frame it
// stands in (queries.cpp). Runs of tokens that change nothing are passed in
// bulk (QuietRulesHere, with the tables of stops.h).
#include "references/scanner/scanner.h"

#include <cstddef>
#include <string_view>
#include <algorithm>
#include <vector>

#include "references/scanner/stops.h"
#include "references/scanner/tokens.h"

namespace sqltables::refs {

namespace {

// Entries a kept stack may hold on to: more than most scripts need.
constexpr std::size_t kKeptEntries = 4096;

template <typename T>
void Free(std::vector<T>& stack) {
  std::vector<T>().swap(stack);
}

template <typename T>
void Free(GrowingArray<T>& stack) {
  stack.release();
}

}  // namespace

void ScannerStacks::Clear() {
  ForEach([](auto& stack) { stack.clear(); });
}

void ScannerStacks::ReleaseLarge() {
  ForEach([](auto& stack) {
    if (stack.capacity() > kKeptEntries) Free(stack);
  });
}

Scanner::Scanner(std::string_view script, ScriptReferences& out,
                 ScannerStacks& stacks, bool pass_quiet)
    : text_(script),
      out_(out),
      lexer_(script, out.diagnostics),
      frames_(stacks.frames),
      runs_(stacks.runs),
      stmts_(stacks.stmts),
      items_(stacks.items),
      ctes_(stacks.ctes),
      chain_opens_(stacks.chain_opens),
      visible_(stacks.visible),
      targets_(stacks.targets),
      qualifiers_(stacks.qualifiers),
      dropped_(stacks.dropped),
      blocks_(stacks.blocks),
      bodies_(stacks.bodies),
      pass_quiet_(pass_quiet) {
  stacks.Clear();
}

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
    MaybeHandOut();
    const bool open = stmts_.size() > (bodies_.empty() ? 0 : bodies_.back().stmt_mark);
    if (restart_pending_ && open && !Committed(Cur())) {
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
      const std::int32_t owner_index = blocks_.back().owner;
      if (owner_index >= 0 && !stopped_ &&
          static_cast<std::size_t>(owner_index) < StatementEnd()) {
        StatementInfo& owner = StatementAt(owner_index);
        owner.length = t.end - owner.offset;
      }
      blocks_.pop_back();
      // What a block declared does not make the next block a routine's.
      last_was_routine_ = false;
      if (pending_body_) EnterPendingBody(t.end);
      continue;
    }
    if (!open) {
      if (t.Is(Kw::BEGIN) && OpensBlock()) {
        blocks_.push_back({last_was_routine_, false, -1});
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
  // Stopped on the caller's word (StopIfAsked): what came after it goes.
  if (stopped_) {
    out_.references.resize(stop_references_ - ref_base_);
    out_.statements.resize(stop_statements_ - stmt_base_);
    ctes_.resize(stop_ctes_ - cte_base_);
    out_.diagnostics.resize(stop_diagnostics_ - diag_base_);
  }
  // At the end all is final, blocks left open included.
  blocks_.clear();
  if (sink_ != nullptr && !stopped_) HandOut();
  if (sink_ == nullptr) PublishCtes();
}

// The CTEs read so far into the results held for the caller.
void Scanner::PublishCtes() {
  out_.ctes.resize(std::min(out_.ctes.size(), ctes_.size()));
  out_.ctes.insert(out_.ctes.end(), ctes_.data() + out_.ctes.size(),
                   ctes_.data() + ctes_.size());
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

}  // namespace sqltables::refs
