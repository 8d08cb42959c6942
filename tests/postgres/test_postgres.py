"""The PostgreSQL extension in a real server that the test starts itself."""
import os
from pathlib import Path

import pytest

from pg_server import running_server

BINDIR = os.environ.get("SQLTABLES_PG_BINDIR", "/usr/lib/postgresql/15/bin")
SAMPLE = (Path(__file__).resolve().parents[2] / "examples" / "sample.sql").read_text()


@pytest.fixture(scope="module")
def pg():
    settings = ["shared_preload_libraries = 'pg_stat_statements'",
                "pg_stat_statements.track = all"]
    with running_server(BINDIR, settings) as server:
        server.psql("create extension sqltables")
        yield server


# What a database holds of the extension's functions, to compare one made
# at this version with one updated to it.
DECLARATIONS = ("select proname, pg_get_function_arguments(oid), provolatile, proparallel,"
                " proisstrict, procost, prorows, prosrc, obj_description(oid, 'pg_proc')"
                " from pg_proc where proname in ('gettables', 'sql_references') order by 1, 2")

OPTIONS = ("dialect text DEFAULT NULL::text, database text DEFAULT NULL::text,"
           " schema text DEFAULT NULL::text, fold text DEFAULT NULL::text")


def test_declared_immutable_parallel_safe(pg):
    rows = pg.psql(DECLARATIONS)
    assert [row[:2] for row in rows] == [
        ["gettables", "sql bytea"], ["gettables", "sql text"],
        ["sql_references", f"sql bytea, {OPTIONS}, OUT statement integer, OUT role text,"
         " OUT kind text, OUT name bytea, OUT parts bytea[], OUT alias bytea,"
         " OUT \"offset\" bigint, OUT length bigint, OUT depth integer, OUT clause text,"
         " OUT qualified bytea[], OUT temporary boolean"],
        ["sql_references", f"sql text, {OPTIONS}, OUT statement integer, OUT role text,"
         " OUT kind text, OUT name text, OUT parts text[], OUT alias text,"
         " OUT \"offset\" bigint, OUT length bigint, OUT depth integer, OUT clause text,"
         " OUT qualified text[], OUT temporary boolean"]]
    # sql_references is not STRICT, so that a NULL option is one not given.
    assert [row[2:7] for row in rows] == [["i", "s", "t", "1", "0"]] * 2 + [
        ["i", "s", "f", "10", "10"]] * 2


def test_gettables(pg):
    sample = SAMPLE.replace("\n", "\r\n")
    assert pg.psql(f"select array_to_string(gettables($q${sample}$q$), '|')") == [[
        "\"T1.alfa\"|t2.beta A|T3|T4|T5|T6 B|T7 C|T8 D|T9 Z|T10|'c:\\db\\a.dbf' T11"
        "|//{R E KK}=T3|//P F=T4"]]
    assert pg.psql("select gettables(null) is null, gettables('update t set a = 1'),"
                   " gettables(''), gettables('select * from ''unclosed')") == [
        ["t", "{}", "{}", '{"\'unclosed "}']]


def test_no_character_is_cut_in_half(pg):
    # An alias and a FROM list longer than the limits, each cut inside its
    # last character: the text ends before it, and the result can be dumped
    # and read again.
    alias = "select * from a b " + "x" * 254
    from_list = "select * from " + "x" * 29981 + "é" * 9
    for before in (alias, from_list):
        assert pg.psql(f"select gettables($q${before}é$q$) = gettables($q${before}$q$),"
                       f" convert_to(array_to_string(gettables($q${before}é$q$), ''),"
                       f" 'UTF8') is not null") == [["t", "t"]]


def test_a_database_in_another_encoding(pg, monkeypatch):
    # The text reaches the library as UTF-8 and the answers come back in
    # the database's encoding: in LATIN1, ÿ is the byte 255.
    monkeypatch.setenv("PGCLIENTENCODING", "UTF8")
    pg.psql("create database latin1 encoding 'LATIN1' template template0"
            " lc_collate 'C' lc_ctype 'C'")
    pg.psql("create extension sqltables", database="latin1")
    assert pg.psql("select array_to_string(gettables("
                   "'select * from ÿ1, café c, \"ÿ x\" d'), '|')", database="latin1") == [
        ['ÿ1|café c|"ÿ x" d']]
    assert pg.psql("select name, alias, parts from sql_references("
                   "'select * from sch.café ÿ')", database="latin1") == [
        ["sch.café", "ÿ", "{sch,café}"]]
    # The defaults too, folded as unquoted parts are (ASCII letters only).
    assert pg.psql("select qualified from sql_references("
                   "'select * from Café', 'postgres', 'Üdb', 'ÿSch')", database="latin1") == [
        ["{Üdb,ÿsch,café}"]]


def test_the_bytea_forms_keep_the_bytes(pg):
    # Any bytes, no text of the database's: the answers are the library's
    # exact bytes, half a character of a cut alias included.
    cut = "select * from a b " + "x" * 254 + "é"
    assert pg.psql(f"select gettables(convert_to($q${cut}$q$, 'UTF8'))")[0][0].endswith(
        "78c3\"}")
    assert pg.psql("select gettables('\\x73656c656374202a2066726f6d20fe74'::bytea)") == [
        ["{\"\\\\xfe74\"}"]]
    assert pg.psql("select name, parts, alias, \"offset\" from sql_references("
                   "'\\x73656c656374202a2066726f6d20fe742078'::bytea)") == [
        ["\\xfe74", "{\"\\\\xfe74\"}", "\\x78", "14"]]
    # Qualified with a schema given as text, which joins the bytes as UTF-8.
    assert pg.psql("select qualified, temporary from sql_references("
                   "'\\x73656c656374202a2066726f6d20fe742078'::bytea, 'postgres', null, 'é')") == [
        ["{\"\\\\xc3a9\",\"\\\\xfe74\"}", "f"]]


def test_a_long_call_is_cancelled(pg, monkeypatch):
    # The reading stops between statements when the server asks, and the
    # call ends with the server's own error.
    monkeypatch.setenv("PGOPTIONS", "-c statement_timeout=50")
    error = pg.psql_error("select count(*) from sql_references(repeat("
                          "'select f(a, b), g(c) from t where x in (1, 2, 3); ', 3000000))")
    assert "canceling statement due to statement timeout" in error


def test_rows_go_out_as_they_are_found(pg, monkeypatch):
    # A FROM list of a million tables: each row goes to the tuplestore as
    # it is found (spilled to disk past work_mem), in order; and a long one
    # is cancelled between rows too.
    monkeypatch.setenv("PGOPTIONS", "-c work_mem=64kB")
    assert pg.psql("select count(*), min(offset_), max(offset_) from (select \"offset\" as offset_"
                   " from sql_references('select * from ' || repeat('t,', 1000000) || 'u')) r"
                   ) == [["1000001", "14", "2000014"]]
    monkeypatch.setenv("PGOPTIONS", "-c statement_timeout=50")
    error = pg.psql_error("select count(*) from sql_references('select * from '"
                          " || repeat('t,', 30000000) || 'u')")
    assert "canceling statement due to statement timeout" in error


def test_any_text_and_a_huge_one(pg):
    # Every character the server's text can hold, in every kind of place.
    assert pg.psql("select count(gettables(s)) from (select 'select * from ' || chr(i)"
                   " || ' (select ' || repeat(chr(i % 127 + 1), i % 7) || ' from t' || chr(i)"
                   " as s from generate_series(1, 3000) i) q") == [["3000"]]
    # A 100 MB statement, made by the server.
    assert pg.psql("select gettables('select ' || repeat('a, ', 33000000)"
                   " || 'x from t1, (select * from t2) s')") == [["{t1,\"t2 s\"}"]]


def test_parallel_query_and_a_dba_query_over_pg_stat_statements(pg):
    pg.psql("create extension pg_stat_statements")
    pg.psql("create table orders(id int, cid int); create table customers(id int);"
            " insert into orders select i, i % 10 from generate_series(1, 100) i;"
            " insert into customers select generate_series(1, 10)")
    for _ in range(3):
        pg.psql("select count(*) from orders o join customers c on o.cid = c.id")
    pg.psql("select * from customers")
    rows = pg.psql("""
        select t as table_item, sum(calls)::int as calls
        from pg_stat_statements s, unnest(gettables(s.query)) t
        where s.query ilike '%from orders%' or s.query ilike '%from customers%'
        group by t order by calls desc, t""")
    assert rows[:2] == [["customers c", "3"], ["orders o", "3"]]
    assert ["customers", "1"] in rows
    # Declared parallel safe, it may run in parallel workers.
    assert pg.psql("set max_parallel_workers_per_gather = 2; set parallel_setup_cost = 0;"
                   " set parallel_tuple_cost = 0; set min_parallel_table_scan_size = 0;"
                   " select count(*) from (select gettables('select * from t' || id) g"
                   " from orders) q where g[1] like 't%'") == [["100"]]


def test_sql_references(pg):
    rows = pg.psql("""select statement, role, kind, name, array_to_string(parts, '|'), alias,
                             "offset", length, depth, clause
                      from sql_references('with s as (select * from t) select * from s join "U"."v w" x on true;'
                                          || ' insert into r.daily select 1')""")
    assert rows == [["0", "read", "table", "t", "t", None, "25", "1", "1", "with"],
                    ["0", "read", "cte", "s", "s", None, "42", "1", "0", "from"],
                    ["0", "read", "table", '"U"."v w"', "U|v w", "x", "49", "9", "0", "join"],
                    ["1", "write", "table", "r.daily", "r|daily", None, "82", "7", "0", "into"]]
    assert pg.psql("select count(*) from sql_references(null)") == [["0"]]
    assert pg.psql("select count(*) from sql_references('select ' || repeat('a, ', 33000000)"
                   " || 'x from t1')") == [["1"]]


def test_references_over_pg_stat_statements(pg):
    pg.psql("create extension if not exists pg_stat_statements")
    pg.psql("create table if not exists orders(id int, cid int);"
            " create table if not exists customers(id int);"
            " create table if not exists audit(id int)")
    pg.psql("select pg_stat_statements_reset()")
    for _ in range(2):
        pg.psql("insert into audit select o.id from orders o join customers c on o.cid = c.id")
    pg.psql("update customers set id = id where id in (select cid from orders)")
    # What a DBA asks: which tables the workload touches, and how.
    rows = pg.psql("""
        select r.name, r.role, count(distinct s.queryid) as statements, sum(s.calls)::int as calls
        from pg_stat_statements s, sql_references(s.query) r
        where r.kind = 'table' and s.query !~* 'pg_stat_statements|sql_references'
        group by r.name, r.role order by calls desc, r.name, r.role""")
    assert rows == [["orders", "read", "2", "3"], ["audit", "write", "1", "2"],
                    ["customers", "read", "1", "2"], ["customers", "write", "1", "1"]]


# The qualified names of each script's tables, a temporary one marked "*".
QUALIFIED = [
    ("postgres", None, "public", 'select * from Orders o join "Orders" x using (id)',
     "public.orders; public.Orders"),
    ("snowflake", "shop", "public", "select * from orders join raw.events using (id)",
     "SHOP.PUBLIC.ORDERS; SHOP.RAW.EVENTS"),
    ("snowflake", "shop", "raw", "use database mart; select * from t", "MART.PUBLIC.T"),
    ("snowflake", "shop", "raw", "select * from shop..orders", "SHOP.PUBLIC.ORDERS"),
    ("mysql", None, None, "use shop; select * from Orders", "shop.Orders"),
    ("tsql", "Sales", "dbo",
     "select * from [Order Details] d join Sales..Customers c on d.c = c.id",
     "sales.dbo.order details; sales.dbo.customers"),
    ("postgres", None, "public", "set search_path to analytics, public; select * from events",
     "analytics.events"),
    ("postgres", None, "public",
     "create temp table tmp_x as select * from a; select * from tmp_x",
     "pg_temp.tmp_x*; public.a; pg_temp.tmp_x*"),
    ("redshift", None, "public", 'select * from "Orders"', "public.orders"),
    ("bigquery", "my-proj", "d", "select * from `other.ds.t`, ds.u, v",
     "other.ds.t; my-proj.ds.u; my-proj.d.v"),
    ("bigquery", None, None, "set @@dataset_id = 'ds'; select * from t", "ds.t"),
    ("databricks", None, None, "use catalog main; select * from t", "main.default.t"),
    ("trino", "hive", None, "use finance; select * from t", "hive.finance.t"),
    ("generic", None, None, "select * from a.B", "a.B"),
]


def literal(value):
    return "null" if value is None else "$q$" + value + "$q$"


def test_qualified_names_over_a_table_of_scripts(pg):
    # The options come from the rows, as a log that records each query's
    # session would give them.
    cases = ", ".join(f"({i}, {literal(d)}, {literal(db)}, {literal(s)}, {literal(q)})"
                      for i, (d, db, s, q, _) in enumerate(QUALIFIED))
    rows = pg.psql(f"""
        select c.i, string_agg(array_to_string(r.qualified, '.')
                               || case when r.temporary then '*' else '' end,
                               '; ' order by r.ordinality)
        from (values {cases}) c(i, dialect, database, schema, script),
             sql_references(c.script, c.dialect, c.database, c.schema) with ordinality r
        where r.kind = 'table' group by c.i order by c.i""")
    assert rows == [[str(i), case[4]] for i, case in enumerate(QUALIFIED)]


def test_options_left_out_null_or_named(pg):
    # A NULL option is one not given; a reference that names no table has
    # no qualified name.
    script = "'with s as (select 1) select * from s, Sc.\"T\"'"
    for call in (f"sql_references({script})", f"sql_references({script}, null)",
                 f"sql_references({script}, null, null, null, null)",
                 f"sql_references({script}, 'Generic', '', '')",
                 f"sql_references({script}, fold => null)"):
        assert pg.psql(f"select kind, qualified, temporary from {call}") == [
            ["cte", None, "f"], ["table", "{Sc,T}", "f"]], call
    assert pg.psql(f"select qualified from sql_references({script}, 'postgres',"
                   f" database => 'Shop', fold => 'upper') where kind = 'table'") == [
        ["{SHOP,SC,T}"]]
    assert pg.psql(f"select qualified from sql_references(convert_to({script}, 'UTF8'),"
                   " database => 'db') where kind = 'table'") == [
        ["{\"\\\\x6462\",\"\\\\x5363\",\"\\\\x54\"}"]]
    assert pg.psql("select count(*) from sql_references(null, 'postgres', 'a', 'b', 'lower')"
                   " union all select count(*) from sql_references(null::bytea, 'mysql')") == [
        ["0"], ["0"]]


@pytest.mark.parametrize("call, message", [
    ("sql_references('select 1', 'postgresql')",
     'unknown dialect "postgresql"\nHINT:  Available values: generic, postgres, redshift,'
     " snowflake, oracle, db2, mysql, mariadb, tsql, bigquery, spark, databricks, trino, hive,"
     " duckdb, sqlite."),
    # Before any row, even with no script; in the bytea form alike.
    ("sql_references(null, fold => 'title')",
     'unknown fold "title"\nHINT:  Available values: lower, upper, written.'),
    ("sql_references('\\x00'::bytea, 'mysql', null, null, '')",
     'unknown fold ""\nHINT:  Available values: lower, upper, written.'),
])
def test_unknown_dialect_or_fold(pg, call, message):
    assert f"ERROR:  {message}\n" in pg.psql_error(f"select * from {call}")
    # Raised as invalid_parameter_value.
    assert pg.psql("create function pg_temp.sqlstate_of(call text) returns text"
                   " language plpgsql as $$ begin execute 'select * from ' || call; return null;"
                   " exception when others then return sqlstate; end $$;"
                   f" select pg_temp.sqlstate_of($c${call}$c$)") == [["22023"]]


def test_update_from_1_0(pg):
    # A database made at 1.0 keeps its declarations, which this library
    # serves, until ALTER EXTENSION UPDATE declares them as a new one does.
    pg.psql("create database updated")
    pg.psql("create extension sqltables version '1.0'", database="updated")
    query = "select * from sql_references('select * from S.T; select 1 from u')"
    assert pg.psql(query, database="updated") == [
        ["0", "read", "table", "S.T", "{S,T}", None, "14", "3", "0", "from"],
        ["1", "read", "table", "u", "{u}", None, "33", "1", "0", "from"]]
    assert pg.psql("select * from sql_references(null)", database="updated") == []
    pg.psql("alter extension sqltables update", database="updated")
    assert pg.psql("select extversion from pg_extension where extname = 'sqltables'",
                   database="updated") == [["1.1"]]
    assert pg.psql(DECLARATIONS, database="updated") == pg.psql(DECLARATIONS)
    assert pg.psql(query, database="updated") == [
        ["0", "read", "table", "S.T", "{S,T}", None, "14", "3", "0", "from", "{S,T}", "f"],
        ["1", "read", "table", "u", "{u}", None, "33", "1", "0", "from", "{u}", "f"]]
