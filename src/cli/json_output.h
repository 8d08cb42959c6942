// The JSON and table-reference outputs of gettables.
#ifndef SQLTABLES_CLI_JSON_OUTPUT_H
#define SQLTABLES_CLI_JSON_OUTPUT_H

#include <string>
#include <string_view>

#include "references/qualified_names.h"
#include "references/references.h"

namespace sqltables::cli {

// Where an input came from: a file ("-" for standard input) and, for NUL
// separated records, the record's index (-1 otherwise).
struct InputName {
  std::string_view path;
  long record = -1;
};

// One line per distinct (role, name) of the tables `refs` holds, in order
// of first appearance: "role<TAB>name", the name as written, or qualified
// when `qualified` is given.
void AppendReferenceLines(const ScriptReferences& refs,
                          const QualifiedNames* qualified, std::string& out);

// Takes the bytes of a line that is written as it is made.
using JsonSink = void (*)(std::string_view bytes);

// One JSON object on one line: the statements, references and diagnostics
// of `script`, with the qualified names and the defaults in force. With a
// `sink`, whatever `out` holds beyond about a megabyte goes there as the
// line is made, so that a large line is never held whole; the rest stays
// in `out`.
void AppendReferencesJson(const InputName& input, const ScriptReferences& refs,
                          const QualifiedNames& qualified, std::string& out,
                          JsonSink sink = nullptr);

// AppendReferenceLines for a large script, whose results are taken as
// FindReferences hands them out rather than held: qualified with
// `qualify` when given (the script is then read twice).
void AppendReferenceLinesHandedOut(std::string_view script, const NameOptions* qualify,
                                   std::string& out);

// The line of AppendReferencesJson for a large script, written to `sink`
// as it is made from results taken as FindReferences hands them out: the
// script is read three times (its statements, its references, its
// diagnostics), so that what is held at once is what one reading holds.
void WriteReferencesJson(std::string_view script, const InputName& input,
                         const NameOptions& options, JsonSink sink);

// One JSON object on one line for a GetTables result: its item lines as
// "tables", its alias lines as "aliases".
void AppendTablesJson(const InputName& input, std::string_view result,
                      std::string& out);

// `bytes` with every sequence that is not valid UTF-8 replaced by U+FFFD.
void AppendValidUtf8(std::string_view bytes, std::string& out);

}  // namespace sqltables::cli

#endif  // SQLTABLES_CLI_JSON_OUTPUT_H
