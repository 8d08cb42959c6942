// The scanner's scopes, each kept on a stack of its own rather than on the
// call stack, so that no nesting can exhaust it: the frames of parentheses
// and query levels, the statements (more than one open inside routine
// blocks and bodies), the FROM items and CTEs that names may refer to, the
// targets that the end of a statement resolves, and the blocks and bodies
// of routines. Every part of the scanner reads and pushes them; marks
// (`*_mark`) say how far a stack reached when a scope opened, so that
// closing the scope cuts the stack back to it.
#ifndef SQLTABLES_CORE_REFERENCES_SCANNER_SCOPES_H
#define SQLTABLES_CORE_REFERENCES_SCANNER_SCOPES_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "references/keywords.h"
#include "references/scanner/growing_array.h"
#include "references/references.h"

namespace sqltables::refs {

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
  // A run of parentheses opened one right after another, each holding only
  // the next ("(((("), is one frame: `repeats` more than the first, whose
  // "(" is at `open`; the frame's state is the innermost's.
  std::uint32_t repeats = 0;
  std::size_t open = 0;
  // A chain of CTEs each the first of the one before's body ("with a as
  // (with b as (...") is one frame too: `repeats` levels outside this
  // one, the distance from each one's "(" to the next's in
  // ScannerStacks::chain_opens; `open` is this level's own.
  bool chain = false;

  // Where the "(" of the innermost frame of the run stands.
  std::size_t Open() const { return chain ? open : open + repeats; }

  bool operator==(const Frame&) const = default;
};

// A run's frame as it was when its second "(" opened, which each frame of
// the run but the innermost is: what closing the innermost brings back. A
// chain's levels differ from it only in their CTE, one more a level, their
// depth, one more a level, and their "(".
struct ParenRun {
  std::uint32_t frame = 0;  // the frame's index
  Frame outer;
  std::uint32_t opens_mark = 0;  // chain_opens when the chain began
};

struct Item {
  std::string_view alias;  // empty when none
  std::string_view last;   // the last part of its name; empty for a query
  std::int32_t ref = -1;
  std::uint32_t stmt_level = 0;  // 1 when on the statement's own level
  bool target_list = false;      // UPDATE a JOIN b: before SET
};

// A CTE in scope: its index among the script's CTEs (ScriptReferences::
// ctes, whose entries give its name) and, once its body is read, the one
// table that body reads (-1: none, -2: more than one).
struct VisibleCte {
  std::uint32_t def = 0;
  std::int32_t single_table = -1;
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
  // The routine's definition whose BEGIN opened the block: its statement
  // spans the block too, up to the block's END.
  std::int32_t owner = -1;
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
  std::vector<ParenRun> runs;
  std::vector<Stmt> stmts;
  std::vector<Item> items;
  // The script's CTEs not yet handed out (ScriptReferences::ctes once
  // the reading ends, when it holds its results).
  GrowingArray<CteName> ctes;
  GrowingArray<std::uint32_t> chain_opens;  // see Frame::chain
  std::vector<VisibleCte> visible;       // CTE definitions in scope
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
    f(frames), f(runs), f(stmts), f(items), f(ctes), f(chain_opens), f(visible);
    f(targets);
    f(qualifiers), f(dropped), f(blocks), f(bodies);
  }
};

}  // namespace sqltables::refs

#endif  // SQLTABLES_CORE_REFERENCES_SCANNER_SCOPES_H
