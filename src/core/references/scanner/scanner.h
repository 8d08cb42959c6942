// The reference scanner: walks the tokens of a script once, keeping its
// scopes (statements, queries, parentheses, CTE lists, routine blocks and
// bodies) on explicit stacks, so that no nesting can exhaust the call stack.
#ifndef SQLTABLES_CORE_REFERENCES_SCANNER_SCANNER_H
#define SQLTABLES_CORE_REFERENCES_SCANNER_SCANNER_H

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "references/lexer/lexer.h"
#include "references/references.h"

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

enum class FrameKind : std::uint8_t {
  kStatement,  // a statement's own level
  kQuery,      // a query inside parentheses: a subquery or CTE body
  kParen,      // an expression, call, list or option parenthesis
  kGroup,      // a parenthesis at a FROM item: a join group or derived table
};

// What a name at the current point of a frame stands for.
enum class Mode : std::uint8_t {
  kNone,       // an expression
  kItem,       // a FROM item is next
  kAfterItem,  // after an item: alias, modifiers, joins
  kAlias,      // after AS at an item
  kAfterAlias, // after an item's alias: a column list may follow
  kCondition,  // after ON in a FROM list
  kCteName,    // a CTE's name is next
  kAfterCte,   // after a CTE's body: a comma or the main statement
  kSetTarget,  // in SET, the left side of an assignment is next
};

enum class StmtKind : std::uint8_t {
  kNone, kQuery, kInsert, kUpdate, kDelete, kMerge, kCreate, kCreateRoutine,
  kCreateIndex, kAlter, kCopy, kGrant, kLoad, kNoTables, kNoFrom, kOther,
};

struct Frame {
  FrameKind kind = FrameKind::kStatement;
  Mode mode = Mode::kNone;
  RefClause clause = RefClause::kOther;  // the clause this level is in
  RefClause via = RefClause::kOther;     // for references inside
  bool first = true;       // nothing read inside yet
  bool stmt_level = false; // on the statement's own level (join groups too)
  bool recursive = false;  // its CTE list is WITH RECURSIVE
  bool lateral_item = false;  // after LATERAL VIEW f(x) t
  bool own_query = false;     // the statement's own query, in parentheses
  bool item_paren = false; // opened at a FROM item: an item when it closes
  bool hint_check = false; // name(...) at an item: hints or arguments
  bool hints_only = true;
  bool saw_hint = false;
  std::uint32_t depth = 0;
  std::uint32_t cte_mark = 0;   // visible CTEs when the frame opened
  std::uint32_t item_mark = 0;  // items when the frame opened
  std::int32_t cte_def = -1;    // the CTE whose body this is
  std::int32_t item_ref = -1;   // hint_check: the reference of the name
  std::uint32_t ref_mark = 0;   // references when the frame opened
  std::uint32_t cases = 0;      // CASE expressions open
  std::size_t open = 0;         // offset of the "(" that opened it
};

struct Item {
  std::string_view alias;  // empty when none
  std::string_view last;   // the last part of its name; empty for a query
  std::int32_t ref = -1;
  std::uint32_t stmt_level = 0;  // 1 when on the statement's own level
  bool target_list = false;      // UPDATE a JOIN b: before SET
};

struct CteDef {
  std::string_view name;
  std::int32_t single_table = -1;  // the one table its body reads
};

struct Stmt {
  StmtKind kind = StmtKind::kNone;
  std::uint32_t index = 0;
  std::uint32_t frame = 0;
  std::uint32_t depth = 0;
  std::size_t begin = 0;
  std::uint32_t ref_mark = 0, diag_mark = 0, cte_mark = 0, item_mark = 0;
  std::uint32_t visible_mark = 0, target_mark = 0, qualifier_mark = 0;
  std::uint32_t block_mark = 0;
  Kw head = Kw::kNone;
  bool in_routine = false;
  bool in_trigger = false;
  bool wants_query = false;  // its grammar expects a query next
  bool has_query = false;    // a query or VALUES was read on its level
  bool from_first = false;
  bool insert_all = false;
  bool output_seen = false;
  bool on_seen = false;
  bool to_seen = false;
  bool using_seen = false;
  bool update_list = false;  // UPDATE's table list, before SET
  bool routine_as = false;   // CREATE FUNCTION ... AS seen
  bool trigger = false;      // CREATE TRIGGER
  bool copy_into = false;
  std::int32_t copy_target = -1;
  std::int32_t create_target = -1;  // role decided at the end
  std::int32_t alter_target = -1;
  std::size_t body_begin = 0, body_end = 0;  // a routine's dollar body
  bool has_body = false;
  bool body_language_ok = true;
};

struct Block {
  bool routine = false;
  bool trigger = false;
};

struct Body {
  std::size_t resume = 0;  // where the enclosing text goes on
  std::size_t limit = 0;
  std::string_view delimiter;
  std::uint32_t stmt_mark = 0;
  std::uint32_t block_mark = 0;
  std::uint32_t depth = 0;
  bool routine = false;
};

// The scanner's stacks. A caller that keeps them from script to script
// spares their allocation on each one.
struct ScannerStacks {
  std::vector<Frame> frames;
  std::vector<Stmt> stmts;
  std::vector<Item> items;
  std::vector<CteDef> cte_defs;
  std::vector<std::uint32_t> visible;   // CTE definitions in scope
  std::vector<std::int32_t> targets;    // DELETE/UPDATE/MERGE targets
  std::vector<std::string_view> qualifiers;  // SET a.x = ...: "a"
  std::vector<std::int32_t> dropped;
  std::vector<Block> blocks;
  std::vector<Body> bodies;

  void Clear();
  // Frees the stacks that a large script made large, so that keeping them
  // holds no more than a small script needs.
  void ReleaseLarge();

 private:
  template <typename F>
  void ForEach(F f) {
    f(frames), f(stmts), f(items), f(cte_defs), f(visible), f(targets);
    f(qualifiers), f(dropped), f(blocks), f(bodies);
  }
};

class Scanner {
 public:
  // `stacks` are cleared, then used for this script. `pass_quiet`: whether
  // runs of tokens that change nothing are passed in bulk (Lexer::PassQuiet)
  // rather than read one by one; the answer is the same either way.
  Scanner(std::string_view script, ScriptReferences& out,
          ScannerStacks& stacks, bool pass_quiet = true);
  void Run();

  // The bytes the tokens spanned, re-reads included (see Lexer::BytesRead).
  std::size_t BytesRead() const { return lexer_.BytesRead(); }

 private:
  // Tokens.
  const Token& Peek(std::size_t k = 0);
  Token Take();
  void Unread();  // forgets the lookahead, before a Seek
  std::string_view Text(const Token& t) const;
  bool IsWord(const Token& t, std::string_view upper) const;
  bool AtNameStart(const Token& t) const;
  void Diagnose(std::size_t offset, std::string_view message);
  void UpdateQuiet();
  QuietRules QuietRulesHere();

  // Statements, blocks and bodies.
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
  void ResolveTargets();
  void ResolveUpdateList();

  // Statement heads and their keywords.
  void SetKind(Kw head);
  void DispatchHead(const Token& t);
  void InsertHead();
  void UpdateHead();
  void DeleteHead();
  void MergeHead();
  void CreateHead();
  void AlterHead();
  void DropHead();
  void CopyHead();
  void CommentHead();
  void MaintenanceHead(Kw head);
  void ExplainHead();
  void UnloadHead();
  void SkipTop();
  void OnStatementKeyword(const Token& t, bool& handled);
  bool OnOutputInto(const Token& t);
  bool OnCreateKeyword(const Token& t);
  bool OnRoutineKeyword(const Token& t);
  void OpenRoutineBlock(const Token& t);
  bool OnAlterKeyword(const Token& t);
  bool OnCopyKeyword(const Token& t);
  void GrantOn();

  // Frames and queries.
  Frame& Top() { return frames_.back(); }
  Stmt& Cur() { return stmts_.back(); }
  bool AtStatementLevel() { return frames_.size() == Cur().frame + 1; }
  void Push(FrameKind kind, std::size_t open);
  void Pop();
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
  void MakeVisible(std::uint32_t def);
  void OnSelectInto();

  // Names and references.
  std::string_view Slice(const NameSpan& n) const;
  NameSpan SpanOf(const Token& t) const;
  NameSpan ReadName(Token first);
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
  std::vector<Stmt>& stmts_;
  std::vector<Item>& items_;
  std::vector<CteDef>& cte_defs_;
  std::vector<std::uint32_t>& visible_;
  std::vector<std::int32_t>& targets_;
  std::vector<std::string_view>& qualifiers_;
  std::vector<std::int32_t>& dropped_;
  std::vector<Block>& blocks_;
  std::vector<Body>& bodies_;
  std::string_view delimiter_;
  bool pass_quiet_ = true;
};

}  // namespace sqltables::refs

#endif  // SQLTABLES_CORE_REFERENCES_SCANNER_SCANNER_H
