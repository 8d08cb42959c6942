// Table references: every table a SQL script reads or writes, in every
// clause, found from the text alone. Any bytes are a script; nothing is
// refused or thrown, and the result holds views into the script.
#ifndef SQLTABLES_CORE_REFERENCES_REFERENCES_H
#define SQLTABLES_CORE_REFERENCES_REFERENCES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sqltables {

enum class RefRole : std::uint8_t { kRead, kWrite, kDdl };

enum class RefKind : std::uint8_t {
  kTable,     // a table or view
  kCte,       // a CTE of the statement, or a trigger's pseudo-table
  kFunction,  // a table function: unnest(...), generate_series(...)
  kVariable,  // @t, :t
  kPath,      // a path into an earlier item: from t, t.items
  kLocation,  // a stage, file or URL
};

// The clause of the statement's own level through which a reference is
// reached.
enum class RefClause : std::uint8_t {
  kFrom, kJoin, kWhere, kSelect, kHaving, kOn, kWith, kInto, kUsing, kSet,
  kValues, kOther,
};

// How the name is spelled: parts joined by dots, a string literal standing
// for a table or file, or IDENTIFIER('a.b') whose string holds the parts.
// How a name is written: dotted parts; a string; IDENTIFIER('a.b'), whose
// string holds the parts; or an expression that only running the script
// could make a name of (IDENTIFIER($v), IDENTIFIER('a' || :b)), its one
// part the expression as written.
enum class NameForm : std::uint8_t { kParts, kString, kIdentifierString, kExpression };

struct Reference {
  std::uint32_t statement = 0;  // index in the script, from 0
  std::uint32_t depth = 0;      // 0 at the statement's own query
  RefRole role = RefRole::kRead;
  RefKind kind = RefKind::kTable;
  RefClause clause = RefClause::kOther;
  NameForm form = NameForm::kParts;
  // The name as it stands in the script: script.substr(offset, length).
  // Blanks and comments around its dots are part of these bytes.
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string_view text;
  std::string_view alias;  // empty when there is none
  bool has_alias = false;
};

struct StatementInfo {
  std::size_t offset = 0;
  std::size_t length = 0;
  // The first keyword after the statement's WITH clause, in lower case
  // ("select", "insert", ...); empty when there is none.
  std::string_view kind;
  std::size_t first_cte = 0;  // the statement's CTEs: ctes[first_cte, +cte_count)
  std::size_t cte_count = 0;
  // A statement of a routine's body (BEGIN ... END, or a dollar-quoted
  // body), which runs when the routine is called, not in the script.
  bool in_routine = false;
};

struct CteName {
  std::string_view text;
  std::size_t offset = 0;
};

struct Diagnostic {
  std::size_t offset = 0;
  std::string_view message;  // a static text
};

struct ScriptReferences {
  std::vector<Reference> references;  // in order of appearance
  std::vector<StatementInfo> statements;
  std::vector<CteName> ctes;
  std::vector<Diagnostic> diagnostics;
};

// Fills `out` with the references of `script`, reusing its capacity: a
// caller that keeps `out` allocates nothing per reference in steady state.
// Time is linear in the script and stack use bounded whatever the nesting.
void FindReferences(std::string_view script, ScriptReferences& out);

ScriptReferences FindReferences(std::string_view script);

// Told after each statement of the script itself (not of a routine's body)
// is read, with what was found so far; false stops the reading there, and
// `out` holds the statements read up to it. For a host that must honour a
// cancellation within a long script: the check costs nothing per token.
using ContinueReading = bool (*)(void* context, const ScriptReferences& so_far);
void FindReferences(std::string_view script, ScriptReferences& out,
                    ContinueReading keep_going, void* context);

// Takes a script's results as the reading makes them final, so that a
// caller need not hold them all: a script of any size then costs what the
// reading keeps to decide (a few bytes a byte at most) rather than what
// it finds. Each kind comes in the order FindReferences gives it, in
// batches; a statement comes once it has ended, with its CTEs. Indices
// (Reference::statement, StatementInfo::first_cte) count from the start of
// the script, as in ScriptReferences. What a call hands over is valid for
// that call only.
class ReferenceSink {
 public:
  virtual ~ReferenceSink() = default;
  virtual void References(const Reference* refs, std::size_t count) = 0;
  // `ctes` holds the statement's info.cte_count CTEs.
  virtual void Statement(const StatementInfo& info, const CteName* ctes) = 0;
  virtual void Diagnostics(const Diagnostic* diagnostics, std::size_t count) = 0;
  // Asked after each statement of the script itself, as ContinueReading
  // is: false stops the reading there.
  virtual bool KeepGoing() { return true; }
};

// Hands the results of `script` to `sink` as they become final: the same
// references, statements and diagnostics, in the same order, as the forms
// above give. Results are held only while the reading may still change
// them: the statement they stand in (up to 65,536 references or
// diagnostics of it), the body of a CTE, the items a later name may refer to.
void FindReferences(std::string_view script, ReferenceSink& sink);

// "read", "write", "ddl"; "table", "cte", ...; "from", "join", ...
std::string_view RoleName(RefRole role);
std::string_view KindName(RefKind kind);
std::string_view ClauseName(RefClause clause);

// The name as written, quotes kept, with the blanks and comments around its
// dots removed ("db . t" gives "db.t").
std::string DisplayName(const Reference& ref);

// DisplayName(ref) appended to `out`, without an allocation of its own when
// the name holds no blank or comment.
void AppendDisplayName(const Reference& ref, std::string& out);

// Appends the name's parts to `parts`, quotes removed and doubled quotes made
// single, case as written; a string's content is one part, and the string of
// IDENTIFIER('a.b') gives its dotted parts.
void AppendNameParts(const Reference& ref, std::vector<std::string>& parts);

// Gives `each` the parts AppendNameParts appends, one at a time, each
// valid for its call: a name of any length without its parts held.
void ForEachNamePart(const Reference& ref, void (*each)(void* context, std::string_view part),
                     void* context);
template <typename Each>
void ForEachNamePart(const Reference& ref, Each&& each) {
  using Callable = std::remove_reference_t<Each>;
  ForEachNamePart(
      ref, [](void* c, std::string_view part) { (*static_cast<Callable*>(c))(part); },
      static_cast<void*>(&each));
}

// True when the name is its parts and dots alone (no quote, blank or
// comment): its display name is `text` and its parts are `text` split at
// the dots, so a writer may take both without copying.
bool IsPlainName(const Reference& ref);

// True for a plain name whose bytes are printable ASCII other than the
// backslash: text that JSON and most other outputs take as it stands.
bool IsPlainAsciiName(const Reference& ref);

}  // namespace sqltables

#endif  // SQLTABLES_CORE_REFERENCES_REFERENCES_H
