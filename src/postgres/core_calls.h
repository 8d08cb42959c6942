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

/* Hands the table references of a script to `each` one at a time, as the
 * core finds them: `one` holds that reference (index 0) and its qualified
 * name, valid during the call. `each` returns nonzero to stop the reading;
 * it must not leave by longjmp (an error is caught inside it, and raised
 * by the caller afterwards). `interrupted` is asked after each statement
 * and stops the reading when it gives nonzero. Returns 0 when every
 * reference was handed over, 1 when `each` or `interrupted` stopped it,
 * -1 when memory ran out. The script is read twice: its statements first,
 * for the sessions that qualify names. */
typedef struct SqlTablesReferences SqlTablesReferences;
int sqltables_each_reference(const char* sql, size_t size, const SqlTablesNameOptions* options,
                             int (*interrupted)(void),
                             int (*each)(void* context, const SqlTablesReferences* one),
                             void* context);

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
