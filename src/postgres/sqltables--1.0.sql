-- complain if this file is run outside CREATE EXTENSION
\echo Use "CREATE EXTENSION sqltables" to load this file. \quit

CREATE FUNCTION gettables(sql text) RETURNS text[]
  AS 'MODULE_PATHNAME', 'sqltables_gettables'
  LANGUAGE C IMMUTABLE PARALLEL SAFE STRICT;

COMMENT ON FUNCTION gettables(text) IS
  'The table list of a select statement, one element a line';

CREATE FUNCTION sql_references(sql text,
    OUT statement int, OUT role text, OUT kind text, OUT name text,
    OUT parts text[], OUT alias text, OUT "offset" bigint, OUT length bigint,
    OUT depth int, OUT clause text)
  RETURNS SETOF record
  AS 'MODULE_PATHNAME', 'sqltables_sql_references'
  LANGUAGE C IMMUTABLE PARALLEL SAFE STRICT ROWS 10
  -- Measured on statements of 1.4 KB: seven times the work of lower() (COST
  -- 1) a call, where gettables() takes less than lower() and keeps COST 1.
  COST 10;

COMMENT ON FUNCTION sql_references(text) IS
  'One row per table reference of an SQL script; offset and length in bytes';

-- The same on bytea: SQL that is no text of the database (another encoding,
-- or any bytes), answered with the bytes as they are.
CREATE FUNCTION gettables(sql bytea) RETURNS bytea[]
  AS 'MODULE_PATHNAME', 'sqltables_gettables_bytea'
  LANGUAGE C IMMUTABLE PARALLEL SAFE STRICT;

COMMENT ON FUNCTION gettables(bytea) IS
  'The table list of a select statement, one element a line, as bytes';

CREATE FUNCTION sql_references(sql bytea,
    OUT statement int, OUT role text, OUT kind text, OUT name bytea,
    OUT parts bytea[], OUT alias bytea, OUT "offset" bigint, OUT length bigint,
    OUT depth int, OUT clause text)
  RETURNS SETOF record
  AS 'MODULE_PATHNAME', 'sqltables_sql_references_bytea'
  LANGUAGE C IMMUTABLE PARALLEL SAFE STRICT ROWS 10 COST 10;

COMMENT ON FUNCTION sql_references(bytea) IS
  'One row per table reference of an SQL script given as bytes; offset and length in bytes';
