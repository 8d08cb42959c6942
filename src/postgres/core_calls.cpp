/*
 * Puts the C++ core behind C functions, turning its exceptions into return values so that none
 * reaches a C frame. The table list goes out whole as a heap object that the caller reads and
 * later frees. References instead go out one at a time: a sink refills a single record for each
 * one and passes it to the caller's callback, inside which the accessors at the end read it.
 * Dialects and folds cross as plain integer indexes, translated to the core's enums on the way in.
 */
#include "core_calls.h"

#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "references/qualified_names.h"
#include "references/references.h"

#include "text/utf8.h"
#include "uGetTables.h"

struct SqlTablesText {
  std::string bytes;
};

extern "C" SqlTablesText* sqltables_get_tables(const char* sql, size_t size, int exact) {
  try {
    auto* text = new SqlTablesText;
    // The object is held by a raw pointer, so a throw from the core has to delete it here before
    // the outer handler turns the failure into NULL.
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

// Takes void* so that it fits a memory context's reset callback as it is; a null pointer does
// nothing.
extern "C" void sqltables_free_text(void* text) {
  delete static_cast<SqlTablesText*>(text);
}

// `names`, `parts_end`, the script's references and the qualified names run in parallel: one index
// picks the same reference in each.
struct SqlTablesReferences {
  sqltables::ScriptReferences script;
  sqltables::QualifiedNames qualified;
  std::vector<std::string> names;
  std::vector<std::string> parts;
  // With ends {2, 5}, reference 0 has parts 0 and 1, and reference 1 has parts 2 to 4.
  std::vector<std::size_t> parts_end;  // parts of reference i: [end(i-1), end(i))
};

namespace {

SqlTablesBytes Bytes(std::string_view text) { return {text.data(), text.size()}; }

std::size_t FirstPart(const SqlTablesReferences& found, std::size_t index) {
  return index == 0 ? 0 : found.parts_end[index - 1];
}

SqlTablesBytes NameAt(std::span<const std::string_view> names, std::size_t index) {
  return index < names.size() ? Bytes(names[index]) : SqlTablesBytes{nullptr, 0};
}

// A negative index leaves the core's own default in place.
sqltables::NameOptions CoreOptions(const SqlTablesNameOptions& given) {
  sqltables::NameOptions options;
  if (given.dialect >= 0) options.dialect = static_cast<sqltables::Dialect>(given.dialect);
  // The folds are named from the first after kDialect.
  if (given.fold >= 0) options.fold = static_cast<sqltables::Fold>(given.fold + 1);
  options.database = std::string_view(given.database.data, given.database.size);
  options.schema = std::string_view(given.schema.data, given.schema.size);
  return options;
}

}  // namespace

extern "C" SqlTablesBytes sqltables_dialect_name(size_t index) {
  return NameAt(sqltables::DialectNames(), index);
}

extern "C" SqlTablesBytes sqltables_fold_name(size_t index) {
  return NameAt(sqltables::FoldNames(), index);
}

extern "C" int sqltables_dialect_index(const char* name, size_t size) {
  sqltables::Dialect dialect;
  if (!sqltables::ParseDialect(std::string_view(name, size), dialect)) return -1;
  return static_cast<int>(dialect);
}

extern "C" int sqltables_fold_index(const char* name, size_t size) {
  sqltables::Fold fold;
  if (!sqltables::ParseFold(std::string_view(name, size), fold)) return -1;
  // The reverse of the shift in CoreOptions: enum value 1 goes out as index 0, and comes back in
  // as 0 + 1.
  return static_cast<int>(fold) - 1;
}

namespace {

// Thrown from the sink when the caller's `each` says stop; caught below,
// before any C frame.
struct StopReading {};

// Hands each reference, with its names, to the caller's `each` as the core
// hands it out, qualified as it comes.
class EachReference : public sqltables::QualifiedSink {
 public:
  // Makes the one slot that each reference then overwrites at index 0.
  EachReference(int (*interrupted)(void), int (*each)(void*, const SqlTablesReferences*),
                void* context)
      : interrupted_(interrupted), each_(each), context_(context) {
    one_.script.references.resize(1);
    one_.names.resize(1);
    one_.parts_end.resize(1);
  }

  void QualifiedReference(const sqltables::Reference& ref,
                          const sqltables::QualifiedNames* names) override {
    one_.script.references[0] = ref;
    one_.names[0].clear();
    sqltables::AppendDisplayName(ref, one_.names[0]);
    // Parts left from the reference before would be counted as this one's, since its range starts
    // at 0 and ends at the vector's size.
    one_.parts.clear();
    sqltables::AppendNameParts(ref, one_.parts);
    one_.parts_end[0] = one_.parts.size();
    if (names != nullptr) {
      one_.qualified = *names;
    } else {
      // Keeps an entry at index 0, which sqltables_reference reads for every reference, and drops
      // the name of the one before.
      one_.qualified.names.assign(1, sqltables::QualifiedNames::Name());
    }
    if (each_(context_, &one_) != 0) throw StopReading();
  }
  bool KeepGoing() override { return interrupted_() == 0; }

 private:
  int (*interrupted_)(void);
  int (*each_)(void*, const SqlTablesReferences*);
  void* context_;
  SqlTablesReferences one_;
};

}  // namespace

extern "C" int sqltables_each_reference(const char* sql, size_t size,
                                        const SqlTablesNameOptions* options,
                                        int (*interrupted)(void),
                                        int (*each)(void* context, const SqlTablesReferences* one),
                                        void* context) {
  try {
    // Built inside the try, so that a failed allocation in its constructor also gives -1.
    EachReference sink(interrupted, each, context);
    sqltables::FindQualifiedReferences(std::string_view(sql, size), CoreOptions(*options), sink);
    // A reading ended by KeepGoing returns normally, just like a finished one, so the flag is
    // asked again; one raised after the last reference gives 1 too.
    return interrupted() != 0 ? 1 : 0;
  } catch (const StopReading&) {
    // Caught ahead of the catch-all, which would report a requested stop as a failure.
    return 1;
  } catch (...) {
    return -1;
  }
}

// `index` is not checked; inside the `each` callback only 0 is valid. The name and alias views
// last until the record is refilled for the next reference.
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
  const sqltables::QualifiedNames::Name& name = found->qualified.names[index];
  out->qualified_count = name.part_count;
  out->temporary = name.temporary;
}

// `part` counts from the reference's own first part and must be below its part_count; it is not
// checked.
extern "C" SqlTablesBytes sqltables_reference_part(const SqlTablesReferences* found,
                                                   size_t index, size_t part) {
  return Bytes(found->parts[FirstPart(*found, index) + part]);
}

extern "C" SqlTablesBytes sqltables_qualified_part(const SqlTablesReferences* found,
                                                   size_t index, size_t part) {
  return Bytes(found->qualified.Part(found->qualified.names[index], part));
}

