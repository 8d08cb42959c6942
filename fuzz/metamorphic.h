// Changes to a script that change none of its tables: for a script that
// reads cleanly (no diagnostic), the tables (references of kind table, by
// role and by their parts in lower case) stay the same when the script's
// keywords change case, when comments widen the blanks between its tokens,
// when it stands between two other statements, and when a name of unquoted
// parts that are no keywords is quoted. For the metamorphic fuzzer and the
// test over the corpus.
#ifndef SQLTABLES_FUZZ_METAMORPHIC_H
#define SQLTABLES_FUZZ_METAMORPHIC_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "references/keywords.h"
#include "references/lexer/lexer.h"
#include "references/references.h"
#include "references/scanner/scanner.h"

namespace sqltables::metamorphic {

using sqltables::refs::Kw;
using sqltables::refs::Lexer;
using sqltables::refs::Token;
using sqltables::refs::TokenType;

// What changed the tables, with the changed script and both lists;
// empty when they are the same.
inline std::string Difference(const std::vector<std::string>& before,
                              std::string_view changed,
                              const std::vector<std::string>& after, const char* what) {
  if (before == after) return {};
  std::string out = std::string(what) + " changed the tables\nchanged: ";
  out.append(changed);
  for (const auto* list : {&before, &after}) {
    out += list == &before ? "\nbefore:" : "\nafter:";
    for (const std::string& t : *list) out.append(" [").append(t).append("]");
  }
  return out + "\n";
}

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// "role<TAB>part.part" for each table, in their order.
inline std::vector<std::string> Tables(std::string_view script,
                                std::vector<sqltables::Diagnostic>* diagnostics = nullptr) {
  const sqltables::ScriptReferences found = sqltables::FindReferences(script);
  if (diagnostics != nullptr) *diagnostics = found.diagnostics;
  std::vector<std::string> tables;
  std::vector<std::string> parts;
  for (const sqltables::Reference& r : found.references) {
    if (r.kind != sqltables::RefKind::kTable) continue;
    std::string table(sqltables::RoleName(r.role));
    table += '\t';
    parts.clear();
    sqltables::AppendNameParts(r, parts);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i != 0) table += '.';
      for (const char c : parts[i]) table += Lower(c);
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

// The tokens of the script read straight through, and whether all of them
// closed: a literal that runs to the end makes the scanner read its
// statement again with backslash escapes, into other tokens.
inline std::vector<Token> TokensOf(std::string_view script, bool& all_closed) {
  std::vector<sqltables::Diagnostic> lexed;
  Lexer lexer(script, lexed);
  std::vector<Token> tokens;
  for (Token t = lexer.Next(); t.type != TokenType::kEnd; t = lexer.Next()) {
    tokens.push_back(t);
  }
  all_closed = lexed.empty();
  return tokens;
}

inline bool IsWordOf(std::string_view script, const Token& t, std::string_view upper) {
  return t.type == TokenType::kWord && t.end - t.begin == upper.size() &&
         sqltables::refs::EqualsNoCase(script.substr(t.begin, t.end - t.begin), upper);
}

// Keywords in the other case: SELECT for select, Select for sELECT.
inline std::string KeywordsFlipped(std::string_view script, const std::vector<Token>& tokens) {
  std::string out(script);
  for (const Token& t : tokens) {
    if (t.type != TokenType::kWord || t.keyword == Kw::kNone) continue;
    for (std::size_t i = t.begin; i < t.end; ++i) {
      const char c = out[i];
      if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
      if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    }
  }
  return out;
}

// A comment after each blank that follows a token, but on the lines that
// GO or DELIMITER begin, which a line's words decide.
inline std::string CommentsAdded(std::string_view script, const std::vector<Token>& tokens) {
  std::string out;
  std::size_t copied = 0;
  bool line_of_its_own = false;
  for (const Token& t : tokens) {
    if (t.line_start) {
      line_of_its_own = IsWordOf(script, t, "GO") || IsWordOf(script, t, "DELIMITER");
    }
    if (line_of_its_own || t.end >= script.size() || script[t.end] != ' ') continue;
    out.append(script.substr(copied, t.end + 1 - copied));
    out.append("/* c */ ");
    copied = t.end + 1;
  }
  out.append(script.substr(copied));
  return out;
}

// A DELIMITER line may make any bytes end statements, quotes too.
inline bool HasDelimiterLine(std::string_view script, const std::vector<Token>& tokens) {
  for (const Token& t : tokens) {
    if (t.line_start && IsWordOf(script, t, "DELIMITER")) return true;
  }
  return false;
}

inline bool TokensAreTheScanners(std::string_view script, const std::vector<Token>& tokens) {
  if (HasDelimiterLine(script, tokens)) return false;
  // In a table's place a-$b is one hyphenated word, elsewhere a, - and a
  // dollar quote or parameter: the tokens here cannot tell which.
  for (std::size_t i = 1; i + 1 < script.size(); ++i) {
    const char before = script[i - 1];
    if (script[i] == '-' && script[i + 1] == '$' &&
        ((before | 0x20) >= 'a' && (before | 0x20) <= 'z')) {
      return false;
    }
  }
  sqltables::ScriptReferences held;
  sqltables::refs::ScannerStacks stacks;
  sqltables::refs::Scanner scanner(script, held, stacks);
  scanner.Run();
  return scanner.BytesRead() <= script.size();
}

inline bool IsIdentifier(std::string_view part) {
  if (part.empty() || (part[0] >= '0' && part[0] <= '9')) return false;
  for (const char c : part) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || c == '_';
    if (!word) return false;
  }
  return sqltables::refs::FindKeyword(part) == Kw::kNone;
}

// The first table whose name is plain identifiers, each quoted; empty
// when there is none.
inline std::string FirstNameQuoted(std::string_view script) {
  // Only in a script with no quoted name already: a quoted name is compared
  // with another quoted one exactly, with an unquoted one without case, so
  // beside [a] the unquoted A and the quoted "A" are not the same name.
  if (script.find_first_of("\"`[") != std::string_view::npos) return {};
  const sqltables::ScriptReferences found = sqltables::FindReferences(script);
  for (const sqltables::Reference& r : found.references) {
    if (r.kind != sqltables::RefKind::kTable || !sqltables::IsPlainName(r)) continue;
    std::string quoted;
    bool plain = true;
    std::size_t start = 0;
    for (;;) {
      const std::size_t dot = r.text.find('.', start);
      const std::string_view part = r.text.substr(start, dot - start);
      if (!IsIdentifier(part)) {
        plain = false;
        break;
      }
      quoted.append("\"").append(part).append("\"");
      if (dot == std::string_view::npos) break;
      quoted += '.';
      start = dot + 1;
    }
    // A quote or word right beside it would join the quotes to them.
    const auto joins = [](char c) {
      return c == '"' || c == '`' || c == '[' || c == ']' || c == '\'' || c == '@' ||
             c == '$' || c == '#' || c == '_' || (c >= '0' && c <= '9') ||
             ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || static_cast<unsigned char>(c) >= 0x80;
    };
    if ((r.offset > 0 && joins(script[r.offset - 1])) ||
        (r.offset + r.length < script.size() && joins(script[r.offset + r.length]))) {
      continue;
    }
    if (!plain) continue;
    std::string out(script);
    out.replace(r.offset, r.length, quoted);
    return out;
  }
  return {};
}

// Empty when every change above leaves the tables of `script` as they
// are; else what changed them.
inline std::string Finding(std::string_view script) {
  std::vector<sqltables::Diagnostic> diagnostics;
  const std::vector<std::string> tables = Tables(script, &diagnostics);
  // Only a script that reads cleanly: where the reading had to guess (a
  // parenthesis or quote left open, a stray byte), a change may move the
  // guess.
  if (!diagnostics.empty()) return {};
  bool all_closed = false;
  const std::vector<Token> tokens = TokensOf(script, all_closed);
  std::string found;
  // The tokens read here are the scanner's only where it read no byte
  // twice (a body, a routine's or UNLOAD's string, is read again from
  // inside a literal; a statement whose literal ran to the end, again with
  // backslash escapes), where every token closes and where no DELIMITER
  // line changes what ends a statement: keywords and blanks are changed
  // only there.
  if (all_closed && TokensAreTheScanners(script, tokens)) {
    const std::string flipped = KeywordsFlipped(script, tokens);
    found = Difference(tables, flipped, Tables(flipped), "keywords' case");
    if (!found.empty()) return found;
    const std::string commented = CommentsAdded(script, tokens);
    found = Difference(tables, commented, Tables(commented), "comments between tokens");
    if (!found.empty()) return found;
  }
  if (const std::string quoted = HasDelimiterLine(script, tokens) ? std::string()
                                                                   : FirstNameQuoted(script);
      !quoted.empty()) {
    found = Difference(tables, quoted, Tables(quoted), "a name quoted");
    if (!found.empty()) return found;
  }
  // The script between two others; the DELIMITER line puts back the ";"
  // that one of its own may have changed.
  {
    std::vector<std::string> expected = {"read\tzz_before"};
    expected.insert(expected.end(), tables.begin(), tables.end());
    expected.push_back("read\tzz_after");
    // A byte-order mark is one only where a script begins.
    std::string_view own = script;
    if (own.substr(0, 3) == "\xEF\xBB\xBF") own.remove_prefix(3);
    const std::string joined = "select * from zz_before;\n" + std::string(own) +
                               "\n;\nDELIMITER ;\nselect * from zz_after";
    found = Difference(expected, joined, Tables(joined), "statements around it");
  }
  return found;
}

}  // namespace sqltables::metamorphic

#endif  // SQLTABLES_FUZZ_METAMORPHIC_H
