/* The core behind a C interface that never throws, for the PostgreSQL
 * glue: ereport() leaves a function by longjmp, which must never pass
 * through C++ frames, so the glue is C and the C++ stays behind this. */
#ifndef SQLTABLES_POSTGRES_CORE_CALLS_H
#define SQLTABLES_POSTGRES_CORE_CALLS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The table list of `sql`, owned by the caller until sqltables_free_text();
 * NULL when memory ran out. With `exact` the library's bytes; otherwise no
 * character is left cut in half by its byte limits (for a text value). */
typedef struct SqlTablesText SqlTablesText;
SqlTablesText* sqltables_get_tables(const char* sql, size_t size, int exact);
void sqltables_text_bytes(const SqlTablesText* text, const char** data, size_t* size);
void sqltables_free_text(void* text);

/* Bytes that are not NUL-ended. */
typedef struct SqlTablesBytes {
  const char* data;
  size_t size;
} SqlTablesBytes;

/* The names of the dialects and of the folds, by index from 0; no bytes
 * (data NULL) past the last. */
SqlTablesBytes sqltables_dialect_name(size_t index);
SqlTablesBytes sqltables_fold_name(size_t index);
/* The index of the dialect or fold `name` (ASCII case ignored); -1 for
 * one the core does not know. */
int sqltables_dialect_index(const char* name, size_t size);
int sqltables_fold_index(const char* name, size_t size);

/* How references are qualified: `dialect` and `fold` indexes as above, -1
 * for the generic dialect and the dialect's own folding; `database` and
 * `schema` UTF-8, of size 0 when not known. */
typedef struct SqlTablesNameOptions {
  int dialect;
  int fold;
  SqlTablesBytes database, schema;
} SqlTablesNameOptions;

/* The table references of a script and their qualified names, owned by
 * the caller until sqltables_free_references(); NULL when memory ran out.
 * `interrupted` is asked after each statement of the script and stops the
 * reading when it gives nonzero; the caller then raises what interrupted
 * it. */
typedef struct SqlTablesReferences SqlTablesReferences;
SqlTablesReferences* sqltables_find_references(const char* sql, size_t size,
                                               const SqlTablesNameOptions* options,
                                               int (*interrupted)(void));
size_t sqltables_reference_count(const SqlTablesReferences* found);
void sqltables_free_references(void* found);

/* One reference; its texts are views into `found`. qualified_count is 0
 * for a reference that names no table, which has no qualified name. */
typedef struct SqlTablesReference {
  unsigned statement;
  unsigned depth;
  SqlTablesBytes role, kind, clause, name, alias;
  int has_alias;
  size_t offset, length;
  size_t part_count;
  size_t qualified_count;
  int temporary;
} SqlTablesReference;

void sqltables_reference(const SqlTablesReferences* found, size_t index,
                         SqlTablesReference* out);
SqlTablesBytes sqltables_reference_part(const SqlTablesReferences* found, size_t index,
                                        size_t part);
SqlTablesBytes sqltables_qualified_part(const SqlTablesReferences* found, size_t index,
                                        size_t part);

#ifdef __cplusplus
}
#endif

#endif /* SQLTABLES_POSTGRES_CORE_CALLS_H */
