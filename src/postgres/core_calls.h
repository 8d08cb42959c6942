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
 * NULL when memory ran out. */
typedef struct SqlTablesText SqlTablesText;
SqlTablesText* sqltables_get_tables(const char* sql, size_t size);
void sqltables_text_bytes(const SqlTablesText* text, const char** data, size_t* size);
void sqltables_free_text(void* text);

#ifdef __cplusplus
}
#endif

#endif /* SQLTABLES_POSTGRES_CORE_CALLS_H */
