/* The PostgreSQL extension: gettables(text) returns text[], the table list
 * of a select statement, one element a line. */
#include "postgres.h"

#include "catalog/pg_type.h"
#include "fmgr.h"
#include "utils/array.h"
#include "utils/builtins.h"

#include "core_calls.h"

PG_MODULE_MAGIC;

static void
report_out_of_memory(void)
{
	ereport(ERROR,
			(errcode(ERRCODE_OUT_OF_MEMORY),
			 errmsg("out of memory"),
			 errdetail("sqltables could not hold the result.")));
}

/* The lines of a text whose every line ends in CR LF, as a text[]. */
static ArrayType *
lines_array(const char *data, size_t size)
{
	ArrayBuildState *lines = initArrayResult(TEXTOID, CurrentMemoryContext, false);
	size_t		start = 0;

	while (start < size)
	{
		size_t		end = start;

		while (end < size && !(data[end] == '\r' && end + 1 < size && data[end + 1] == '\n'))
			end++;
		accumArrayResult(lines, PointerGetDatum(cstring_to_text_with_len(data + start, end - start)),
						 false, TEXTOID, CurrentMemoryContext);
		start = end + 2;
	}
	return DatumGetArrayTypeP(makeArrayResult(lines, CurrentMemoryContext));
}

PG_FUNCTION_INFO_V1(sqltables_gettables);

Datum
sqltables_gettables(PG_FUNCTION_ARGS)
{
	text	   *sql = PG_GETARG_TEXT_PP(0);
	/* Taken before the core runs, so that no error can come between the
	 * core's result and the callback that frees it with the call's memory. */
	MemoryContextCallback *callback = palloc(sizeof(MemoryContextCallback));
	SqlTablesText *result;
	const char *data;
	size_t		size;

	result = sqltables_get_tables(VARDATA_ANY(sql), VARSIZE_ANY_EXHDR(sql));
	if (result == NULL)
		report_out_of_memory();
	callback->func = sqltables_free_text;
	callback->arg = result;
	MemoryContextRegisterResetCallback(CurrentMemoryContext, callback);

	sqltables_text_bytes(result, &data, &size);
	PG_RETURN_ARRAYTYPE_P(lines_array(data, size));
}
