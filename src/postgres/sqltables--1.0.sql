-- complain if this file is run outside CREATE EXTENSION
\echo Use "CREATE EXTENSION sqltables" to load this file. \quit

CREATE FUNCTION gettables(sql text) RETURNS text[]
  AS 'MODULE_PATHNAME', 'sqltables_gettables'
  LANGUAGE C IMMUTABLE PARALLEL SAFE STRICT;

COMMENT ON FUNCTION gettables(text) IS
  'The table list of a select statement, one element a line';
