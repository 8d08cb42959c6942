// The reference scanner: walks the tokens of a script once, keeping its
// scopes (statements, queries, parentheses, CTE lists, routine blocks and
// bodies) on explicit stacks (scopes.h), so that no nesting can exhaust the
// call stack. One class, its members defined by concern, as the sections
// below list them:
//   scanner.cpp     the driver: the loop over tokens, runs passed in bulk
//   tokens.h        the lookahead over the lexer
//   statements.cpp  where statements start and end, and what an end decides
//   bodies.cpp      routine blocks, and bodies read as scripts of their own
//   heads.cpp       a statement's first word, and the keywords of its kind
//   dml.cpp         targets of INSERT, UPDATE, DELETE, MERGE, COPY, INTO
//   ddl.cpp         objects of CREATE, ALTER, DROP, GRANT and maintenance
//   queries.cpp     frames, query levels and their clauses
//   from_items.cpp  FROM items, their aliases and joins
//   ctes.cpp        CTE lists and their scopes
//   names.cpp       names in table positions, and the references added
//   hand_out.cpp    results handed to a sink as they become final
// What they share: stops.h (where keywords stop a bulk run), bounds.h
// (the limits that keep time linear) and words.h.
#ifndef SQLTABLES_CORE_REFERENCES_SCANNER_SCANNER_H
#define SQLTABLES_CORE_REFERENCES_SCANNER_SCANNER_H

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "references/lexer/lexer.h"
#include "references/references.h"
#include "references/scanner/scopes.h"

namespace sqltables::refs {

// A name read in a table position: parts joined by dots.
struct NameSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t before_last = 0;  // end of the part before the last one
  std::string_view first;       // the first part as written
  std::string_view last;        // the last part as written
  std::string_view qualifier;   // the part before the last one
  int parts = 0;
  NameForm form = NameForm::kParts;
};

class Scanner {
 public:
  // `stacks` are cleared, then used for this script. `pass_quiet`: whether
  // runs of tokens that change nothing are passed in bulk (Lexer::PassQuiet)
  // rather than read one by one; the answer is the same either way.
  Scanner(std::string_view script, ScriptReferences& out,
          ScannerStacks& stacks, bool pass_quiet = true);
  void Run();

  // After each statement of the script itself, `keep_going` decides
  // whether the reading goes on (FindReferences' ContinueReading).
  void StopWhen(ContinueReading keep_going, void* context) {
    keep_going_ = keep_going;
    keep_going_context_ = context;
  }

  // Hands the results to `sink` as they become final (hand_out.cpp),
  // rather than keeping them all in `out`, which then holds only those
  // not yet handed out.
  void HandTo(ReferenceSink& sink);

  // When results may go out: a statement with `commit` references or
  // diagnostics is no longer read again with backslash escapes (Restart),
  // so that what it found is final; what is held is looked at after every
  // `check` more. The same results either way; smaller limits for tests.
  struct Limits {
    std::size_t commit = std::size_t{1} << 16;
    std::size_t check = 4096;
  };
  void SetLimits(const Limits& limits) {
    limits_ = limits;
    next_check_ = limits.check;
  }

  // The bytes the tokens spanned, re-reads included (see Lexer::BytesRead).
  std::size_t BytesRead() const { return lexer_.BytesRead(); }

 private:
  // Tokens (tokens.h).
  const Token& Peek(std::size_t k = 0);
  Token Take();
  void Unread();  // forgets the lookahead, before a Seek
  std::string_view Text(const Token& t) const;
  bool IsWord(const Token& t, std::string_view upper) const;
  bool AtNameStart(const Token& t) const;
  // Where a name stands: also a word such as FINAL or SAMPLE (kMayName)
  // when the token Peek(next) is what follows a name, with `paren` a
  // column list's "(".
  bool AtNameStart(const Token& t, std::size_t next, bool paren);
  void Diagnose(std::size_t offset, std::string_view message);
  void UpdateQuiet();
  QuietRules QuietRulesHere();

  // Statements (statements.cpp), blocks and bodies (bodies.cpp).
  bool IsGoLine(const Token& t);
  void SetDelimiterLine(const Token& t);
  bool OpensBlock();
  bool EndsBlock(bool open);
  void StartStatement(const Token& t);
  void FinishStatement(std::size_t end);
  void Restart();
  void EnterBody(std::size_t begin, std::size_t end, std::size_t resume,
                 bool routine, std::uint32_t depth);
  void EnterPendingBody(std::size_t resume);
  void LeaveBody();
  bool EndsBefore(const Token& t);
  bool OpensControlBody(const Stmt& s) const;
  bool NamesAnItem(const Token& next) const;
  void ResolveTargets();
  void ResolveUpdateList();

  // Statement heads and their keywords (heads.cpp, dml.cpp, ddl.cpp,
  // bodies.cpp).
  void SetKind(Kw head);
  void DispatchHead(const Token& t);
  void InsertHead();
  void UpdateHead();
  void DeleteHead();
  void MergeHead();
  void CreateHead();
  void AlterHead();
  void CreateOnTable(const Token& object);
  void DropHead();
  void CopyHead();
  void CommentHead();
  void MaintenanceHead(Kw head);
  void ExplainHead();
  void WordHead(const Token& t);
  void UnloadHead();
  void LoadFromFiles();
  void SkipTop();
  void OnStatementKeyword(const Token& t, bool& handled);
  bool OnOutputInto(const Token& t);
  bool OnCreateKeyword(const Token& t);
  bool OnRoutineKeyword(const Token& t);
  void OpenRoutineBlock(const Token& t);
  bool OnAlterKeyword(const Token& t);
  bool OnCopyKeyword(const Token& t);
  bool CopyStream(RefRole role, RefClause clause);
  void GrantOn();

  // Frames and queries (queries.cpp, from_items.cpp, ctes.cpp).
  Frame& Top() { return frames_.back(); }
  Stmt& Cur() { return stmts_.back(); }
  bool AtStatementLevel() { return frames_.size() == Cur().frame + 1; }
  void Push(FrameKind kind, std::size_t open);
  void Pop();
  bool JoinsRun(const Token& t, bool own_query);
  void BecomeQuery(Frame& f);
  RefClause ClauseHere();
  void OnToken(const Token& t);
  bool StartsQuery(const Token& t);
  bool AtCteStart();
  void OnParenOpen(const Token& t);
  void OnParenToken(const Token& t);
  void OnQueryToken(const Token& t);
  void OnClauseKeyword(const Token& t);
  void OnItemToken(const Token& t);
  bool OnAfterItemToken(const Token& t);
  void SetAlias(const Token& alias);
  void StartCteList();
  void OnCteName(const Token& t);
  void SkipParens();
  std::int32_t FindCte(std::string_view part);
  VisibleCte* FindVisibleCte(std::string_view part);
  std::string_view CteText(std::uint32_t def) const;
  void MakeVisible(std::uint32_t def, std::int32_t single_table);
  bool JoinsChain(std::uint32_t def, std::size_t open);
  void OnSelectInto();

  // Names and references (names.cpp).
  std::string_view Slice(const NameSpan& n) const;
  NameSpan SpanOf(const Token& t) const;
  NameSpan ReadName(Token first);
  void ExtendHyphenated(Token& word);
  void ReadIdentifierCall(const Token& call, NameSpan& n, RefKind& kind);
  RefKind SpecialKind(const Token& t, bool stage_position);
  std::size_t RunEnd(std::size_t from) const;
  NameSpan SpecialSpan(const Token& t, RefKind kind);
  bool IsFilePath(const NameSpan& n) const;
  RefKind Classify(const NameSpan& n, bool cte_allowed, bool path_allowed);
  std::int32_t AddRef(const NameSpan& n, RefRole role, RefKind kind,
                      RefClause clause);
  void AddItemRef(const NameSpan& n, RefKind kind);
  std::int32_t AddTarget(RefRole role, RefClause clause, bool cte_allowed,
                         bool stage_position = false);
  void AddTargets(RefRole role, RefClause clause);
  void SkipWords(std::initializer_list<std::string_view> upper);
  void SkipIfExists();

  std::string_view text_;
  ScriptReferences& out_;
  Lexer lexer_;
  Token ahead_[4];
  std::size_t ahead_start_ = 0, ahead_count_ = 0;
  Token prev_;  // the token before the one taken last
  Token last_;  // the token taken last
  std::size_t consumed_end_ = 0;
  bool restart_pending_ = false;
  bool quiet_ = false;  // the next plain token needs no dispatch
  std::size_t last_item_end_ = std::string_view::npos;
  bool lateral_view_ = false;
  bool last_was_routine_ = false;
  bool pending_body_ = false;
  std::size_t pending_begin_ = 0, pending_end_ = 0;
  std::uint32_t pending_depth_ = 0;

  std::vector<Frame>& frames_;
  std::vector<ParenRun>& runs_;
  std::vector<Stmt>& stmts_;
  std::vector<Item>& items_;
  GrowingArray<CteName>& ctes_;
  GrowingArray<std::uint32_t>& chain_opens_;
  std::vector<VisibleCte>& visible_;
  std::vector<std::int32_t>& targets_;
  std::vector<std::string_view>& qualifiers_;
  std::vector<std::int32_t>& dropped_;
  std::vector<Block>& blocks_;
  std::vector<Body>& bodies_;
  std::string_view delimiter_;
  bool pass_quiet_ = true;

  // Results by their index in the script, however many went out.
  Reference& RefAt(std::size_t i);
  std::size_t RefEnd() const { return ref_base_ + out_.references.size(); }
  std::size_t DiagEnd() const { return diag_base_ + out_.diagnostics.size(); }
  std::size_t StatementEnd() const { return stmt_base_ + out_.statements.size(); }
  std::size_t CteEnd() const { return cte_base_ + ctes_.size(); }
  void PublishCtes();
  StatementInfo& StatementAt(std::size_t i) { return out_.statements[i - stmt_base_]; }

  // Handing out (hand_out.cpp).
  bool Committed(const Stmt& s) const;
  void PushItem(const Item& item);
  void MaybeHandOut() {
    if (sink_ != nullptr &&
        out_.references.size() + out_.diagnostics.size() >= next_check_) {
      HandOut();
    }
  }
  void HandOut();
  std::size_t FinalReferences() const;
  std::size_t FinalDiagnostics() const;
  std::size_t FinalStatements() const;
  ReferenceSink* sink_ = nullptr;
  Limits limits_;
  std::size_t next_check_ = Limits().check;
  std::size_t ref_base_ = 0, diag_base_ = 0, stmt_base_ = 0, cte_base_ = 0;
  Reference lost_;  // what RefAt gives for a reference already handed out

  // Stopping on the caller's word (StopWhen): the sizes of the results when
  // it came, to which they are cut once the reading has run out.
  void StopIfAsked();
  ContinueReading keep_going_ = nullptr;
  void* keep_going_context_ = nullptr;
  bool stopped_ = false;
  std::size_t stop_references_ = 0, stop_statements_ = 0, stop_ctes_ = 0,
              stop_diagnostics_ = 0;
};

}  // namespace sqltables::refs

#endif  // SQLTABLES_CORE_REFERENCES_SCANNER_SCANNER_H
