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

/* The table references of a script, owned by the caller until
 * sqltables_free_references(); NULL when memory ran out. `interrupted` is
 * asked after each statement of the script and stops the reading when it
 * gives nonzero; the caller then raises what interrupted it. */
typedef struct SqlTablesReferences SqlTablesReferences;
SqlTablesReferences* sqltables_find_references(const char* sql, size_t size,
                                               int (*interrupted)(void));
size_t sqltables_reference_count(const SqlTablesReferences* found);
void sqltables_free_references(void* found);

/* One reference; its texts are views into `found` (not NUL-ended). */
typedef struct SqlTablesBytes {
  const char* data;
  size_t size;
} SqlTablesBytes;

typedef struct SqlTablesReference {
  unsigned statement;
  unsigned depth;
  SqlTablesBytes role, kind, clause, name, alias;
  int has_alias;
  size_t offset, length;
  size_t part_count;
} SqlTablesReference;

void sqltables_reference(const SqlTablesReferences* found, size_t index,
                         SqlTablesReference* out);
SqlTablesBytes sqltables_reference_part(const SqlTablesReferences* found, size_t index,
                                        size_t part);

#ifdef __cplusplus
}
#endif

#endif /* SQLTABLES_POSTGRES_CORE_CALLS_H */
