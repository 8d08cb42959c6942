#include "core_calls.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "references/references.h"

#include "text/utf8.h"
#include "uGetTables.h"

struct SqlTablesText {
  std::string bytes;
};

extern "C" SqlTablesText* sqltables_get_tables(const char* sql, size_t size, int exact) {
  try {
    auto* text = new SqlTablesText;
    try {
      sqltables::GetTables(std::string_view(sql, size), 0, text->bytes);
      if (!exact) sqltables::DropCutCharacters(text->bytes);
    } catch (...) {
      delete text;
      throw;
    }
    return text;
  } catch (...) {
    return nullptr;
  }
}

extern "C" void sqltables_text_bytes(const SqlTablesText* text, const char** data,
                                     size_t* size) {
  *data = text->bytes.data();
  *size = text->bytes.size();
}

extern "C" void sqltables_free_text(void* text) {
  delete static_cast<SqlTablesText*>(text);
}

struct SqlTablesReferences {
  sqltables::ScriptReferences script;
  std::vector<std::string> names;
  std::vector<std::string> parts;
  std::vector<std::size_t> parts_end;  // parts of reference i: [end(i-1), end(i))
};

namespace {

SqlTablesBytes Bytes(std::string_view text) { return {text.data(), text.size()}; }

std::size_t FirstPart(const SqlTablesReferences& found, std::size_t index) {
  return index == 0 ? 0 : found.parts_end[index - 1];
}

}  // namespace

extern "C" SqlTablesReferences* sqltables_find_references(const char* sql, size_t size,
                                                          int (*interrupted)(void)) {
  try {
    auto* found = new SqlTablesReferences;
    try {
      sqltables::FindReferences(
          std::string_view(sql, size), found->script,
          [](void* check, const sqltables::ScriptReferences&) {
            return reinterpret_cast<int (*)(void)>(check)() == 0;
          },
          reinterpret_cast<void*>(interrupted));
      for (const sqltables::Reference& ref : found->script.references) {
        found->names.push_back(sqltables::DisplayName(ref));
        sqltables::AppendNameParts(ref, found->parts);
        found->parts_end.push_back(found->parts.size());
      }
    } catch (...) {
      delete found;
      throw;
    }
    return found;
  } catch (...) {
    return nullptr;
  }
}

extern "C" size_t sqltables_reference_count(const SqlTablesReferences* found) {
  return found->script.references.size();
}

extern "C" void sqltables_reference(const SqlTablesReferences* found, size_t index,
                                    SqlTablesReference* out) {
  const sqltables::Reference& ref = found->script.references[index];
  out->statement = ref.statement;
  out->depth = ref.depth;
  out->role = Bytes(sqltables::RoleName(ref.role));
  out->kind = Bytes(sqltables::KindName(ref.kind));
  out->clause = Bytes(sqltables::ClauseName(ref.clause));
  out->name = Bytes(found->names[index]);
  out->alias = Bytes(ref.alias);
  out->has_alias = ref.has_alias;
  out->offset = ref.offset;
  out->length = ref.length;
  out->part_count = found->parts_end[index] - FirstPart(*found, index);
}

extern "C" SqlTablesBytes sqltables_reference_part(const SqlTablesReferences* found,
                                                   size_t index, size_t part) {
  return Bytes(found->parts[FirstPart(*found, index) + part]);
}

extern "C" void sqltables_free_references(void* found) {
  delete static_cast<SqlTablesReferences*>(found);
}
