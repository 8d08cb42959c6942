// The session as a script moves it: the database and schema in force at
// each statement, from the caller's and the script's USE and SET
// statements, and the databases DuckDB's names may begin with.
#ifndef SQLTABLES_CORE_REFERENCES_QUALIFY_SESSION_H
#define SQLTABLES_CORE_REFERENCES_QUALIFY_SESSION_H

#include <string>
#include <string_view>
#include <vector>

#include "references/qualified_names.h"
#include "references/qualify/dialects.h"
#include "references/qualify/head.h"

namespace sqltables::qualify {

class Session {
 public:
  using Span = QualifiedNames::Span;
  using Defaults = QualifiedNames::Defaults;

  // Names are kept in `text`, which the caller's results hold too.
  Session(Dialect dialect, const NameOptions& options, std::string& text);

  // The defaults in force.
  const Defaults& InForce() const { return now_; }

  // Reads a statement of the script itself (not of a routine's body):
  // one that moves the defaults moves them for the statements after it.
  void Read(std::string_view script, const StatementInfo& info);

  // DuckDB: whether `folded`, a name's first part, is a database the
  // session knows (the caller's, one attached or used), so that a.b is
  // a.main.b.
  bool KnowsDatabase(std::string_view folded) const;

 private:
  // The statements that move something, by their first word.
  void Use(const Head& h);
  void Set(const Head& h);
  void Reset(const Head& h);
  void AlterSession(const Head& h);
  void SelectSetConfig(const Head& h);
  void CreateDatabase(const Head& h);
  void Attach(const Head& h);

  // The search_path entries from token i on (names, strings holding lists
  // of names, DEFAULT): its first schema that is not a system one.
  void SearchPath(const Head& h, std::size_t i);
  // A list of names in a string ('a, "B"'); true when one was taken.
  bool SearchPathList(std::string_view list);
  // One entry: taken (true) unless it names a system schema.
  bool SearchPathEntry(std::string_view name);

  // Sets from a name of one part (`one` says what it names) or two
  // (database.schema). `string` names a quoted spelling.
  enum class Level { kDatabase, kSchema };
  void SetFromName(std::string_view name, Level one, bool string = false);
  void SetFromValue(const Head& h, std::size_t i, Level one);
  void SetDatabase(Span database);
  void SetSchema(Span schema);
  void ClearSchema() { now_.has_schema = false; }
  // A fixed name such as PUBLIC, main or default, folded as unquoted.
  Span Fixed(std::string_view name);
  // Folds `name`'s parts into the text; returns how many.
  std::size_t FoldedParts(std::string_view name, bool string, Span* parts,
                          std::size_t max);
  void Know(Span database);

  Dialect dialect_;
  const DialectRules& rules_;
  Fold fold_;
  std::string& text_;
  Defaults caller_;
  Defaults now_;
  std::vector<Span> databases_;  // DuckDB's
};

}  // namespace sqltables::qualify

#endif  // SQLTABLES_CORE_REFERENCES_QUALIFY_SESSION_H
