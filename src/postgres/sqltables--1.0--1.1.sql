-- complain if this file is run outside ALTER EXTENSION
\echo Use "ALTER EXTENSION sqltables UPDATE TO '1.1'" to load this file. \quit

-- sql_references takes the options that qualify names and gains the
-- columns qualified and temporary: a new result type, so each form is
-- declared anew (a view over the old one must be dropped first, as
-- PostgreSQL says).
DROP FUNCTION sql_references(text);
DROP FUNCTION sql_references(bytea);

CREATE FUNCTION sql_references(sql text, dialect text DEFAULT NULL,
    database text DEFAULT NULL, schema text DEFAULT NULL, fold text DEFAULT NULL,
    OUT statement int, OUT role text, OUT kind text, OUT name text,
    OUT parts text[], OUT alias text, OUT "offset" bigint, OUT length bigint,
    OUT depth int, OUT clause text, OUT qualified text[], OUT temporary boolean)
  RETURNS SETOF record
  AS 'MODULE_PATHNAME', 'sqltables_sql_references'
  LANGUAGE C IMMUTABLE PARALLEL SAFE CALLED ON NULL INPUT ROWS 10 COST 10;

COMMENT ON FUNCTION sql_references(text, text, text, text, text) IS
  'One row per table reference of an SQL script, with its qualified name by dialect, database, schema and fold; offset and length in bytes';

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
