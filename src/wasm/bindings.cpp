// The core's entry points for JavaScript. Each call leaves its answer in
// one buffer, which the caller reads (sqltables_answer) before its next
// call; JavaScript runs one call at a time on a module.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json_output.h"
#include "references/qualified_names.h"
#include "references/references.h"
#include "text/utf8.h"
#include "uGetTables.h"

namespace {

std::string answer;
// The references of the last script, handed out in parts (sqltables_part):
// a JavaScript string holds at most about 512 M characters, less than the
// JSON of a large script's references.
sqltables::ScriptReferences found;
sqltables::ScriptReferences part;
sqltables::QualifiedNames found_names;
sqltables::QualifiedNames part_names;

}  // namespace

extern "C" {

// The table list of the `size` bytes at `sql`; for a JavaScript string
// (`text`), no character is left cut in half by the byte limits. Returns
// the answer's size, or -1 when memory ran out.
EMSCRIPTEN_KEEPALIVE long sqltables_get_tables(const char* sql, std::size_t size,
                                               int text) {
  try {
    sqltables::GetTables(std::string_view(sql, size), 0, answer);
    if (text) sqltables::DropCutCharacters(answer);
    return static_cast<long>(answer.size());
  } catch (...) {
    std::string().swap(answer);
    return -1;
  }
}

// The names of the dialects, joined by commas, a line break, and those of
// the folds likewise. Returns the answer's size.
EMSCRIPTEN_KEEPALIVE long sqltables_known() {
  answer.clear();
  for (const std::string_view name : sqltables::DialectNames()) {
    if (!answer.empty()) answer += ',';
    answer += name;
  }
  answer += '\n';
  for (const std::string_view name : sqltables::FoldNames()) {
    if (answer.back() != '\n') answer += ',';
    answer += name;
  }
  return static_cast<long>(answer.size());
}

// Finds the table references of the script, kept for sqltables_part, and
// their qualified names: the dialect and fold by their index (the fold's
// from 1, 0 for the dialect's own), the database's and schema's bytes
// after the script's. The answer holds the numbers of statements,
// references and diagnostics as three 32-bit words. Returns its size, or
// -1 when memory ran out.
EMSCRIPTEN_KEEPALIVE long sqltables_references(const char* sql, std::size_t size,
                                               int dialect, int fold,
                                               std::size_t database_size,
                                               std::size_t schema_size) {
  try {
    const std::string_view script(sql, size);
    sqltables::FindReferences(script, found);
    sqltables::NameOptions options;
    if (dialect >= 0 && static_cast<std::size_t>(dialect) < sqltables::DialectNames().size()) {
      options.dialect = static_cast<sqltables::Dialect>(dialect);
    }
    if (fold >= 0 && static_cast<std::size_t>(fold) <= sqltables::FoldNames().size()) {
      options.fold = static_cast<sqltables::Fold>(fold);
    }
    options.database = std::string_view(sql + size, database_size);
    options.schema = std::string_view(sql + size + database_size, schema_size);
    sqltables::QualifyNames(script, found, options, found_names);
    const std::uint32_t counts[3] = {
        static_cast<std::uint32_t>(found.statements.size()),
        static_cast<std::uint32_t>(found.references.size()),
        static_cast<std::uint32_t>(found.diagnostics.size())};
    answer.assign(reinterpret_cast<const char*>(counts), sizeof counts);
    return static_cast<long>(answer.size());
  } catch (...) {
    std::string().swap(answer);
    return -1;
  }
}

// The statements [first, first + count) of the last script, its
// references and its diagnostics likewise, as the JSON object of
// `gettables --all --json`. Returns its size, or -1 when memory ran out.
EMSCRIPTEN_KEEPALIVE long sqltables_part(std::size_t first_statement, std::size_t statements,
                                         std::size_t first_reference, std::size_t references,
                                         std::size_t first_diagnostic, std::size_t diagnostics) {
  try {
    const auto slice = [](const auto& all, std::size_t first, std::size_t count, auto& into) {
      first = std::min(first, all.size());
      count = std::min(count, all.size() - first);
      into.assign(all.begin() + static_cast<std::ptrdiff_t>(first),
                  all.begin() + static_cast<std::ptrdiff_t>(first + count));
    };
    slice(found.statements, first_statement, statements, part.statements);
    slice(found.references, first_reference, references, part.references);
    slice(found.diagnostics, first_diagnostic, diagnostics, part.diagnostics);
    part.ctes = found.ctes;  // what the statements' first_cte points into
    slice(found_names.statements, first_statement, statements, part_names.statements);
    slice(found_names.names, first_reference, references, part_names.names);
    // The parts and their text are lent for the part, not copied.
    std::swap(part_names.parts, found_names.parts);
    std::swap(part_names.text, found_names.text);
    answer.clear();
    try {
      sqltables::cli::AppendReferencesJson({"", -1}, part, part_names, answer);
    } catch (...) {
      std::swap(part_names.parts, found_names.parts);
      std::swap(part_names.text, found_names.text);
      throw;
    }
    std::swap(part_names.parts, found_names.parts);
    std::swap(part_names.text, found_names.text);
    return static_cast<long>(answer.size());
  } catch (...) {
    std::string().swap(answer);
    return -1;
  }
}

EMSCRIPTEN_KEEPALIVE const char* sqltables_answer() { return answer.data(); }

}  // extern "C"
