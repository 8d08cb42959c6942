// Routine blocks and bodies: BEGIN ... END blocks of statements, a
// routine's definition up to its body, and bodies (a dollar-quoted routine,
// a query in a string) read as scripts of their own, one level deeper.
#include "references/scanner/scanner.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "references/scanner/tokens.h"

namespace sqltables::refs {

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
  const auto owner = static_cast<std::int32_t>(Cur().index);
  // Opened first, so that the statement is held until the block's END
  // gives its length.
  blocks_.push_back({true, trigger, owner});
  FinishStatement(t.begin);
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
  if (keep_going_ != nullptr && stmts_.empty() && bodies_.empty()) StopIfAsked();
}

}  // namespace sqltables::refs
