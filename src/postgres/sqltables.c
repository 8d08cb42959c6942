/* The PostgreSQL extension: gettables(text) returns text[], the table list
 * of a select statement, one element a line; sql_references(text, dialect,
 * database, schema, fold) returns one row per table reference of a script,
 * with its qualified name. Their bytea forms take and give the bytes as
 * they are, for SQL that is no text of the database. */
#include "postgres.h"

#include "catalog/pg_type.h"
#include "fmgr.h"
#include "funcapi.h"
#include "lib/stringinfo.h"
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

typedef SqlTablesBytes (*PartOf) (const SqlTablesReferences *found, size_t index,
								   size_t part);

/* The parts of a name, as written (sqltables_reference_part) or qualified
 * (sqltables_qualified_part), as a text[] or a bytea[]. */
static Datum
parts_datum(const SqlTablesReferences *found, size_t index, size_t count, PartOf part_of,
			bool as_bytes)
{
	const Oid	type = as_bytes ? BYTEAOID : TEXTOID;
	ArrayBuildState *parts = initArrayResult(type, CurrentMemoryContext, false);

	for (size_t part = 0; part < count; part++)
		accumArrayResult(parts, name_datum(part_of(found, index, part), as_bytes),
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

/* The index of the dialect or fold `name` names; an unknown name is an
 * error that lists the known ones. */
static int
known_index(text *name, const char *what, int (*index_of) (const char *, size_t),
			SqlTablesBytes (*name_at) (size_t))
{
	int			index = index_of(VARDATA_ANY(name), VARSIZE_ANY_EXHDR(name));
	StringInfoData known;
	SqlTablesBytes known_name;

	if (index >= 0)
		return index;
	initStringInfo(&known);
	for (size_t i = 0; (known_name = name_at(i)).data != NULL; i++)
	{
		if (i > 0)
			appendStringInfoString(&known, ", ");
		appendBinaryStringInfo(&known, known_name.data, (int) known_name.size);
	}
	ereport(ERROR,
			(errcode(ERRCODE_INVALID_PARAMETER_VALUE),
			 errmsg("unknown %s \"%s\"", what, text_to_cstring(name)),
			 errhint("Available values: %s.", known.data)));
	return -1;					/* not reached */
}

/* The options after the script: NULL, or left out as the 1.0 declaration
 * does, is not given. The database and schema reach the core as UTF-8, as
 * the script's text does. */
static void
name_options(FunctionCallInfo fcinfo, SqlTablesNameOptions *options)
{
	SqlTablesBytes *names[] = {&options->database, &options->schema};

	options->dialect = -1;
	options->fold = -1;
	if (PG_NARGS() > 1 && !PG_ARGISNULL(1))
		options->dialect = known_index(PG_GETARG_TEXT_PP(1), "dialect",
									   sqltables_dialect_index, sqltables_dialect_name);
	if (PG_NARGS() > 4 && !PG_ARGISNULL(4))
		options->fold = known_index(PG_GETARG_TEXT_PP(4), "fold",
									sqltables_fold_index, sqltables_fold_name);
	for (int i = 0; i < 2; i++)
	{
		const int	argument = 2 + i;

		names[i]->data = NULL;
		names[i]->size = 0;
		if (PG_NARGS() > argument && !PG_ARGISNULL(argument))
			names[i]->data = argument_bytes(PG_GETARG_TEXT_PP(argument), false,
											&names[i]->size);
	}
}

/* The columns of the 1.0 declarations, which the library serves until
 * ALTER EXTENSION sqltables UPDATE, and those of today's. */
#define REFERENCE_COLUMNS_1_0 10
#define REFERENCE_COLUMNS 12

/* What put_row needs from the call, and the error it caught. */
typedef struct RowContext
{
	ReturnSetInfo *rsinfo;
	int			columns;
	bool		as_bytes;
	MemoryContext row_context;
	ErrorData  *error;
} RowContext;

/* One reference's row into the tuplestore, as the core hands it over. An
 * error here (a conversion, a tuplestore on a full disk) is caught, so that
 * no longjmp passes the core's frames, and raised once the core returned;
 * a cancel pending stops the reading too. */
static int
put_row(void *context, const SqlTablesReferences *one)
{
	RowContext *rc = (RowContext *) context;
	MemoryContext caller = CurrentMemoryContext;
	volatile int stop = 0;

	PG_TRY();
	{
		SqlTablesReference ref;
		Datum		values[REFERENCE_COLUMNS];
		bool		nulls[REFERENCE_COLUMNS] = {false};

		MemoryContextSwitchTo(rc->row_context);
		sqltables_reference(one, 0, &ref);
		values[0] = Int32GetDatum((int32) ref.statement);
		values[1] = text_datum(ref.role);
		values[2] = text_datum(ref.kind);
		values[3] = name_datum(ref.name, rc->as_bytes);
		values[4] = parts_datum(one, 0, ref.part_count, sqltables_reference_part, rc->as_bytes);
		values[5] = ref.has_alias ? name_datum(ref.alias, rc->as_bytes) : (Datum) 0;
		nulls[5] = !ref.has_alias;
		values[6] = Int64GetDatum((int64) ref.offset);
		values[7] = Int64GetDatum((int64) ref.length);
		values[8] = Int32GetDatum((int32) ref.depth);
		values[9] = text_datum(ref.clause);
		if (rc->columns == REFERENCE_COLUMNS)
		{
			values[10] = ref.qualified_count == 0 ? (Datum) 0 :
				parts_datum(one, 0, ref.qualified_count, sqltables_qualified_part, rc->as_bytes);
			nulls[10] = ref.qualified_count == 0;
			values[11] = BoolGetDatum(ref.temporary != 0);
		}
		MemoryContextSwitchTo(caller);
		tuplestore_putvalues(rc->rsinfo->setResult, rc->rsinfo->setDesc, values, nulls);
		MemoryContextReset(rc->row_context);
	}
	PG_CATCH();
	{
		MemoryContextSwitchTo(caller);
		rc->error = CopyErrorData();
		FlushErrorState();
		stop = 1;
	}
	PG_END_TRY();
	return stop || interrupt_pending();
}

/* sql_references(sql, dialect, database, schema, fold): a row for each
 * table reference of a script, as the core finds them: statement, role,
 * kind, name, parts, alias, offset, length, depth, clause (offset and
 * length in bytes, offset from 0), qualified (NULL for a reference that
 * names no table), temporary; for bytea, name, parts, alias and qualified
 * are bytea too. Rows go to the tuplestore one by one (it spills to disk
 * past work_mem), so that no script's references are held whole. */
static Datum
sql_references(FunctionCallInfo fcinfo, bool as_bytes)
{
	ReturnSetInfo *rsinfo = (ReturnSetInfo *) fcinfo->resultinfo;
	SqlTablesNameOptions options;
	RowContext	rc;
	const char *data;
	size_t		size;
	int			read;

	InitMaterializedSRF(fcinfo, 0);
	rc.columns = rsinfo->setDesc->natts;
	if (rc.columns != REFERENCE_COLUMNS && rc.columns != REFERENCE_COLUMNS_1_0)
		ereport(ERROR,
				(errcode(ERRCODE_DATATYPE_MISMATCH),
				 errmsg("sql_references is declared with %d columns, not %d", rc.columns,
						REFERENCE_COLUMNS),
				 errhint("ALTER EXTENSION sqltables UPDATE declares it anew.")));
	name_options(fcinfo, &options);
	/* Not STRICT, so that a NULL option is one not given: a NULL script
	 * gives no rows here. */
	if (PG_ARGISNULL(0))
		return (Datum) 0;
	data = argument_bytes(PG_GETARG_TEXT_PP(0), as_bytes, &size);
	rc.rsinfo = rsinfo;
	rc.as_bytes = as_bytes;
	rc.error = NULL;
	rc.row_context = AllocSetContextCreate(CurrentMemoryContext, "sqltables row",
										   ALLOCSET_SMALL_SIZES);
	read = sqltables_each_reference(data, size, &options, interrupt_pending, put_row, &rc);
	if (rc.error != NULL)
		ReThrowError(rc.error);
	if (read < 0)
		report_out_of_memory();
	CHECK_FOR_INTERRUPTS();
	MemoryContextDelete(rc.row_context);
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
