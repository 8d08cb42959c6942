/* The PostgreSQL extension: gettables(text) returns text[], the table list
 * of a select statement, one element a line; sql_references(text) returns
 * one row per table reference of a script. Their bytea forms take and give
 * the bytes as they are, for SQL that is no text of the database. */
#include "postgres.h"

#include "catalog/pg_type.h"
#include "fmgr.h"
#include "funcapi.h"
#include "mb/pg_wchar.h"
#include "miscadmin.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/memutils.h"
#include "utils/tuplestore.h"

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

/* The core reads and writes UTF-8: a database in another encoding has its
 * text converted on the way in and the answers on the way out. SQL_ASCII
 * gives no encoding to convert from, and its bytes go through as they are. */
static bool
converts(void)
{
	int			encoding = GetDatabaseEncoding();

	return encoding != PG_UTF8 && encoding != PG_SQL_ASCII;
}

/* The bytes the core reads of `sql`, and their size: a bytea's as they
 * are, a text's as UTF-8. */
static const char *
argument_bytes(text *sql, bool as_bytes, size_t *size)
{
	const char *data = VARDATA_ANY(sql);
	char	   *converted;

	*size = VARSIZE_ANY_EXHDR(sql);
	if (as_bytes || !converts())
		return data;
	converted = (char *) pg_do_encoding_conversion((unsigned char *) data, (int) *size,
												   GetDatabaseEncoding(), PG_UTF8);
	if (converted != data)
		*size = strlen(converted);
	return converted;
}

/* A text value of the core's UTF-8 bytes, in the database's encoding. */
static text *
database_text(const char *data, size_t size)
{
	if (converts())
	{
		char	   *converted = pg_any_to_server(data, (int) size, PG_UTF8);

		if (converted != data)
			return cstring_to_text(converted);
	}
	return cstring_to_text_with_len(data, size);
}

/* A bytea value of the core's bytes as they are. */
static bytea *
bytes_value(const char *data, size_t size)
{
	bytea	   *value = (bytea *) palloc(VARHDRSZ + size);

	SET_VARSIZE(value, VARHDRSZ + size);
	memcpy(VARDATA(value), data, size);
	return value;
}

/* A value of the core's bytes: text in the database's encoding, or bytea. */
static Datum
value_datum(const char *data, size_t size, bool as_bytes)
{
	if (as_bytes)
		return PointerGetDatum(bytes_value(data, size));
	return PointerGetDatum(database_text(data, size));
}

/* The lines of a text whose every line ends in CR LF, as a text[] or a
 * bytea[]. */
static ArrayType *
lines_array(const char *data, size_t size, bool as_bytes)
{
	const Oid	type = as_bytes ? BYTEAOID : TEXTOID;
	ArrayBuildState *lines = initArrayResult(type, CurrentMemoryContext, false);
	size_t		start = 0;

	while (start < size)
	{
		size_t		end = start;

		while (end < size && !(data[end] == '\r' && end + 1 < size && data[end + 1] == '\n'))
			end++;
		accumArrayResult(lines, value_datum(data + start, end - start, as_bytes),
						 false, type, CurrentMemoryContext);
		start = end + 2;
	}
	return DatumGetArrayTypeP(makeArrayResult(lines, CurrentMemoryContext));
}

/* gettables(text) and gettables(bytea). */
static Datum
get_tables(FunctionCallInfo fcinfo, bool as_bytes)
{
	text	   *sql = PG_GETARG_TEXT_PP(0);
	/* Taken before the core runs, so that no error can come between the
	 * core's result and the callback that frees it with the call's memory. */
	MemoryContextCallback *callback = palloc(sizeof(MemoryContextCallback));
	SqlTablesText *result;
	const char *data;
	size_t		size;

	data = argument_bytes(sql, as_bytes, &size);
	result = sqltables_get_tables(data, size, as_bytes);
	if (result == NULL)
		report_out_of_memory();
	callback->func = sqltables_free_text;
	callback->arg = result;
	MemoryContextRegisterResetCallback(CurrentMemoryContext, callback);

	sqltables_text_bytes(result, &data, &size);
	PG_RETURN_ARRAYTYPE_P(lines_array(data, size, as_bytes));
}

PG_FUNCTION_INFO_V1(sqltables_gettables);

Datum
sqltables_gettables(PG_FUNCTION_ARGS)
{
	return get_tables(fcinfo, false);
}

PG_FUNCTION_INFO_V1(sqltables_gettables_bytea);

Datum
sqltables_gettables_bytea(PG_FUNCTION_ARGS)
{
	return get_tables(fcinfo, true);
}

static Datum
text_datum(SqlTablesBytes bytes)
{
	return PointerGetDatum(database_text(bytes.data, bytes.size));
}

static Datum
name_datum(SqlTablesBytes bytes, bool as_bytes)
{
	return value_datum(bytes.data, bytes.size, as_bytes);
}

static Datum
parts_datum(const SqlTablesReferences *found, size_t index, size_t count, bool as_bytes)
{
	const Oid	type = as_bytes ? BYTEAOID : TEXTOID;
	ArrayBuildState *parts = initArrayResult(type, CurrentMemoryContext, false);

	for (size_t part = 0; part < count; part++)
		accumArrayResult(parts, name_datum(sqltables_reference_part(found, index, part), as_bytes),
						 false, type, CurrentMemoryContext);
	return makeArrayResult(parts, CurrentMemoryContext);
}

/* A cancel or termination pending: the core stops reading, and the caller
 * raises it with CHECK_FOR_INTERRUPTS(), outside the core's frames. */
static int
interrupt_pending(void)
{
	return InterruptPending ? 1 : 0;
}

/* The columns: statement, role, kind, name, parts, alias, offset, length,
 * depth, clause (offset and length in bytes, offset from 0); for bytea,
 * name, parts and alias are bytea too. */
static Datum
sql_references(FunctionCallInfo fcinfo, bool as_bytes)
{
	text	   *sql = PG_GETARG_TEXT_PP(0);
	ReturnSetInfo *rsinfo = (ReturnSetInfo *) fcinfo->resultinfo;
	MemoryContextCallback *callback = palloc(sizeof(MemoryContextCallback));
	SqlTablesReferences *found;
	size_t		count;
	MemoryContext row_context;
	const char *data;
	size_t		size;

	InitMaterializedSRF(fcinfo, 0);
	data = argument_bytes(sql, as_bytes, &size);
	found = sqltables_find_references(data, size, interrupt_pending);
	if (found == NULL)
		report_out_of_memory();
	callback->func = sqltables_free_references;
	callback->arg = found;
	MemoryContextRegisterResetCallback(CurrentMemoryContext, callback);
	CHECK_FOR_INTERRUPTS();

	/* A row's values are copied into the tuplestore: made in a context of
	 * their own and dropped after each row, memory stays that of one row. */
	row_context = AllocSetContextCreate(CurrentMemoryContext, "sqltables row",
										ALLOCSET_SMALL_SIZES);
	count = sqltables_reference_count(found);
	for (size_t i = 0; i < count; i++)
	{
		SqlTablesReference ref;
		Datum		values[10];
		bool		nulls[10] = {false};
		MemoryContext caller;

		CHECK_FOR_INTERRUPTS();
		caller = MemoryContextSwitchTo(row_context);
		sqltables_reference(found, i, &ref);
		values[0] = Int32GetDatum((int32) ref.statement);
		values[1] = text_datum(ref.role);
		values[2] = text_datum(ref.kind);
		values[3] = name_datum(ref.name, as_bytes);
		values[4] = parts_datum(found, i, ref.part_count, as_bytes);
		values[5] = ref.has_alias ? name_datum(ref.alias, as_bytes) : (Datum) 0;
		nulls[5] = !ref.has_alias;
		values[6] = Int64GetDatum((int64) ref.offset);
		values[7] = Int64GetDatum((int64) ref.length);
		values[8] = Int32GetDatum((int32) ref.depth);
		values[9] = text_datum(ref.clause);
		MemoryContextSwitchTo(caller);
		tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
		MemoryContextReset(row_context);
	}
	MemoryContextDelete(row_context);
	return (Datum) 0;
}

PG_FUNCTION_INFO_V1(sqltables_sql_references);

Datum
sqltables_sql_references(PG_FUNCTION_ARGS)
{
	return sql_references(fcinfo, false);
}

PG_FUNCTION_INFO_V1(sqltables_sql_references_bytea);

Datum
sqltables_sql_references_bytea(PG_FUNCTION_ARGS)
{
	return sql_references(fcinfo, true);
}
