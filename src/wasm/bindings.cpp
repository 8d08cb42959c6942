// The core's entry points for JavaScript. Each call leaves its answer in
// one buffer, which the caller reads (sqltables_answer) before its next
// call; JavaScript runs one call at a time on a module.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json_output.h"
#include "references/keywords.h"
#include "references/qualified_names.h"
#include "references/references.h"
#include "text/utf8.h"
#include "uGetTables.h"

#if defined(__GNUC__)
#define SQLTABLES_INLINE __attribute__((always_inline)) inline
#else
#define SQLTABLES_INLINE inline
#endif

namespace {

std::string answer;
// The references of the last script, handed out in parts
// (sqltables_records): a JavaScript string holds at most about 512 M
// characters, less than the texts of a large script's references.
sqltables::ScriptReferences found;
sqltables::QualifiedNames found_names;
// Its script, which the caller keeps until it has taken the records.
std::string_view found_script;

// The library's fixed texts that JavaScript keeps from call to call (see
// sqltables_fixed_texts): roles, kinds, clauses and the statements' kinds,
// by the address of their bytes, which stays the same.
std::unordered_map<const char*, std::uint32_t> kept_texts;
// The same by their number.
std::vector<std::string_view> kept_list;

std::string_view KeptText(std::uint32_t number) { return kept_list[number]; }

// The kept texts begin with the names of the roles, kinds and clauses, in
// the order of their values: a reference names them by number.
using sqltables::RefClause, sqltables::RefKind, sqltables::RefRole;
constexpr std::size_t kRoleNames = static_cast<std::size_t>(RefRole::kDdl) + 1;
constexpr std::size_t kKindNames = static_cast<std::size_t>(RefKind::kLocation) + 1;
constexpr std::size_t kClauseNames = static_cast<std::size_t>(RefClause::kOther) + 1;
std::size_t KeptNumber(RefRole role) { return static_cast<std::size_t>(role); }
std::size_t KeptNumber(RefKind kind) { return kRoleNames + static_cast<std::size_t>(kind); }
std::size_t KeptNumber(RefClause clause) {
  return kRoleNames + kKindNames + static_cast<std::size_t>(clause);
}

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

// Finds the table references of the script, kept for sqltables_records, and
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
    found_script = script;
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

}  // extern "C"

namespace {

// What sqltables_records writes: 32-bit words, then the texts' spans, then
// the texts' UTF-8. A text is named by its index; a span counts UTF-16
// code units of the texts decoded as one string, so that JavaScript makes
// each text by slicing that string rather than decoding bytes again, and
// builds its objects without parsing JSON. When the script's bytes are its
// UTF-16 units (a JavaScript string of ASCII), a text that stands in the
// script is a span of the script itself, kFromScript added to its start:
// JavaScript slices its own string, and the text is not copied.
class Records {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  static constexpr std::uint32_t kFromScript = 0x80000000;
  // A word of kKept and more names a text JavaScript keeps, not one of
  // the records' own.
  static constexpr std::uint32_t kKept = 0x40000000;

  // Texts of `script` are spans of it from here on, when `units`.
  void Start(std::string_view script, bool units) {
    Clear();
    script_ = units && script.size() < kFromScript ? script : std::string_view();
  }
  void Clear() {
    words_.clear();
    spans_.clear();
    texts_.clear();
    units_ = 0;
    // The slots of the texts added by the last call end with it; those of
    // kept texts stay.
    if (++call_ == kKeptSlot) {
      fixed_.fill(Slot());
      call_ = 1;
    }
  }
  SQLTABLES_INLINE void Word(std::size_t word) {
    words_.push_back(static_cast<std::uint32_t>(word));
  }
  // A text of the script or of the qualifier; not UTF-8 is mended as the
  // JSON line mends it.
  void Text(std::string_view bytes) { Word(Add(bytes)); }
  void TextOrNone(bool present, std::string_view bytes) {
    if (present) {
      Text(bytes);
    } else {
      Word(kNone);
    }
  }
  // A fixed text of the library's (a role's name, a message): one index
  // for all its uses.
  void Fixed(std::string_view name) {
    // Looked up by its address in a small table: a reference has three.
    Slot& slot = fixed_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 2) % kFixedSlots];
    if (slot.data != name.data() || slot.size != name.size() ||
        (slot.call != kKeptSlot && slot.call != call_)) {
      const auto kept = kept_texts.find(name.data());
      if (kept != kept_texts.end() && KeptText(kept->second).size() == name.size()) {
        slot = {name.data(), name.size(), kKept + kept->second, kKeptSlot};
      } else {
        slot = {name.data(), name.size(), Add(name), call_};
      }
    }
    Word(slot.index);
  }
  // The name of a role, kind or clause: by its number once the texts are
  // kept, without a lookup.
  template <typename Value>
  void Named(Value value, std::string_view name) {
    const std::size_t number = KeptNumber(value);
    if (number < kept_list.size()) {
      Word(kKept + number);
    } else {
      Fixed(name);
    }
  }
  void Write(std::string& out) const {
    const std::uint32_t head[2] = {static_cast<std::uint32_t>(words_.size()),
                                   static_cast<std::uint32_t>(spans_.size() / 2)};
    out.assign(reinterpret_cast<const char*>(head), sizeof head);
    out.append(reinterpret_cast<const char*>(words_.data()), words_.size() * 4);
    out.append(reinterpret_cast<const char*>(spans_.data()), spans_.size() * 4);
    out.append(texts_);
  }
  // The index of a new text, `bytes` mended as Text mends them.
  std::uint32_t Add(std::string_view bytes) {
    // Compared as addresses: whether the text is a view into the script.
    const auto at = reinterpret_cast<std::uintptr_t>(bytes.data());
    const auto script = reinterpret_cast<std::uintptr_t>(script_.data());
    if (!script_.empty() && at >= script && at - script <= script_.size() &&
        bytes.size() <= script_.size() - (at - script)) {
      const auto offset = static_cast<std::uint32_t>(at - script);
      spans_.push_back(kFromScript + offset);
      spans_.push_back(offset + static_cast<std::uint32_t>(bytes.size()));
      return static_cast<std::uint32_t>(spans_.size() / 2 - 1);
    }
    spans_.push_back(units_);
    bool ascii = true;
    for (const char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
      // The common case: its bytes are its UTF-16 units.
      texts_.append(bytes);
      units_ += static_cast<std::uint32_t>(bytes.size());
      spans_.push_back(units_);
      return static_cast<std::uint32_t>(spans_.size() / 2 - 1);
    }
    const std::size_t from = texts_.size();
    sqltables::cli::AppendValidUtf8(bytes, texts_);
    for (std::size_t i = from; i < texts_.size(); ++i) {
      const auto byte = static_cast<unsigned char>(texts_[i]);
      // A lead byte counts one unit, and one more for four bytes (a
      // surrogate pair); continuation bytes count none.
      units_ += (byte & 0xC0) != 0x80;
      units_ += byte >= 0xF0;
    }
    spans_.push_back(units_);
    return static_cast<std::uint32_t>(spans_.size() / 2 - 1);
  }

 private:
  std::vector<std::uint32_t> words_;
  std::vector<std::uint32_t> spans_;
  std::string texts_;
  std::uint32_t units_ = 0;
  // A slot that two texts share holds the last: the other is added anew.
  static constexpr std::size_t kFixedSlots = 128;
  struct Slot {
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint32_t index = 0;
    std::uint32_t call = 0;  // the call that added it, or kKeptSlot; 0: empty
  };
  static constexpr std::uint32_t kKeptSlot = 0xFFFFFFFF;
  std::array<Slot, kFixedSlots> fixed_{};
  std::uint32_t call_ = 0;  // from 1
  std::string_view script_;
};

Records records;

// Whether two texts are spelled alike; most that are are the same bytes.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.data() == b.data() || a == b);
}

void StatementRecord(std::size_t i) {
  const sqltables::StatementInfo& s = found.statements[i];
  records.Word(s.offset);
  records.Word(s.length);
  records.Fixed(s.kind);
  records.Word(s.cte_count);
  for (std::size_t c = 0; c < s.cte_count; ++c) {
    const sqltables::CteName& cte = found.ctes[s.first_cte + c];
    records.Text(cte.text);
    records.Word(cte.offset);
  }
  const sqltables::QualifiedNames::Defaults& d = found_names.statements[i];
  records.TextOrNone(d.has_database, found_names.View(d.database));
  records.TextOrNone(d.has_schema, found_names.View(d.schema));
}

void ReferenceRecord(std::size_t i) {
  thread_local std::string name;
  thread_local std::vector<std::string> parts;
  thread_local std::vector<std::string_view> written;
  thread_local std::vector<std::uint32_t> indices;
  const sqltables::Reference& r = found.references[i];
  records.Word(r.statement);
  records.Named(r.role, sqltables::RoleName(r.role));
  records.Named(r.kind, sqltables::KindName(r.kind));
  std::string_view display = r.text;
  written.clear();
  if (sqltables::IsPlainName(r)) {
    // Its text is its name, and its parts are the text split at the dots.
    // Looked for byte by byte: a name is short, and a call of memchr
    // costs more than reading it.
    std::size_t start = 0;
    for (std::size_t at = 0; at < r.text.size(); ++at) {
      if (r.text[at] == '.') {
        written.push_back(r.text.substr(start, at - start));
        start = at + 1;
      }
    }
    written.push_back(r.text.substr(start));
  } else {
    name.clear();
    sqltables::AppendDisplayName(r, name);
    display = name;
    parts.clear();
    sqltables::AppendNameParts(r, parts);
    for (const std::string& part : parts) written.push_back(part);
  }
  // A text spelled as one given already (a one-part name's part, a
  // qualified part left as written) is that one again.
  const std::uint32_t display_index = records.Add(display);
  records.Word(display_index);
  records.Word(written.size());
  indices.clear();
  for (const std::string_view part : written) {
    indices.push_back(SameText(part, display) ? display_index : records.Add(part));
    records.Word(indices.back());
  }
  records.TextOrNone(r.has_alias, r.alias);
  records.Word(r.offset);
  records.Word(r.length);
  records.Word(r.depth);
  records.Named(r.clause, sqltables::ClauseName(r.clause));
  const sqltables::QualifiedNames::Name& q = found_names.names[i];
  if (q.part_count == 0) {
    records.Word(Records::kNone);
  } else {
    records.Word(q.part_count);
    for (std::size_t k = 0; k < q.part_count; ++k) {
      const std::string_view part = found_names.Part(q, k);
      const std::size_t from_end = q.part_count - k;
      if (from_end <= written.size() && SameText(part, written[written.size() - from_end])) {
        records.Word(indices[written.size() - from_end]);
      } else {
        records.Text(part);
      }
    }
  }
  records.Word(q.temporary ? 1 : 0);
}

}  // namespace

extern "C" {

// The statements [first, first + count) of the last script, its
// references and its diagnostics likewise, as Records: for each statement
// its offset, length, kind, CTEs (their number, then each one's name and
// offset), database and schema; for each reference its statement, role,
// kind, name, parts (their number, then each), alias, offset, length,
// depth, clause, qualified parts (their number, or none), temporary; for
// each diagnostic its offset and message. `script_units` says that the
// script's bytes are its UTF-16 units (see Records). Returns the answer's
// size, or -1 when memory ran out.
EMSCRIPTEN_KEEPALIVE long sqltables_records(std::size_t first_statement, std::size_t statements,
                                            std::size_t first_reference, std::size_t references,
                                            std::size_t first_diagnostic,
                                            std::size_t diagnostics, int script_units) {
  try {
    records.Start(found_script, script_units != 0);
    const auto each = [](std::size_t all, std::size_t first, std::size_t count, auto record) {
      first = std::min(first, all);
      count = std::min(count, all - first);
      for (std::size_t i = first; i < first + count; ++i) record(i);
    };
    each(found.statements.size(), first_statement, statements, StatementRecord);
    each(found.references.size(), first_reference, references, ReferenceRecord);
    each(found.diagnostics.size(), first_diagnostic, diagnostics, [](std::size_t i) {
      records.Word(found.diagnostics[i].offset);
      records.Fixed(found.diagnostics[i].message);
    });
    records.Write(answer);
    return static_cast<long>(answer.size());
  } catch (...) {
    records.Clear();
    std::string().swap(answer);
    return -1;
  }
}

// The library's fixed texts, joined by line breaks, which the records name
// as Records::kKept plus their number from here on. Returns the answer's
// size, or -1 when memory ran out.
EMSCRIPTEN_KEEPALIVE long sqltables_fixed_texts() {
  try {
    if (kept_list.empty()) {
      for (std::size_t role = 0; role < kRoleNames; ++role) {
        kept_list.push_back(sqltables::RoleName(static_cast<RefRole>(role)));
      }
      for (std::size_t kind = 0; kind < kKindNames; ++kind) {
        kept_list.push_back(sqltables::KindName(static_cast<RefKind>(kind)));
      }
      for (std::size_t clause = 0; clause < kClauseNames; ++clause) {
        kept_list.push_back(sqltables::ClauseName(static_cast<RefClause>(clause)));
      }
      for (std::size_t k = 1; k < sqltables::refs::kKeywordCount; ++k) {
        kept_list.push_back(sqltables::refs::KeywordLowerName(static_cast<sqltables::refs::Kw>(k)));
      }
      for (std::uint32_t i = 0; i < kept_list.size(); ++i) {
        kept_texts.emplace(kept_list[i].data(), i);
      }
    }
    answer.clear();
    for (const std::string_view text : kept_list) {
      if (!answer.empty()) answer += '\n';
      answer += text;
    }
    return static_cast<long>(answer.size());
  } catch (...) {
    kept_texts.clear();
    kept_list.clear();
    std::string().swap(answer);
    return -1;
  }
}

// The answer's bytes, on the heap (where malloc aligns them to 8), not in
// the string's own few bytes: JavaScript reads their words at 4-byte steps.
// An answer of words has twelve bytes or more, which are on the heap
// already, so a reserve that finds no memory changes nothing they need.
EMSCRIPTEN_KEEPALIVE const char* sqltables_answer() {
  try {
    if (answer.capacity() < 64) answer.reserve(64);
  } catch (...) {
  }
  return answer.data();
}

}  // extern "C"
