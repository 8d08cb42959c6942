// Arbitrary bytes as a script for the table references: it returns, gives
// the same answer twice (once into a reused result), every reference's
// offset and length lie inside the script and its name views those bytes,
// and the bytes read stay within a small multiple of the script's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "references/references.h"
#include "references/scanner.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SameReference(const sqltables::Reference& a, const sqltables::Reference& b) {
  return a.statement == b.statement && a.depth == b.depth && a.role == b.role &&
         a.kind == b.kind && a.clause == b.clause && a.form == b.form &&
         a.offset == b.offset && a.length == b.length && a.alias == b.alias &&
         a.has_alias == b.has_alias;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  static sqltables::ScriptReferences reused;
  sqltables::FindReferences(script, reused);

  // A scanner with stacks of its own, against FindReferences, which keeps
  // them from input to input.
  sqltables::ScriptReferences fresh;
  sqltables::refs::ScannerStacks stacks;
  sqltables::refs::Scanner scanner(script, fresh, stacks);
  scanner.Run();
  // Each byte is read once, once more for the backslash reading of a
  // statement, and once for each level of routine body it stands in.
  Check(scanner.BytesRead() <= 8 * size + 64);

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
    parts.clear();
    sqltables::AppendNameParts(r, parts);
    Check(!parts.empty());
    Check(sqltables::DisplayName(r).size() <= r.length);
  }
  for (const sqltables::StatementInfo& s : fresh.statements) {
    Check(s.offset <= size && s.length <= size - s.offset);
    Check(s.first_cte + s.cte_count <= fresh.ctes.size());
  }
  for (const sqltables::Diagnostic& d : fresh.diagnostics) Check(d.offset <= size);
  return 0;
}
