-- complain if this file is run outside CREATE EXTENSION
\echo Use "CREATE EXTENSION sqltables" to load this file. \quit

CREATE FUNCTION gettables(sql text) RETURNS text[]
  AS 'MODULE_PATHNAME', 'sqltables_gettables'
  LANGUAGE C IMMUTABLE PARALLEL SAFE STRICT;

COMMENT ON FUNCTION gettables(text) IS
  'The table list of a select statement, one element a line';

-- The options after the script may be left out, or given by name, and NULL
-- means one not given: so the function is not STRICT, and a NULL script
-- gives no rows as it did when it was.
CREATE FUNCTION sql_references(sql text, dialect text DEFAULT NULL,
    database text DEFAULT NULL, schema text DEFAULT NULL, fold text DEFAULT NULL,
    OUT statement int, OUT role text, OUT kind text, OUT name text,
    OUT parts text[], OUT alias text, OUT "offset" bigint, OUT length bigint,
    OUT depth int, OUT clause text, OUT qualified text[], OUT temporary boolean)
  RETURNS SETOF record
  AS 'MODULE_PATHNAME', 'sqltables_sql_references'
  LANGUAGE C IMMUTABLE PARALLEL SAFE CALLED ON NULL INPUT ROWS 10
  -- Measured on statements of 1.4 KB: seven times the work of lower() (COST
  -- 1) a call, where gettables() takes less than lower() and keeps COST 1;
  -- the qualified names add a twentieth.
  COST 10;

COMMENT ON FUNCTION sql_references(text, text, text, text, text) IS
  'One row per table reference of an SQL script, with its qualified name by dialect, database, schema and fold; offset and length in bytes';

-- The same on bytea: SQL that is no text of the database (another encoding,
-- or any bytes), answered with the bytes as they are.
CREATE FUNCTION gettables(sql bytea) RETURNS bytea[]
  AS 'MODULE_PATHNAME', 'sqltables_gettables_bytea'
  LANGUAGE C IMMUTABLE PARALLEL SAFE STRICT;

COMMENT ON FUNCTION gettables(bytea) IS
  'The table list of a select statement, one element a line, as bytes';

CREATE FUNCTION sql_references(sql bytea, dialect text DEFAULT NULL,
    database text DEFAULT NULL, schema text DEFAULT NULL, fold text DEFAULT NULL,
    OUT statement int, OUT role text, OUT kind text, OUT name bytea,
    OUT parts bytea[], OUT alias bytea, OUT "offset" bigint, OUT length bigint,
    OUT depth int, OUT clause text, OUT qualified bytea[], OUT temporary boolean)
  RETURNS SETOF record
  AS 'MODULE_PATHNAME', 'sqltables_sql_references_bytea'
  LANGUAGE C IMMUTABLE PARALLEL SAFE CALLED ON NULL INPUT ROWS 10 COST 10;

COMMENT ON FUNCTION sql_references(bytea, text, text, text, text) IS
  'One row per table reference of an SQL script given as bytes, with its qualified name; offset and length in bytes';
