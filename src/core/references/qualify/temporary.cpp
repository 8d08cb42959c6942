// Which statements make a temporary table: CREATE [GLOBAL or LOCAL or
// PRIVATE] TEMP[ORARY] TABLE or VIEW, DECLARE GLOBAL TEMPORARY TABLE, and
// SELECT ... INTO TEMP[ORARY] [TABLE] t.
#include "references/qualify/temporary.h"

#include "references/qualify/head.h"
#include "text/ascii.h"

namespace sqltables::qualify {
namespace {

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

// The word that ends before `end`, blanks before it skipped.
std::string_view WordBefore(std::string_view script, std::size_t& end) {
  while (end > 0 && (script[end - 1] == ' ' || script[end - 1] == '\t' ||
                     script[end - 1] == '\n' || script[end - 1] == '\r')) {
    --end;
  }
  std::size_t begin = end;
  while (begin > 0 && IsWordByte(script[begin - 1])) --begin;
  const std::string_view word = script.substr(begin, end - begin);
  end = begin;
  return word;
}

bool IsTempWord(std::string_view word) {
  return EqualsIgnoringAsciiCase(word, "TEMP") ||
         EqualsIgnoringAsciiCase(word, "TEMPORARY");
}

}  // namespace

Temporary TemporaryTables::HeadCreates(std::string_view script,
                                       const StatementInfo& info,
                                       std::size_t& name_offset) const {
  const Head h(script, info.offset, info.offset + info.length);
  std::size_t i = 1;
  bool temporary = false, global = false, priv = false;
  if (h.Is(0, "DECLARE")) {
    // DECLARE GLOBAL TEMPORARY TABLE t
    if (!h.Is(1, "GLOBAL") || !IsTempWord(h.Text(2)) || !h.Is(3, "TABLE")) {
      return Temporary::kNone;
    }
    name_offset = h.Offset(4);
    return h.size() > 4 ? Temporary::kDeclared : Temporary::kNone;
  }
  if (h.Is(i, "OR") && h.Is(i + 1, "REPLACE")) i += 2;
  for (; i < h.size() && i < 8; ++i) {
    if (h.Is(i, "TABLE") || h.Is(i, "VIEW")) break;
    if (IsTempWord(h.Text(i)) && h[i].type == refs::TokenType::kWord) {
      temporary = true;
    } else if (h.Is(i, "GLOBAL")) {
      global = true;
    } else if (h.Is(i, "PRIVATE")) {
      priv = true;
    } else if (!h.Is(i, "LOCAL") && !h.Is(i, "VOLATILE")) {
      return Temporary::kNone;
    }
  }
  if (!temporary || !(h.Is(i, "TABLE") || h.Is(i, "VIEW"))) return Temporary::kNone;
  ++i;
  if (h.Is(i, "IF") && h.Is(i + 1, "NOT") && h.Is(i + 2, "EXISTS")) i += 3;
  if (i >= h.size()) return Temporary::kNone;
  // Oracle's and Db2's global temporary tables are tables of their schema;
  // only their rows are the session's.
  if (global && !priv && rules_.global_temporary_is_table) return Temporary::kNone;
  name_offset = h.Offset(i);
  return global ? Temporary::kGlobal : Temporary::kLocal;
}

void TemporaryTables::BeginStatement(std::string_view script,
                                     const StatementInfo& info) {
  creates_ = info.kind == "create" || info.kind == "declare";
  how_ = creates_ ? HeadCreates(script, info, name_offset_) : Temporary::kNone;
}

Temporary TemporaryTables::CreatedBy(std::string_view script, const Reference& r) {
  if (r.kind != RefKind::kTable) return Temporary::kNone;
  if (creates_) {
    // The first table at the name's place.
    if (how_ == Temporary::kNone || r.offset != name_offset_) return Temporary::kNone;
    const Temporary how = how_;
    how_ = Temporary::kNone;
    return how;
  }
  // SELECT ... INTO TEMP [TABLE] t: the words just before the name.
  if (r.clause != RefClause::kInto || r.role != RefRole::kWrite) return Temporary::kNone;
  std::size_t end = r.offset;
  std::string_view word = WordBefore(script, end);
  if (EqualsIgnoringAsciiCase(word, "TABLE")) word = WordBefore(script, end);
  return IsTempWord(word) ? Temporary::kLocal : Temporary::kNone;
}

Temporary TemporaryTables::Find(std::string_view key) const {
  const auto it = names_.find(key);
  return it == names_.end() ? Temporary::kNone : it->second;
}

void TemporaryTables::EndStatement() {
  for (const std::string& key : dropped_) names_.erase(key);
  dropped_.clear();
}

}  // namespace sqltables::qualify
