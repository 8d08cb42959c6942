// QualifyNames: one pass over the references in script order, the session
// and the temporary tables moving on statement by statement.
#include <algorithm>
#include <span>
#include <vector>

#include "references/qualified_names.h"
#include "references/qualify/dialects.h"
#include "references/qualify/parts.h"
#include "references/qualify/session.h"
#include "references/qualify/temporary.h"
#include "text/ascii.h"

namespace sqltables {
namespace {

using qualify::Case;
using qualify::DialectRules;
using qualify::Part;
using qualify::Temporary;
using Span = QualifiedNames::Span;

class Qualifier {
 public:
  // Parts go to `out`'s text; the session's names to `session_text`,
  // which may be that same text.
  Qualifier(std::string_view script, const NameOptions& options,
            QualifiedNames& out, std::string& session_text)
      : script_(script), options_(options),
        rules_(qualify::RulesOf(options.dialect)), out_(out),
        session_text_(session_text),
        session_(options.dialect, options, session_text), temporary_(rules_) {}

  // A name of more than LongQualifiedName::kHeldParts parts, kept as
  // written, is then not split into `out`: WrittenWhole() tells so.
  void AllowLongNames(bool allow) { allow_long_ = allow; }
  bool WrittenWhole() const { return written_whole_; }

  // All of a script's references, statement by statement.
  void Run(const ScriptReferences& refs);

  // One statement, its references in their order between its Begin and
  // its End.
  void Begin(const StatementInfo& info) { temporary_.BeginStatement(script_, info); }
  void One(const sqltables::Reference& ref, QualifiedNames::Name& name, bool drops);
  void End(const StatementInfo& info) {
    temporary_.EndStatement();
    session_.Read(script_, info);
  }
  const QualifiedNames::Defaults& InForce() const { return session_.InForce(); }

 private:
  void Reference(const sqltables::Reference& ref, QualifiedNames::Name& name,
                 Temporary created);
  // The parts of the name in `parts_`, folded; false when the name is
  // written so that no default may stand before it.
  bool FoldedParts(const sqltables::Reference& ref);
  // A long name's first and last parts alone in `parts_`, folded, when it
  // has more than kHeldParts: what the rules look at of such a name.
  bool LongNameEnds(const sqltables::Reference& ref);
  void AppendFolded(const Part& p, std::string& text);
  std::size_t PartCount() const { return long_ ? long_count_ : parts_.size(); }
  Temporary TemporaryOf(const sqltables::Reference& ref, Temporary created);
  void PutTemporary(Temporary how);
  void PutQualified();
  // Appends `span`, or a fixed name folded as unquoted, to the name.
  void Put(Span span) { out_.parts.push_back(span); }
  // A default of the session: its bytes copied when they are kept apart.
  void PutDefault(Span span) {
    if (&session_text_ == &out_.text) {
      Put(span);
      return;
    }
    Put({out_.text.size(), span.length});
    out_.text.append(session_text_, span.offset, span.length);
  }
  // The name's own parts, as they were folded.
  void PutWritten() {
    if (long_) {
      written_whole_ = true;
      return;
    }
    for (const Part& p : parts_) Put({p.offset, p.length});
  }
  void PutFixed(std::string_view name);
  std::string_view View(const Part& p) const {
    return std::string_view(out_.text).substr(p.offset, p.length);
  }
  bool IsTemporaryPrefix(std::string_view first) const;

  std::string_view script_;
  const NameOptions& options_;
  const DialectRules& rules_;
  QualifiedNames& out_;
  std::string& session_text_;
  qualify::Session session_;
  qualify::TemporaryTables temporary_;
  std::vector<Part> parts_;  // the parts of the reference being qualified
  bool allow_long_ = false;
  bool long_ = false;          // parts_ holds its first and last parts only
  std::size_t long_count_ = 0;
  bool written_whole_ = false;
  std::string scratch_;
};

void Qualifier::Run(const ScriptReferences& found) {
  const auto& refs = found.references;
  const std::size_t statements = found.statements.size();
  out_.names.assign(refs.size(), QualifiedNames::Name());
  out_.statements.resize(statements);
  // The references by statement, in order of appearance within each: they
  // come so, but for those of a body read after its statement (UNLOAD's
  // string). A counting sort, into lists kept from script to script.
  thread_local std::vector<std::size_t> starts, order;
  starts.assign(statements + 2, 0);
  for (const sqltables::Reference& r : refs) {
    ++starts[std::min<std::size_t>(r.statement, statements) + 2];
  }
  for (std::size_t s = 2; s < starts.size(); ++s) starts[s] += starts[s - 1];
  order.resize(refs.size());
  for (std::size_t i = 0; i < refs.size(); ++i) {
    order[starts[std::min<std::size_t>(refs[i].statement, statements) + 1]++] = i;
  }
  for (std::size_t s = 0; s < statements; ++s) {
    const StatementInfo& info = found.statements[s];
    out_.statements[s] = InForce();
    Begin(info);
    const bool drops = info.kind == "drop";
    for (std::size_t k = starts[s]; k < starts[s + 1]; ++k) {
      One(refs[order[k]], out_.names[order[k]], drops);
    }
    End(info);
  }
}

void Qualifier::One(const sqltables::Reference& r, QualifiedNames::Name& name,
                    bool drops) {
  written_whole_ = false;
  const Temporary created = temporary_.CreatedBy(script_, r);
  if (r.kind != RefKind::kTable) return;
  Reference(r, name, created);
  if (drops && r.role == RefRole::kDdl && !parts_.empty()) {
    temporary_.DropAfterStatement(View(parts_.back()));
  }
}

void Qualifier::Reference(const sqltables::Reference& ref,
                          QualifiedNames::Name& name, Temporary created) {
  name.first_part = out_.parts.size();
  const bool takes_defaults = FoldedParts(ref);
  const Temporary how = TemporaryOf(ref, created);
  if (how != Temporary::kNone) {
    name.temporary = true;
    if (how == Temporary::kExplicit) {
      // Written in its temporary place, it takes no defaults; DuckDB's
      // temp.t is temp.main.t, as any a.b whose a is a database it knows.
      if (rules_.attached_databases) {
        PutQualified();
      } else {
        PutWritten();
      }
    } else if (rules_.temp_place != qualify::TempPlace::kAsAnyTable) {
      PutTemporary(how);
    } else {
      PutQualified();
    }
  } else if (takes_defaults) {
    PutQualified();
  } else {
    PutWritten();
  }
  name.part_count = static_cast<std::uint32_t>(out_.parts.size() - name.first_part);
}

bool Qualifier::FoldedParts(const sqltables::Reference& ref) {
  parts_.clear();
  long_ = false;
  // More parts than any full name: kept as written, so the rules look at
  // no part but the first and the last.
  if (allow_long_ && qualify::MostParts(ref) > LongQualifiedName::kHeldParts &&
      LongNameEnds(ref)) {
    return false;
  }
  qualify::SplitReference(ref, rules_.splits_quoted_dots, out_.text, parts_);
  bool takes_defaults = ref.form != NameForm::kString &&
                        ref.form != NameForm::kExpression;
  for (const Part& p : parts_) {
    // A template's parts are what the template makes: neither folded nor
    // put after defaults.
    if (p.literal) takes_defaults = false;
    qualify::FoldNamePart(p, rules_, options_.fold, out_.text);
  }
  return takes_defaults;
}

void Qualifier::AppendFolded(const Part& p, std::string& text) {
  Part folded = p;
  folded.offset = text.size();
  text.append(scratch_, p.offset, p.length);
  qualify::FoldNamePart(folded, rules_, options_.fold, text);
  parts_.push_back(folded);
}

bool Qualifier::LongNameEnds(const sqltables::Reference& ref) {
  qualify::PartSplitter splitter(ref, rules_.splits_quoted_dots);
  Part first, part;
  std::size_t count = 0;
  scratch_.clear();
  while (splitter.Next(scratch_, part)) {
    if (++count == 1) {
      first = part;
      continue;
    }
    // The first part stays at the front of the scratch text, the last
    // after it.
    if (count > 2) {
      scratch_.erase(first.length, part.offset - first.length);
      part.offset = first.length;
    }
  }
  const bool is_long = count > LongQualifiedName::kHeldParts;
  if (is_long) {
    AppendFolded(first, out_.text);
    AppendFolded(part, out_.text);
    long_ = true;
    long_count_ = count;
  }
  // A part of megabytes is not kept for the names after it.
  if (scratch_.capacity() > (std::size_t{1} << 20)) std::string().swap(scratch_);
  return is_long;
}

bool Qualifier::IsTemporaryPrefix(std::string_view first) const {
  if (rules_.temp_place == qualify::TempPlace::kSchemaPrefix) {
    const std::string_view prefix =
        rules_.temp_prefix.substr(0, rules_.temp_prefix.find('.'));
    if (EqualsIgnoringAsciiCase(first, prefix)) return true;
  }
  return !rules_.global_temp_prefix.empty() &&
         EqualsIgnoringAsciiCase(first, rules_.global_temp_prefix);
}

Temporary Qualifier::TemporaryOf(const sqltables::Reference& ref,
                                 Temporary created) {
  if (parts_.empty() || ref.form == NameForm::kString) return Temporary::kNone;
  const std::string_view last = View(parts_.back());
  // SQL Server's #t and ##t, also when written tempdb..#t.
  if (rules_.hash_temporary) {
    return !last.empty() && last.front() == '#' ? Temporary::kLocal
                                                : Temporary::kNone;
  }
  if (created != Temporary::kNone) {
    temporary_.Add(last, created);
    return created;
  }
  if (PartCount() == 1) {
    return temporary_.Empty() ? Temporary::kNone : temporary_.Find(last);
  }
  // pg_temp.t, temp.t, global_temp.v: temporary as written.
  return IsTemporaryPrefix(View(parts_.front())) ? Temporary::kExplicit
                                                 : Temporary::kNone;
}

void Qualifier::PutFixed(std::string_view name) {
  const Span span{out_.text.size(), name.size()};
  out_.text.append(name);
  qualify::FoldCase(out_.text.data() + span.offset, span.length,
                    qualify::CaseOf(rules_, options_.fold, false));
  Put(span);
}

void Qualifier::PutTemporary(Temporary how) {
  const Part& last = parts_.back();
  std::string_view prefix;
  if (how == Temporary::kGlobal && !rules_.global_temp_prefix.empty()) {
    prefix = rules_.global_temp_prefix;
  } else if (rules_.temp_place == qualify::TempPlace::kSchemaPrefix &&
             (how == Temporary::kDeclared || !rules_.prefix_declared_only)) {
    prefix = rules_.temp_prefix;
  }
  while (!prefix.empty()) {
    const std::size_t dot = prefix.find('.');
    PutFixed(prefix.substr(0, dot));
    prefix = dot == std::string_view::npos ? std::string_view() : prefix.substr(dot + 1);
  }
  Put({last.offset, last.length});
}

// The name's levels filled from the defaults in force, outermost first.
void Qualifier::PutQualified() {
  const std::size_t n = PartCount();
  if (n > rules_.levels + rules_.optional_levels) {
    PutWritten();  // more parts than a full name: kept whole
    return;
  }
  const QualifiedNames::Defaults& d = session_.InForce();
  // Which defaults stand before the table, outermost first.
  Span levels[2];
  bool present[2] = {false, false};
  std::size_t count = rules_.levels;  // the table's own level included
  if (rules_.database_fills_optional) {
    // Oracle's service, Db2's database: a level only when given.
    if (d.has_database) {
      levels[0] = d.database;
      present[0] = true;
      levels[1] = d.schema;
      present[1] = d.has_schema;
      count = 3;
    } else {
      levels[0] = d.schema;
      present[0] = d.has_schema;
    }
  } else if (rules_.levels == 2) {
    levels[0] = d.has_schema ? d.schema : d.database;
    present[0] = d.has_schema || d.has_database;
  } else {
    levels[0] = d.database;
    present[0] = d.has_database;
    levels[1] = d.schema;
    present[1] = d.has_schema;
  }
  // DuckDB: a.b is a.main.b when a is a database it knows.
  if (n == 2 && rules_.attached_databases &&
      session_.KnowsDatabase(View(parts_.front()))) {
    Put({parts_[0].offset, parts_[0].length});
    PutFixed("main");
    Put({parts_[1].offset, parts_[1].length});
    return;
  }
  if (n < count) {
    // Fill the missing levels from the innermost out, up to the first
    // default absent: the name stays as short as what is known.
    const std::size_t missing = count - n;
    std::size_t from = missing;
    while (from > 0 && present[from - 1]) --from;
    for (std::size_t k = from; k < missing; ++k) PutDefault(levels[k]);
  }
  for (std::size_t k = 0; k < n; ++k) {
    // a..b: the empty middle is the schema's level.
    if (k == n - 2 && n >= 3 && parts_[k].length == 0 &&
        (rules_.middle_takes_schema || !rules_.fixed_middle.empty())) {
      if (!rules_.fixed_middle.empty()) {
        PutFixed(rules_.fixed_middle);
        continue;
      }
      if (d.has_schema) {
        PutDefault(d.schema);
        continue;
      }
    }
    Put({parts_[k].offset, parts_[k].length});
  }
}

bool NeedsQuotes(std::string_view part) {
  for (const char c : part) {
    if (c == '.' || c == '"' || c == ' ' || c == '\t' || c == '\n' ||
        c == '\r' || c == '\f' || c == '\v') {
      return true;
    }
  }
  return false;
}

}  // namespace

void QualifyNames(std::string_view script, const ScriptReferences& refs,
                  const NameOptions& options, QualifiedNames& out) {
  out.names.clear();
  out.statements.clear();
  out.parts.clear();
  out.text.clear();
  Qualifier(script, options, out, out.text).Run(refs);
}

struct NameQualifier::State {
  State(std::string_view script, const NameOptions& given)
      : options(given), qualifier(script, options, names, session_text) {}
  NameOptions options;
  QualifiedNames names;
  std::string session_text;
  Qualifier qualifier;
  StatementInfo statement;
  long told = -1;  // statements told so far, less one
  bool drops = false;
};

NameQualifier::NameQualifier(std::string_view script, const NameOptions& options)
    : state_(new State(script, options)) {
  state_->names.names.resize(1);
}

NameQualifier::~NameQualifier() { delete state_; }

void NameQualifier::Statement(const StatementInfo& info) {
  State& s = *state_;
  if (s.told >= 0) s.qualifier.End(s.statement);
  ++s.told;
  s.statement = info;
  s.drops = info.kind == "drop";
  s.qualifier.Begin(info);
}

bool NameQualifier::Database(std::string_view& name) const {
  const QualifiedNames::Defaults& d = state_->qualifier.InForce();
  name = std::string_view(state_->session_text).substr(d.database.offset, d.database.length);
  return d.has_database;
}

bool NameQualifier::Schema(std::string_view& name) const {
  const QualifiedNames::Defaults& d = state_->qualifier.InForce();
  name = std::string_view(state_->session_text).substr(d.schema.offset, d.schema.length);
  return d.has_schema;
}

const QualifiedNames& NameQualifier::Qualify(const Reference& ref) {
  State& s = *state_;
  s.names.parts.clear();
  s.names.text.clear();
  s.names.names[0] = QualifiedNames::Name();
  s.qualifier.One(ref, s.names.names[0], s.drops);
  return s.names;
}

const QualifiedNames& NameQualifier::QualifyUnlessLong(const Reference& ref, bool& is_long) {
  State& s = *state_;
  // Allowed for this call only, whatever it ends in.
  struct Allowed {
    explicit Allowed(Qualifier& q) : q(q) { q.AllowLongNames(true); }
    ~Allowed() { q.AllowLongNames(false); }
    Qualifier& q;
  } allowed(s.qualifier);
  const QualifiedNames& names = Qualify(ref);
  is_long = s.qualifier.WrittenWhole();
  return names;
}

const QualifiedNames& NameQualifier::Qualify(const std::vector<StatementInfo>& statements,
                                             const Reference& ref) {
  while (state_->told + 1 < static_cast<long>(statements.size()) &&
         state_->told < static_cast<long>(ref.statement)) {
    Statement(statements[static_cast<std::size_t>(state_->told + 1)]);
  }
  return Qualify(ref);
}

void LongQualifiedName::ForEachPart(EachPart each, void* context) const {
  const DialectRules& rules = qualify::RulesOf(options_.dialect);
  qualify::PartSplitter splitter(ref_, rules.splits_quoted_dots);
  std::string text;
  Part part;
  for (; splitter.Next(text, part); text.clear()) {
    qualify::FoldNamePart(part, rules, options_.fold, text);
    each(context, std::string_view(text).substr(part.offset, part.length));
  }
}

void AppendQualifiedPart(std::string_view part, bool first, std::string& out) {
  if (!first) out.push_back('.');
  if (!NeedsQuotes(part)) {
    out.append(part);
    return;
  }
  out.push_back('"');
  for (const char c : part) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendQualifiedName(const QualifiedNames& names,
                         const QualifiedNames::Name& name, std::string& out) {
  for (std::size_t i = 0; i < name.part_count; ++i) {
    AppendQualifiedPart(names.Part(name, i), i == 0, out);
  }
}

}  // namespace sqltables
