// Arbitrary bytes as a script for the table references: it returns, gives
// the same answer twice (once into a reused result with runs of tokens
// passed in bulk, in every form of the block reader, once with every token
// read on its own; and handed to a sink as they become final, with the
// scanner's limits and with limits of one), every reference's offset and length lie inside the
// script and its name views those bytes, the bytes read stay within a
// small multiple of the script's size, the heap it takes stays within a
// bound per byte of it, every table has a qualified name in each dialect
// (one chosen by the input's size) and no other reference has one, and
// the JSON line of gettables --all --json is one line of valid JSON and
// UTF-8 that holds every statement and reference.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "json_output.h"
#include "blocks/pass_forms.h"
#include "references/lexer/lexer.h"
#include "references/qualified_names.h"
#include "references/references.h"
#include "references/scanner/scanner.h"

namespace {

// A finding says which check failed.
void Check(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "references_fuzzer.cpp:%d: check failed\n", line);
  std::abort();
}

// The heap that one input takes at its peak, counted by the sanitizer's
// allocation hooks while an input is read: a shape of script that needs
// more than kHeapPerByte for each of its bytes (beyond kHeapSlack) is a
// finding, as a crash is. The bound holds everything one input makes here:
// two readings of it, its qualified names, its JSON line and that line
// parsed back; the hungriest shape known (a FROM list of one-letter
// tables) takes about 300 bytes a byte.
constexpr std::size_t kHeapPerByte = 1024;
constexpr std::size_t kHeapSlack = 1 << 20;
bool counting = false;
std::size_t live = 0;
std::size_t peak = 0;

void OnMalloc(const volatile void*, std::size_t size) {
  if (!counting) return;
  live += size;
  peak = std::max(peak, live);
}

void OnFree(const volatile void* block) {
  if (!counting || block == nullptr) return;
  const std::size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(block));
  live -= std::min(live, size);
}

const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);

// Counts the heap of one input from its start to its end.
struct HeapCount {
  HeapCount() {
    live = peak = 0;
    counting = hooks_installed != 0;
  }
  ~HeapCount() { counting = false; }
};

int Run(std::string_view script);

bool SameReference(const sqltables::Reference& a, const sqltables::Reference& b) {
  return a.statement == b.statement && a.depth == b.depth && a.role == b.role &&
         a.kind == b.kind && a.clause == b.clause && a.form == b.form &&
         a.offset == b.offset && a.length == b.length && a.alias == b.alias &&
         a.has_alias == b.has_alias;
}

// A name is its bytes with only the blanks and comments around its dots
// removed: its tokens, joined, and no gap but next to a dot.
void CheckDisplayName(const sqltables::Reference& r) {
  const std::string name = sqltables::DisplayName(r);
  if (r.form != sqltables::NameForm::kParts) {
    Check(name == r.text);
    return;
  }
  std::vector<sqltables::Diagnostic> ignored;
  sqltables::refs::Lexer lexer(r.text, ignored);
  lexer.ReadAsName();
  std::string joined;
  sqltables::refs::Token previous;
  bool first = true;
  for (sqltables::refs::Token t = lexer.NextNamePart(); t.type != sqltables::refs::TokenType::kEnd;
       t = lexer.NextNamePart()) {
    if (!first && t.begin != previous.end) Check(t.IsPunct('.') || previous.IsPunct('.'));
    joined.append(r.text.substr(t.begin, t.end - t.begin));
    previous = t;
    first = false;
  }
  Check(name == joined);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  {
    HeapCount count;
    Run(script);
  }
  Check(peak <= kHeapPerByte * size + kHeapSlack);
  return 0;
}

namespace {

// Keeps what a sink is handed, each statement's CTEs with it.
struct Collected : sqltables::ReferenceSink {
  sqltables::ScriptReferences all;
  std::vector<std::vector<sqltables::CteName>> ctes;
  void References(const sqltables::Reference* refs, std::size_t count) override {
    all.references.insert(all.references.end(), refs, refs + count);
  }
  void Statement(const sqltables::StatementInfo& info,
                 const sqltables::CteName* names) override {
    all.statements.push_back(info);
    ctes.emplace_back(names, names + info.cte_count);
  }
  void Diagnostics(const sqltables::Diagnostic* diagnostics, std::size_t count) override {
    all.diagnostics.insert(all.diagnostics.end(), diagnostics, diagnostics + count);
  }
};

void CheckSame(const sqltables::ScriptReferences& held, const Collected& handed) {
  const sqltables::ScriptReferences& h = handed.all;
  Check(held.references.size() == h.references.size());
  for (std::size_t i = 0; i < h.references.size(); ++i) {
    Check(SameReference(held.references[i], h.references[i]));
  }
  Check(held.statements.size() == h.statements.size());
  for (std::size_t i = 0; i < h.statements.size(); ++i) {
    const sqltables::StatementInfo& a = held.statements[i];
    const sqltables::StatementInfo& b = h.statements[i];
    Check(a.offset == b.offset && a.length == b.length && a.kind == b.kind &&
          a.first_cte == b.first_cte && a.cte_count == b.cte_count &&
          a.in_routine == b.in_routine);
    for (std::size_t k = 0; k < a.cte_count; ++k) {
      const sqltables::CteName& c = held.ctes[a.first_cte + k];
      Check(c.offset == handed.ctes[i][k].offset && c.text == handed.ctes[i][k].text);
    }
  }
  Check(held.diagnostics.size() == h.diagnostics.size());
  for (std::size_t i = 0; i < h.diagnostics.size(); ++i) {
    Check(held.diagnostics[i].offset == h.diagnostics[i].offset &&
          held.diagnostics[i].message == h.diagnostics[i].message);
  }
}

int Run(std::string_view script) {
  const std::size_t size = script.size();
  // The bulk runs read their bytes in the vectors of one form of the passes:
  // a form chosen by the input's size, so that every form the processor
  // runs is tried (a form it cannot run leaves the last one in place).
  sqltables::UsePassForm(sqltables::kPassForms[size % sqltables::kPassForms.size()]);
  static sqltables::ScriptReferences reused;
  sqltables::FindReferences(script, reused);

  // A scanner with stacks of its own that reads every token on its own,
  // against FindReferences, which keeps them from input to input and passes
  // runs of tokens that change nothing in bulk.
  sqltables::ScriptReferences fresh;
  sqltables::refs::ScannerStacks stacks;
  sqltables::refs::Scanner scanner(script, fresh, stacks, /*pass_quiet=*/false);
  scanner.Run();
  // Each byte is read once at each level of body it stands in (the script
  // and at most four routine bodies or UNLOAD strings), and all of that once
  // more when its statement is read again with backslash escapes: at most
  // ten times.
  Check(scanner.BytesRead() <= 10 * size + 64);

  Check(fresh.references.size() == reused.references.size());
  Check(fresh.statements.size() == reused.statements.size());
  Check(fresh.diagnostics.size() == reused.diagnostics.size());
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < fresh.references.size(); ++i) {
    const sqltables::Reference& r = fresh.references[i];
    Check(SameReference(r, reused.references[i]));
    Check(r.offset <= size && r.length <= size - r.offset);
    Check(r.text.data() == script.data() + r.offset && r.text.size() == r.length);
    if (r.has_alias) {
      Check(r.alias.data() >= script.data() &&
            r.alias.data() + r.alias.size() <= script.data() + size);
    }
    Check(r.statement < fresh.statements.size());
    // A reference stands inside its statement.
    const sqltables::StatementInfo& in = fresh.statements[r.statement];
    Check(r.offset >= in.offset && r.offset + r.length <= in.offset + in.length);
    parts.clear();
    sqltables::AppendNameParts(r, parts);
    Check(!parts.empty());
    CheckDisplayName(r);
  }
  for (std::size_t i = 0; i < fresh.statements.size(); ++i) {
    const sqltables::StatementInfo& s = fresh.statements[i];
    const sqltables::StatementInfo& r = reused.statements[i];
    Check(s.offset == r.offset && s.length == r.length && s.kind == r.kind &&
          s.first_cte == r.first_cte && s.cte_count == r.cte_count);
    Check(s.offset <= size && s.length <= size - s.offset);
    Check(s.first_cte + s.cte_count <= fresh.ctes.size());
  }
  Check(fresh.ctes.size() == reused.ctes.size());
  for (std::size_t i = 0; i < fresh.ctes.size(); ++i) {
    Check(fresh.ctes[i].text.data() == reused.ctes[i].text.data() &&
          fresh.ctes[i].text.size() == reused.ctes[i].text.size() &&
          fresh.ctes[i].offset == reused.ctes[i].offset);
  }
  for (std::size_t i = 0; i < fresh.diagnostics.size(); ++i) {
    const sqltables::Diagnostic& d = fresh.diagnostics[i];
    Check(d.offset == reused.diagnostics[i].offset &&
          d.message == reused.diagnostics[i].message);
    Check(d.offset <= size);
  }

  // Handed out as they become final, the results are the same: with the
  // limits of FindReferences, and with limits that hand out what may go
  // after every token (and so let no statement be read again).
  Collected handed;
  sqltables::FindReferences(script, handed);
  CheckSame(reused, handed);
  const sqltables::refs::Scanner::Limits tight{1, 1};
  sqltables::ScriptReferences held;
  sqltables::refs::Scanner kept(script, held, stacks);
  kept.SetLimits(tight);
  kept.Run();
  Collected eager;
  sqltables::ScriptReferences window;
  sqltables::refs::Scanner handing(script, window, stacks);
  handing.SetLimits(tight);
  handing.HandTo(eager);
  handing.Run();
  CheckSame(held, eager);

  // A dialect and defaults chosen by the input's size.
  sqltables::QualifiedNames names;
  const std::size_t dialects = sqltables::DialectNames().size();
  const sqltables::NameOptions options{
      static_cast<sqltables::Dialect>(size % dialects), size % 3 == 0 ? "" : "Db",
      size % 5 == 0 ? "" : "s", static_cast<sqltables::Fold>(size / dialects % 4)};
  sqltables::QualifyNames(script, fresh, options, names);
  Check(names.names.size() == fresh.references.size());
  Check(names.statements.size() == fresh.statements.size());
  for (std::size_t i = 0; i < names.names.size(); ++i) {
    const sqltables::QualifiedNames::Name& name = names.names[i];
    Check((name.part_count > 0) == (fresh.references[i].kind == sqltables::RefKind::kTable));
    Check(name.first_part + name.part_count <= names.parts.size());
    for (std::size_t k = 0; k < name.part_count; ++k) {
      const sqltables::QualifiedNames::Span part = names.parts[name.first_part + k];
      Check(part.offset <= names.text.size() && part.length <= names.text.size() - part.offset);
    }
  }

  // Qualified as they are handed out, with the statements told as they
  // end: the same names and defaults; a long name, made part by part, the
  // same parts.
  struct Qualified : sqltables::QualifiedPartsSink {
    const sqltables::ScriptReferences* held = nullptr;
    const sqltables::QualifiedNames* names = nullptr;
    std::size_t statement = 0, reference = 0;
    void Statement(const sqltables::StatementInfo&, const sqltables::CteName*,
                   const std::string_view* database, const std::string_view* schema) override {
      Check(statement < names->statements.size());
      const sqltables::QualifiedNames::Defaults& d = names->statements[statement++];
      Check((database != nullptr) == d.has_database && (schema != nullptr) == d.has_schema);
      Check(database == nullptr || *database == names->View(d.database));
      Check(schema == nullptr || *schema == names->View(d.schema));
    }
    void QualifiedReference(const sqltables::Reference& ref,
                            const sqltables::QualifiedNames* q) override {
      Check(reference < held->references.size());
      Check(ref.offset == held->references[reference].offset);
      const sqltables::QualifiedNames::Name& name = names->names[reference++];
      Check((q == nullptr) == (name.part_count == 0));
      if (q == nullptr) return;
      Check(q->names[0].part_count == name.part_count &&
            q->names[0].temporary == name.temporary);
      for (std::size_t k = 0; k < name.part_count; ++k) {
        Check(q->Part(q->names[0], k) == names->Part(name, k));
      }
    }
    void LongQualifiedReference(const sqltables::Reference& ref,
                                const sqltables::LongQualifiedName& long_name) override {
      Check(reference < held->references.size());
      Check(ref.offset == held->references[reference].offset);
      const sqltables::QualifiedNames::Name& name = names->names[reference++];
      Check(name.part_count > sqltables::LongQualifiedName::kHeldParts);
      Check(long_name.temporary() == name.temporary);
      std::size_t k = 0;
      long_name.ForEachPart([&](std::string_view part) {
        Check(k < name.part_count && part == names->Part(name, k));
        ++k;
      });
      Check(k == name.part_count);
    }
  } qualified;
  qualified.held = &fresh;
  qualified.names = &names;
  sqltables::FindQualifiedReferences(script, options, qualified);
  Check(qualified.statement == fresh.statements.size());
  Check(qualified.reference == fresh.references.size());

  std::string json;
  sqltables::cli::AppendReferencesJson({"fuzz", 0}, fresh, names, json);
  Check(json.find('\n') == json.size() - 1);
  rapidjson::Document line;
  line.Parse<rapidjson::kParseValidateEncodingFlag>(json.data(), json.size() - 1);
  Check(!line.HasParseError() && line.IsObject());
  Check(line["statements"].Size() == fresh.statements.size());
  Check(line["references"].Size() == fresh.references.size());
  Check(line["diagnostics"].Size() == fresh.diagnostics.size());
  return 0;
}

}  // namespace
