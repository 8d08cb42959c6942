// The statements that move the session's defaults, as each dialect has
// them. Each is read from its first tokens; anything not written as the
// dialect writes it moves nothing.
#include "references/qualify/session.h"

#include "references/qualify/parts.h"
#include "text/ascii.h"

namespace sqltables::qualify {
namespace {

// A string token's content.
std::string Content(std::string_view literal) {
  // Built in a string of its own, not in text_, so content that is only compared or split leaves
  // nothing behind in the shared text.
  std::string content;
  AppendStringContent(literal, content);
  return content;
}

// The word must end where it matches: "reset" is found in "RESET ALL" and at the very end of the
// script, but not in "resets" or "reset_x". The offset may not lie past the script's end, where
// substr throws.
bool StartsWithWord(std::string_view script, std::size_t offset,
                    std::string_view word) {
  const std::string_view rest = script.substr(offset);
  if (rest.size() < word.size() ||
      !EqualsIgnoringAsciiCase(rest.substr(0, word.size()), word)) {
    return false;
  }
  if (rest.size() == word.size()) return true;
  const char next = rest[word.size()];
  return !((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') ||
           (next >= '0' && next <= '9') || next == '_');
}

// Whether `text`'s first bytes mention `word`, without regard to case.
bool Mentions(std::string_view text, std::string_view word) {
  // The sum is on the left so that a text shorter than the word gives no round at all; text.size()
  // - word.size() would wrap around, both being unsigned.
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (EqualsIgnoringAsciiCase(text.substr(i, word.size()), word)) return true;
  }
  return false;
}

}  // namespace

// Names are held as spans, offsets into text_, not as views, since later appends may move the
// string's bytes. The caller's defaults are folded once here and kept in caller_, which the
// methods below only read, so that RESET, DEFAULT and USER can go back to them.
Session::Session(Dialect dialect, const NameOptions& options, std::string& text)
    : dialect_(dialect), rules_(RulesOf(dialect)), fold_(options.fold),
      text_(text) {
  if (!options.database.empty()) {
    caller_.database = Fixed(options.database);
    caller_.has_database = true;
  }
  if (!options.schema.empty()) {
    caller_.schema = Fixed(options.schema);
    caller_.has_schema = true;
  }
  now_ = caller_;
  // Where databases can be attached, these names are known from the start; USE and ATTACH add more
  // as the script is read.
  if (rules_.attached_databases) {
    Know(Fixed("temp"));
    Know(Fixed("system"));
    if (caller_.has_database) Know(caller_.database);
  }
}

// Statements must come in script order, since each moves now_ from where the one before left it.
// RESET and ATTACH are recognised by their first word instead of the statement's kind, and only
// once no kind above has matched.
void Session::Read(std::string_view script, const StatementInfo& info) {
  // A statement inside a routine's body moves nothing for the statements around it.
  if (info.in_routine) return;
  const std::string_view kind = info.kind;
  const std::size_t begin = info.offset, end = info.offset + info.length;
  using D = Dialect;
  const D d = dialect_;
  // Each statement below is looked at in the dialects that have it alone,
  // and only then read token by token.
  if (kind == "use") {
    if (d == D::kGeneric || d == D::kPostgres || d == D::kOracle ||
        d == D::kDb2 || d == D::kBigquery || d == D::kSqlite) {
      return;
    }
    Use(Head(script, begin, end));
  } else if (kind == "set") {
    if (d == D::kPostgres || d == D::kRedshift || d == D::kDb2 ||
        d == D::kBigquery || d == D::kSpark || d == D::kDatabricks ||
        d == D::kDuckdb) {
      Set(Head(script, begin, end));
    }
  } else if (kind == "alter") {
    if (d == D::kOracle) AlterSession(Head(script, begin, end));
  } else if (kind == "select") {
    // pg_dump's SELECT pg_catalog.set_config('search_path', '', false).
    if ((d == D::kPostgres || d == D::kRedshift) &&
        Mentions(script.substr(begin, std::min<std::size_t>(info.length, 40)),
                 "set_config")) {
      // The 40 byte look is only a cheap filter that spares other SELECTs the token reading. In
      // "SELECT pg_catalog.set_config(" the word ends at byte 28, well inside it. SelectSetConfig
      // then checks the tokens themselves.
      SelectSetConfig(Head(script, begin, end));
    }
  } else if (kind == "create") {
    if (d == D::kSnowflake) CreateDatabase(Head(script, begin, end));
  } else if (StartsWithWord(script, begin, "reset")) {
    if (d == D::kPostgres || d == D::kRedshift) Reset(Head(script, begin, end));
  } else if (StartsWithWord(script, begin, "attach")) {
    if (d == D::kDuckdb) Attach(Head(script, begin, end));
  }
}

// The name is compared byte for byte, so it must be folded as the known ones were. A database
// known twice does no harm.
bool Session::KnowsDatabase(std::string_view folded) const {
  for (const Span& s : databases_) {
    if (std::string_view(text_).substr(s.offset, s.length) == folded) return true;
  }
  return false;
}

void Session::Use(const Head& h) {
  // Token 0 is USE itself, so the name starts at 1, or at 2 after an optional word such as
  // DATABASE or SCHEMA.
  std::size_t i = 1;
  switch (dialect_) {
    case Dialect::kSnowflake: {
      if (h.Is(1, "ROLE") || h.Is(1, "WAREHOUSE") || h.Is(1, "SECONDARY")) return;
      // USE [DATABASE] d: its PUBLIC schema; USE [SCHEMA] [d.]s.
      const bool schema = h.Is(1, "SCHEMA");
      if (schema || h.Is(1, "DATABASE")) i = 2;
      Span parts[3];
      // The count can be above the three spans given, and then none is filled. No parts, or three
      // and more, move nothing here.
      const std::size_t n = FoldedParts(h.Name(i), false, parts, 3);
      if (n == 2) {
        SetDatabase(parts[0]);
        SetSchema(parts[1]);
      } else if (n == 1 && schema) {
        SetSchema(parts[0]);
      } else if (n == 1) {
        // The database goes first throughout, because SetDatabase may clear the schema; the other
        // way round, the schema just set could be lost.
        SetDatabase(parts[0]);
        SetSchema(Fixed("PUBLIC"));
      }
      return;
    }
    case Dialect::kRedshift:
    case Dialect::kTsql:
      // USE d moves the database alone, with the schema left to SetDatabase's rule; USE d.s moves
      // both.
      SetFromName(h.Name(i), Level::kDatabase);
      return;
    case Dialect::kMysql:
    case Dialect::kMariadb:
    case Dialect::kHive:
      if (h.Is(1, "DATABASE") || h.Is(1, "SCHEMA")) i = 2;
      SetFromName(h.Name(i), Level::kDatabase);
      return;
    case Dialect::kSpark:
    case Dialect::kDatabricks: {
      if (dialect_ == Dialect::kDatabricks && h.Is(1, "CATALOG")) {
        i = 2;
        // A catalog the text does not tell leaves no database in force, yet the schema still
        // becomes default.
        SetFromValue(h, i, Level::kDatabase);
        SetSchema(Fixed("default"));
        return;
      }
      if (h.Is(1, "NAMESPACE") || h.Is(1, "DATABASE") || h.Is(1, "SCHEMA")) i = 2;
      // One part is a schema here, so USE s keeps the database in force, while USE c.s replaces
      // both.
      SetFromName(h.Name(i), Level::kSchema);
      return;
    }
    case Dialect::kTrino:
      SetFromName(h.Name(i), Level::kSchema);
      return;
    case Dialect::kDuckdb: {
      // USE db (its schema main) or USE db.s; either names a database
      // that later a.b names begin with.
      Span parts[3];
      const std::size_t n = FoldedParts(h.Name(i), false, parts, 3);
      // This comes before Know, so that a name that is no database or database.schema adds nothing
      // to the known databases.
      if (n == 0 || n > 2) return;
      SetDatabase(parts[0]);
      Know(parts[0]);
      SetSchema(n == 2 ? parts[1] : Fixed("main"));
      return;
    }
    default:
      return;
  }
}

void Session::Set(const Head& h) {
  std::size_t i = 1;
  switch (dialect_) {
    case Dialect::kPostgres:
    case Dialect::kRedshift:
      // Each optional word moves i on by one, so the tests after it hold for the short and the
      // long form alike.
      if (h.Is(i, "SESSION") || h.Is(i, "LOCAL")) ++i;
      if (h.Is(i, "search_path")) {
        ++i;
        if (h.Is(i, "TO") || h.IsPunct(i, '=')) ++i;
        SearchPath(h, i);
      } else if (dialect_ == Dialect::kPostgres && h.Is(i, "SCHEMA") &&
                 h.IsType(i + 1, refs::TokenType::kString)) {
        SearchPath(h, i + 1);
      }
      return;
    case Dialect::kDb2:
      // SET [CURRENT] SCHEMA [=] s, 'S', USER, SESSION_USER; the same with
      // SQLID. USER names the session's own schema: the caller's.
      if (h.Is(i, "CURRENT")) ++i;
      if (!h.Is(i, "SCHEMA") && !h.Is(i, "SQLID")) return;
      ++i;
      if (h.IsPunct(i, '=')) ++i;
      if (h.Is(i, "USER") || h.Is(i, "SESSION_USER")) {
        // Both fields are copied: when the caller gave no schema, this leaves none in force
        // instead of the last one set.
        now_.schema = caller_.schema;
        now_.has_schema = caller_.has_schema;
        return;
      }
      SetFromValue(h, i, Level::kSchema);
      return;
    case Dialect::kBigquery: {
      const bool project = h.Is(1, "@@dataset_project_id");
      if (!project && !h.Is(1, "@@dataset_id")) return;
      if (!h.IsPunct(2, '=')) return;
      // The tokens are SET, the variable, '=' and the value, which puts the value at 3.
      SetFromValue(h, 3, project ? Level::kDatabase : Level::kSchema);
      return;
    }
    case Dialect::kSpark:
    case Dialect::kDatabricks:
      if (!h.Is(1, "CATALOG")) return;
      SetFromValue(h, 2, Level::kDatabase);
      if (dialect_ == Dialect::kDatabricks) SetSchema(Fixed("default"));
      return;
    case Dialect::kDuckdb:
      if (h.Is(i, "SESSION") || h.Is(i, "GLOBAL") || h.Is(i, "LOCAL")) ++i;
      if (h.Is(i, "search_path") || h.Is(i, "schema")) {
        // Taken before i moves on, since the word that tells a path from a single schema is behind
        // it afterwards.
        const bool path = h.Is(i, "search_path");
        ++i;
        if (h.Is(i, "TO") || h.IsPunct(i, '=')) ++i;
        if (path) {
          SearchPath(h, i);
        } else {
          // A string here is one name whole, commas and dots included, whereas SearchPath splits
          // it at its commas.
          SetFromValue(h, i, Level::kSchema);
        }
      }
      return;
    default:
      return;
  }
}

// RESET ALL brings back the schema but not the database. Redshift's RESET USE brings back the
// database, written directly and not through SetDatabase, so the schema stays as it is.
void Session::Reset(const Head& h) {
  if (h.Is(1, "search_path") || h.Is(1, "ALL")) {
    now_.schema = caller_.schema;
    now_.has_schema = caller_.has_schema;
  } else if (dialect_ == Dialect::kRedshift && h.Is(1, "USE")) {
    now_.database = caller_.database;
    now_.has_database = caller_.has_database;
  }
}

void Session::AlterSession(const Head& h) {
  // ALTER SESSION SET CURRENT_SCHEMA = s
  if (h.Is(1, "SESSION") && h.Is(2, "SET") && h.Is(3, "CURRENT_SCHEMA") &&
      h.IsPunct(4, '=')) {
    SetFromValue(h, 5, Level::kSchema);
  }
}

void Session::SelectSetConfig(const Head& h) {
  // SELECT [pg_catalog.]set_config('search_path', 'a, b', false)
  std::size_t i = 1;
  if (h.Is(i, "pg_catalog") && h.IsPunct(i + 1, '.')) i += 2;
  if (!h.Is(i, "set_config") || !h.IsPunct(i + 1, '(')) return;
  i += 2;
  if (!h.IsType(i, refs::TokenType::kString) ||
      !EqualsIgnoringAsciiCase(Content(h.Text(i)), "search_path") ||
      !h.IsPunct(i + 1, ',') || !h.IsType(i + 2, refs::TokenType::kString)) {
    // A path that is no plain string, such as an expression, leaves the defaults as they were. The
    // call's third argument is not read.
    return;
  }
  // Its one string is the whole path; an empty one leaves no schema.
  if (!SearchPathList(Content(h.Text(i + 2)))) ClearSchema();
}

// The new database becomes the session's, with its PUBLIC schema. Other CREATE statements come
// here too and leave at the DATABASE test, having moved nothing.
void Session::CreateDatabase(const Head& h) {
  // CREATE [OR REPLACE] [TRANSIENT] DATABASE [IF NOT EXISTS] d
  std::size_t i = 1;
  if (h.Is(i, "OR") && h.Is(i + 1, "REPLACE")) i += 2;
  if (h.Is(i, "TRANSIENT")) ++i;
  if (!h.Is(i, "DATABASE")) return;
  ++i;
  if (h.Is(i, "IF") && h.Is(i + 1, "NOT") && h.Is(i + 2, "EXISTS")) i += 3;
  Span parts[2];
  if (FoldedParts(h.Name(i), false, parts, 2) != 1) return;
  SetDatabase(parts[0]);
  SetSchema(Fixed("PUBLIC"));
}

void Session::Attach(const Head& h) {
  // ATTACH [DATABASE] [IF NOT EXISTS] 'path' [AS alias]: the alias, or
  // the file's name without its folders and extension.
  std::size_t i = 1;
  if (h.Is(i, "DATABASE")) ++i;
  if (h.Is(i, "IF") && h.Is(i + 1, "NOT") && h.Is(i + 2, "EXISTS")) i += 3;
  // Stays empty when the path is written as a name and not as a string; such a database is then
  // known only by its alias.
  std::string stem;
  if (h.IsType(i, refs::TokenType::kString)) {
    stem = Content(h.Text(i));
    ++i;
  } else if (!h.Name(i).empty()) {
    // already moved past the name
  } else {
    return;
  }
  Span parts[2];
  if (h.Is(i, "AS")) {
    ++i;
    if (FoldedParts(h.Name(i), false, parts, 2) == 1) Know(parts[0]);
    // After AS the file's name is never used, even when what follows is not a name of one part.
    return;
  }
  // The folders go before the extension: 'my.dir/sales.v2.db' becomes "sales.v2.db" and then, cut
  // at its first dot, "sales". Cutting at the dot first would leave "my".
  const std::size_t slash = stem.find_last_of('/');
  if (slash != std::string::npos) stem.erase(0, slash + 1);
  const std::size_t dot = stem.find('.');
  if (dot != std::string::npos) stem.erase(dot);
  // A file name that starts with its dot, such as '.db', leaves nothing to know.
  if (!stem.empty()) Know(Fixed(stem));
}

// The first entry that names a usable schema wins and the rest are not read: "$user", public gives
// public. The index is that of the first entry, past any TO or '='.
void Session::SearchPath(const Head& h, std::size_t i) {
  if (h.Is(i, "DEFAULT")) {
    now_.schema = caller_.schema;
    now_.has_schema = caller_.has_schema;
    return;
  }
  for (;;) {
    if (h.IsType(i, refs::TokenType::kString)) {
      // A string holds a list of its own: 'a, "B"'.
      if (SearchPathList(Content(h.Text(i)))) return;
      // Only the string needs this step; Name has already moved i past the name it returned, to
      // where the comma is looked for.
      ++i;
    } else {
      const std::string_view name = h.Name(i);
      if (name.empty()) break;
      if (SearchPathEntry(name)) return;
    }
    if (!h.IsPunct(i, ',')) break;
    ++i;
  }
  // No schema but system ones, or an empty path: none in force.
  ClearSchema();
}

// Returns true once an entry has set the schema; on false the caller decides whether to go on or
// to clear it.
bool Session::SearchPathList(std::string_view list) {
  std::size_t start = 0;
  bool quoted = false;
  // Runs one step past the last byte, so that the end of the list closes the last entry as a comma
  // would. In 'pg_catalog, "a,b"' the comma at 10 ends the first entry, which is skipped; the one
  // at 14 is inside quotes, and the end at 17 gives "a,b". An empty list gives one empty entry,
  // hence false.
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size() && list[i] == '"') quoted = !quoted;
    if (i < list.size() && (quoted || list[i] != ',')) continue;
    std::string_view entry = list.substr(start, i - start);
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) {
      entry.remove_prefix(1);
    }
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) {
      entry.remove_suffix(1);
    }
    if (!entry.empty() && SearchPathEntry(entry)) return true;
    start = i + 1;
  }
  return false;
}

bool Session::SearchPathEntry(std::string_view name) {
  // FoldedParts appends to text_; an entry that is passed over is cut off again at this mark. That
  // is sound because no span taken from it has been kept; when a schema is set, its bytes must
  // stay.
  const std::size_t mark = text_.size();
  Span parts[3];
  const std::size_t n = FoldedParts(name, false, parts, 3);
  if (n == 1) {
    const std::string_view s = std::string_view(text_).substr(parts[0].offset,
                                                              parts[0].length);
    if (EqualsIgnoringAsciiCase(s, "$user") ||
        EqualsIgnoringAsciiCase(s, "pg_temp") ||
        EqualsIgnoringAsciiCase(s, "pg_catalog")) {
      text_.resize(mark);
      return false;
    }
    SetSchema(parts[0]);
    return true;
  }
  // DuckDB's entries may name their database: db.s.
  if (n == 2 && dialect_ == Dialect::kDuckdb) {
    SetDatabase(parts[0]);
    SetSchema(parts[1]);
    return true;
  }
  text_.resize(mark);
  return false;
}

// The level given decides only what a single part means; two parts are database and schema
// whatever it is, and any other number moves nothing.
void Session::SetFromName(std::string_view name, Level one, bool string) {
  Span parts[3];
  const std::size_t n = FoldedParts(name, string, parts, 3);
  if (n == 1) {
    if (one == Level::kDatabase) {
      SetDatabase(parts[0]);
    } else {
      SetSchema(parts[0]);
    }
  } else if (n == 2) {
    SetDatabase(parts[0]);
    SetSchema(parts[1]);
  }
}

void Session::SetFromValue(const Head& h, std::size_t i, Level one) {
  if (h.IsType(i, refs::TokenType::kString)) {
    // Read as a string, 'a.b' is a single name with a dot in it, not a database and a schema.
    SetFromName(h.Text(i), one, true);
    return;
  }
  const std::string_view name = h.Name(i);
  if (!name.empty()) {
    SetFromName(name, one, false);
  } else if (one == Level::kSchema) {
    ClearSchema();  // a host variable, or what the text cannot tell
  } else {
    // The database is no longer known, and the schema in force is kept.
    now_.has_database = false;
  }
}

// May clear the schema as well, so callers that set both must call SetSchema afterwards.
void Session::SetDatabase(Span database) {
  now_.database = database;
  now_.has_database = true;
  // With one qualifier level, the database is that level: a schema the
  // caller gave no longer stands before it.
  if (rules_.levels == 2 && !rules_.database_fills_optional) ClearSchema();
}

void Session::SetSchema(Span schema) {
  now_.schema = schema;
  now_.has_schema = true;
}

// Folds as an unquoted name, so that PUBLIC here equals a public written without quotes. Only the
// bytes just appended are folded, as those before them belong to other spans.
Session::Span Session::Fixed(std::string_view name) {
  const Span span{text_.size(), name.size()};
  text_.append(name);
  FoldCase(text_.data() + span.offset, span.length, CaseOf(rules_, fold_, false));
  return span;
}

// Returns how many parts the name has and fills the spans only when they fit in max, so callers
// must check the count before reading one.
std::size_t Session::FoldedParts(std::string_view name, bool string,
                                 Span* spans, std::size_t max) {
  if (name.empty()) return 0;
  // Kept between calls to reuse its memory, which is why it must be cleared before each use.
  thread_local std::vector<Part> parts;
  parts.clear();
  if (string) {
    // A string is one part, folded as a quoted one.
    Part p;
    // The offset is taken before the append and the length after it, so the part covers just the
    // new bytes.
    p.offset = text_.size();
    AppendStringContent(name, text_);
    p.length = text_.size() - p.offset;
    p.quoted = true;
    parts.push_back(p);
  } else {
    Reference written;
    written.text = name;
    SplitReference(written, rules_.splits_quoted_dots, text_, parts);
  }
  if (parts.size() > max) return parts.size();
  for (std::size_t k = 0; k < parts.size(); ++k) {
    FoldPart(parts[k], CaseOf(rules_, fold_, parts[k].quoted), Case::kWritten,
             text_);
    spans[k] = {parts[k].offset, parts[k].length};
  }
  return parts.size();
}

// The span must stay valid as long as the session is asked, so text_ may never be cut below it.
void Session::Know(Span database) { databases_.push_back(database); }

}  // namespace sqltables::qualify
