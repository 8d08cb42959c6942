// Qualified names: one key per table. The parts of each table reference
// folded as its dialect folds them, and the levels the name leaves out
// filled from the session's database and schema, which the caller gives
// and the script's own USE and SET statements move on.
#ifndef SQLTABLES_CORE_REFERENCES_QUALIFIED_NAMES_H
#define SQLTABLES_CORE_REFERENCES_QUALIFIED_NAMES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "references/references.h"

namespace sqltables {

enum class Dialect : std::uint8_t {
  kGeneric, kPostgres, kRedshift, kSnowflake, kOracle, kDb2, kMysql,
  kMariadb, kTsql, kBigquery, kSpark, kDatabricks, kTrino, kHive, kDuckdb,
  kSqlite,
};

// How every part is folded, quoted or not: as the dialect folds it, or
// one rule for all (a case-sensitive collation, a lower-cased catalog).
enum class Fold : std::uint8_t { kDialect, kLower, kUpper, kWritten };

struct NameOptions {
  Dialect dialect = Dialect::kGeneric;
  // The session's current database (catalog, project) and schema
  // (dataset) when the script begins; empty when not known. They fold as
  // unquoted parts do.
  std::string_view database;
  std::string_view schema;
  Fold fold = Fold::kDialect;
};

// The qualified names of one script's references. Every part is a view
// into `text`, so that a caller that keeps the object allocates nothing
// per reference in steady state.
struct QualifiedNames {
  struct Span {
    std::size_t offset = 0;
    std::size_t length = 0;
  };
  struct Name {
    std::size_t first_part = 0;  // parts[first_part, +part_count)
    std::uint32_t part_count = 0;  // 0: not a table, so no qualified name
    bool temporary = false;
  };
  struct Defaults {
    Span database, schema;
    bool has_database = false;
    bool has_schema = false;
  };

  std::vector<Name> names;           // one per reference, in their order
  std::vector<Defaults> statements;  // the defaults in force at each
  std::vector<Span> parts;
  std::string text;

  std::string_view View(Span span) const {
    return std::string_view(text).substr(span.offset, span.length);
  }
  std::string_view Part(const Name& name, std::size_t i) const {
    return View(parts[name.first_part + i]);
  }
};

// Fills `out` for `refs`, the references of `script`, reusing its capacity.
void QualifyNames(std::string_view script, const ScriptReferences& refs,
                  const NameOptions& options, QualifiedNames& out);

// Qualifies a script's references one at a time, for a caller that takes
// them from a ReferenceSink rather than holding them all. It is told every
// statement of the script in order (Statement), each before the
// references of it, which come in their order; a reference of a statement
// it has moved past takes the session of the last one it was told.
class NameQualifier {
 public:
  NameQualifier(std::string_view script, const NameOptions& options);
  ~NameQualifier();
  NameQualifier(const NameQualifier&) = delete;
  NameQualifier& operator=(const NameQualifier&) = delete;

  // Moves on to the statement `info`, the one after the last it was told.
  void Statement(const StatementInfo& info);
  // The defaults in force at that statement: false when not known.
  bool Database(std::string_view& name) const;
  bool Schema(std::string_view& name) const;

  // The qualified name of `ref`, of the statement last told: names[0] of
  // what it returns, valid until the next call.
  const QualifiedNames& Qualify(const Reference& ref);

  // Qualify(ref), but for a name that LongQualifiedName makes (is_long
  // then true): names[0] then holds no part, only its temporary flag.
  const QualifiedNames& QualifyUnlessLong(const Reference& ref, bool& is_long);

  // Qualify(ref) after telling the statements of `statements` (the
  // script's, read first) up to ref's own, those before told already.
  const QualifiedNames& Qualify(const std::vector<StatementInfo>& statements,
                                const Reference& ref);

 private:
  struct State;
  State* state_;
};

// The qualified name of a table's reference of more parts than a full
// name has, and more than kHeldParts: its own parts, each folded, made one
// at a time, so that a name of any length is written without holding it
// split.
class LongQualifiedName {
 public:
  static constexpr std::size_t kHeldParts = 16;
  using EachPart = void (*)(void* context, std::string_view part);

  // `ref` and `options` must outlive the object.
  LongQualifiedName(const Reference& ref, const NameOptions& options, bool temporary)
      : ref_(ref), options_(options), temporary_(temporary) {}
  // It views what the call it is handed in holds.
  LongQualifiedName(const LongQualifiedName&) = delete;
  LongQualifiedName& operator=(const LongQualifiedName&) = delete;

  bool temporary() const { return temporary_; }
  // Gives `each` every part in order, each valid for its call.
  void ForEachPart(EachPart each, void* context) const;
  template <typename Each>
  void ForEachPart(Each&& each) const {
    using Callable = std::remove_reference_t<Each>;
    ForEachPart([](void* c, std::string_view part) { (*static_cast<Callable*>(c))(part); },
                static_cast<void*>(&each));
  }

 private:
  const Reference& ref_;
  const NameOptions& options_;
  bool temporary_;
};

// Takes what FindQualifiedReferences finds.
class QualifiedSink {
 public:
  virtual ~QualifiedSink() = default;
  // Each statement, once it has ended, with its CTEs (`ctes` holds
  // info.cte_count) and the defaults in force at it (null where none is).
  virtual void Statement(const StatementInfo&, const CteName*, const std::string_view*,
                         const std::string_view*) {}
  // Each reference, in order: a table's with its qualified name
  // (names->names[0]), any other's with null. Valid for the call only.
  virtual void QualifiedReference(const Reference& ref, const QualifiedNames* names) = 0;
  // Asked after each statement of the script itself: false stops the
  // reading there, and the second reading then ends at the same statement
  // unasked. While the first did not stop, the second asks again (for a
  // cancel that comes meanwhile).
  virtual bool KeepGoing() { return true; }
};

// Reads `script` twice: the first reading tells `sink` every statement,
// the second every reference, qualified as QualifyNames qualifies it.
// Neither reading holds the script's statements or references: the
// qualifier is told each statement as it ends, and the references of it,
// which come before its end, wait for it; a statement of more than 4,096
// references is kept from the first reading, so that its references are
// qualified as they come, and so are the statements of a routine's BEGIN
// ... END block and its definition, which ends only with the block.
void FindQualifiedReferences(std::string_view script, const NameOptions& options,
                             QualifiedSink& sink);

// A QualifiedSink that takes the longest names part by part.
class QualifiedPartsSink : public QualifiedSink {
 public:
  // A table's reference whose qualified name LongQualifiedName makes, in
  // place of QualifiedReference. Valid for the call only.
  virtual void LongQualifiedReference(const Reference& ref, const LongQualifiedName& name) = 0;
};

// FindQualifiedReferences, with no name held split: a script of any shape
// then costs the sink what it keeps.
void FindQualifiedReferences(std::string_view script, const NameOptions& options,
                             QualifiedPartsSink& sink);

// The parts of `name` joined by dots, a part that holds a dot, a blank or
// a double quote written between double quotes ("a b" gives "a b" quoted).
void AppendQualifiedName(const QualifiedNames& names,
                         const QualifiedNames::Name& name, std::string& out);
// One part of it, after a dot unless it is the first.
void AppendQualifiedPart(std::string_view part, bool first, std::string& out);

// "generic", "postgres", ...; false for a name that is none of them.
const std::vector<std::string_view>& DialectNames();
std::string_view DialectName(Dialect dialect);
bool ParseDialect(std::string_view name, Dialect& dialect);

// "lower", "upper", "written" (kDialect has no name: it is the default).
const std::vector<std::string_view>& FoldNames();
bool ParseFold(std::string_view name, Fold& fold);

// The names joined by ", ", as a message lists the known ones.
std::string ListOfNames(const std::vector<std::string_view>& names);

}  // namespace sqltables

#endif  // SQLTABLES_CORE_REFERENCES_QUALIFIED_NAMES_H
