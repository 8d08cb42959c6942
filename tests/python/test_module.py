"""The Python module against the library's own answers, on every kind of
input it may be handed."""
import os
import pickle
import random
import subprocess
import sys
import threading
from pathlib import Path

import pytest

import sqltables

ROOT = Path(__file__).resolve().parents[2]
SAMPLE = (ROOT / "examples" / "sample.sql").read_bytes()
SAMPLE_LINES = ['"T1.alfa"', "t2.beta A", "T3", "T4", "T5", "T6 B", "T7 C", "T8 D",
                "T9 Z", "T10", "'c:\\db\\a.dbf' T11", "//{R E KK}=T3", "//P F=T4"]


def test_sample_as_text_and_bytes():
    assert sqltables.tables(SAMPLE.decode()) == SAMPLE_LINES
    assert sqltables.tables(SAMPLE) == [line.encode() for line in SAMPLE_LINES]
    assert sqltables.get_tables(SAMPLE) == b"".join(l.encode() + b"\r\n" for l in SAMPLE_LINES)
    assert sqltables.get_tables(bytearray(SAMPLE)) == sqltables.get_tables(SAMPLE)
    assert sqltables.get_tables("update t set a = 1") == ""
    assert sqltables.tables(b"") == []


def test_corpus_agrees_with_the_command_line_tool():
    # The tool's raw mode hands the bytes to the library unchanged.
    texts = [p.read_bytes().replace(b"\n", b"\r\n")
             for p in sorted((ROOT / "bench" / "corpus").glob("*.sql"))]
    out = subprocess.run([os.environ["SQLTABLES_GETTABLES"], "--raw", "-0"],
                         input=b"".join(t + b"\0" for t in texts),
                         capture_output=True, check=True).stdout
    expected = out.split(b"\0")[:-1]
    assert [sqltables.get_tables(t) for t in texts] == expected
    assert [sqltables.get_tables(t.decode("latin-1")).encode("latin-1") if t.isascii()
            else e for t, e in zip(texts, expected)] == expected


@pytest.mark.parametrize("bad", [None, 42, 3.5, ["select * from t"], memoryview(b"x")])
def test_what_is_not_text_raises_type_error(bad):
    for function in (sqltables.get_tables, sqltables.tables):
        with pytest.raises(TypeError):
            function(bad)


def test_any_text_gets_an_answer():
    odd = ["select * from \udc80t", "select * from 'unclosed", "select * from \0 t",
           "select * from ((((", "select * from ﬀ t , \u00e9 x", "select " + "(" * 5000]
    for sql in odd:
        assert isinstance(sqltables.get_tables(sql), str)
    assert sqltables.tables("select * from \udc80t, u") == ["\udc80t", "u"]
    # Bytes that are not UTF-8 pass through as they are.
    assert sqltables.tables(b"select * from \xfe\xc3 t, u") == [b"\xfe\xc3 t", b"u"]
    rng = random.Random(7)
    words = [b"select", b"from", b"(", b")", b",", b"'", b'"', b"join", b"on", b" ",
             b"\r\n", b"t", b"as", b"\xc3", b"\xff", b"\0", b"where"]
    for _ in range(2000):
        sql = b" ".join(rng.choice(words) for _ in range(rng.randrange(30)))
        assert isinstance(sqltables.get_tables(sql), bytes)
        assert isinstance(sqltables.tables(sql.decode("latin-1")), list)


def test_the_gil_is_released_while_the_library_runs():
    big = b"select " + b"f(a, 'x'), " * 4_000_000 + b"x from t"
    done = threading.Event()
    worker = threading.Thread(target=lambda: (sqltables.get_tables(big), done.set()))
    count = 0
    worker.start()
    while not done.is_set():
        count += 1
    worker.join()
    # With the GIL held throughout, this thread would not run until the
    # call was over, and would count next to nothing.
    assert count > 10_000


def test_a_100_mb_statement_within_the_memory_the_library_needs():
    script = """
import resource, sqltables
sql = b"select " + b"a, " * 35_000_000 + b"x from t1, (select * from t2) s"
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
assert sqltables.tables(sql) == [b"t1", b"t2 s"]
assert sqltables.tables(sql.decode()) == ["t1", "t2 s"]
assert [r.name for r in sqltables.references(sql)] == [b"t1", b"t2"]
after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(len(sql), before * 1024, after * 1024)
"""
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         check=True, env=os.environ).stdout
    size, before, after = map(int, out.split())
    # The caller's text is already held; the library's working copies and
    # the decoded str add at most a few times its size.
    assert after - before <= 4 * size, (size, before, after)


def fields(ref):
    return (ref.statement, ref.role, ref.kind, ref.name, ref.parts, ref.alias, ref.depth,
            ref.clause)


def test_references_carry_the_fields_of_each_reference():
    found = sqltables.references(
        "select * from a join b on a.id = b.id where b.x in (select x from c);\n"
        "insert into r.daily select * from [db]..[Order Details] od with (nolock)")
    assert [fields(r) for r in found] == [
        (0, "read", "table", "a", ["a"], None, 0, "from"),
        (0, "read", "table", "b", ["b"], None, 0, "join"),
        (0, "read", "table", "c", ["c"], None, 1, "where"),
        (1, "write", "table", "r.daily", ["r", "daily"], None, 0, "into"),
        (1, "read", "table", "[db]..[Order Details]", ["db", "", "Order Details"], "od", 0,
         "from"),
    ]
    assert isinstance(found[0], sqltables.Reference) and found[0]._fields == (
        "statement", "role", "kind", "name", "parts", "alias", "offset", "length", "depth",
        "clause", "qualified", "temporary")
    # The fields added last have defaults: ten fields still make one.
    assert sqltables.Reference(*found[0][:10])[:10] == found[0][:10]
    as_bytes = sqltables.references(b"update t set x = 1")
    assert [(r.name, r.parts, r.role, r.clause) for r in as_bytes] == [(b"t", [b"t"], "write", "other")]


@pytest.mark.parametrize("sql", [
    "select * from db . t x, u",                  # blanks around the dot stay in the span
    "select 'é€😀' from \"tb€\" x, u",            # characters of 2, 3 and 4 bytes before
    "select '\udc80' from t, \"\u00e9\" e",       # a lone surrogate
])
def test_offsets_count_characters_for_str_and_bytes_for_bytes(sql):
    for ref in sqltables.references(sql):
        assert sql[ref.offset:ref.offset + ref.length].replace(" ", "") == ref.name
    data = sql.encode("utf-8", "surrogatepass")
    for ref in sqltables.references(data):
        assert data[ref.offset:ref.offset + ref.length].replace(b" ", b"") == ref.name
        assert isinstance(ref.name, bytes) and all(isinstance(p, bytes) for p in ref.parts)


def test_references_of_odd_input():
    with pytest.raises(TypeError):
        sqltables.references(None)
    assert sqltables.references("") == []
    rng = random.Random(11)
    words = ["select", "from", "with", "as", "(", ")", ",", "'", '"', "[", "`", "join", "on",
             "insert", "into", "update", "set", ";", "$$", "/*", "--", "\n", "t", "a.b", "é"]
    for _ in range(2000):
        sql = " ".join(rng.choice(words) for _ in range(rng.randrange(40)))
        for ref in sqltables.references(sql):
            assert 0 <= ref.offset <= ref.offset + ref.length <= len(sql)


def test_references_pickle_for_other_processes():
    found = sqltables.references("select * from s.t x")
    assert pickle.loads(pickle.dumps(found)) == found


# (dialect, database, schema, script, the qualified name of each table
# reference as qualified_name joins it, a temporary one followed by "*").
QUALIFIED_CASES = [
    ("postgres", None, "public", 'select * from Orders o join "Orders" x using (id)',
     ["public.orders", "public.Orders"]),
    ("snowflake", "shop", "public", "select * from orders join raw.events using (id)",
     ["SHOP.PUBLIC.ORDERS", "SHOP.RAW.EVENTS"]),
    ("snowflake", "shop", "raw", "use database mart; select * from t", ["MART.PUBLIC.T"]),
    ("snowflake", "shop", "raw", "select * from shop..orders", ["SHOP.PUBLIC.ORDERS"]),
    ("mysql", None, None, "use shop; select * from Orders", ["shop.Orders"]),
    ("tsql", "Sales", "dbo",
     "select * from [Order Details] d join Sales..Customers c on d.c = c.id",
     ['sales.dbo."order details"', "sales.dbo.customers"]),
    ("postgres", None, "public", "set search_path to analytics, public; select * from events",
     ["analytics.events"]),
    ("postgres", None, "public",
     "create temp table tmp_x as select * from a; select * from tmp_x",
     ["pg_temp.tmp_x*", "public.a", "pg_temp.tmp_x*"]),
    ("redshift", None, "public", 'select * from "Orders"', ["public.orders"]),
    ("bigquery", "my-proj", "d", "select * from `other.ds.t`, ds.u, v",
     ["other.ds.t", "my-proj.ds.u", "my-proj.d.v"]),
    ("bigquery", None, None, "set @@dataset_id = 'ds'; select * from t", ["ds.t"]),
    ("databricks", None, None, "use catalog main; select * from t", ["main.default.t"]),
    ("trino", "hive", None, "use finance; select * from t", ["hive.finance.t"]),
    (None, None, None, "select * from a.B", ["a.B"]),
    # Not a table, no qualified name; a name as written is its parts.
    (None, None, None, "with c as (select 1) select * from c, unnest(x) u, \"S\".t",
     ["S.t"]),
]


def joined(ref):
    name = sqltables.qualified_name(ref.qualified)
    if isinstance(name, bytes):
        name = name.decode()
    return name + ("*" if ref.temporary else "")


@pytest.mark.parametrize("dialect, database, schema, sql, expected", QUALIFIED_CASES)
def test_qualified_names_of_str_and_bytes(dialect, database, schema, sql, expected):
    options = dict(dialect=dialect, database=database, schema=schema)
    found = sqltables.references(sql, **options)
    assert [joined(r) for r in found if r.kind == "table"] == expected
    assert all((r.qualified is None) == (r.kind != "table") for r in found)
    # Bytes give the same parts as bytes; the options stay str.
    as_bytes = sqltables.references(sql.encode(), **options)
    assert [r.qualified for r in as_bytes] == [
        None if r.qualified is None else tuple(p.encode() for p in r.qualified) for r in found]
    assert [r.temporary for r in as_bytes] == [r.temporary for r in found]


def test_fold_and_text_beyond_ascii():
    sql = 'select * from Sc.Ab, "Sc"."Ab", "Été".AbÉ'
    assert [r.qualified for r in sqltables.references(sql, dialect="snowflake", fold="lower")] == [
        ("sc", "ab"), ("sc", "ab"), ("Été", "abÉ")]
    # Case folds for ASCII letters alone; whatever is not UTF-8 stays as
    # it is in bytes, and a str default may hold a lone surrogate.
    assert [r.qualified for r in sqltables.references(sql, dialect="postgres")] == [
        ("sc", "ab"), ("Sc", "Ab"), ("Été", "abÉ")]
    assert sqltables.references(b"select * from \xff\xfeT", dialect="postgres",
                                schema="é")[0].qualified == (b"\xc3\xa9", b"\xff\xfet")
    ref = sqltables.references("select * from t", dialect="postgres", schema="s\udc80")[0]
    assert ref.qualified == ("s\udc80", "t")
    # Character offsets are the same whatever the options.
    assert [r[:10] for r in sqltables.references(sql, dialect="tsql", schema="x")] == [
        r[:10] for r in sqltables.references(sql)]


def test_without_options_names_stay_as_written():
    found = sqltables.references(
        'create temp table tmp (x int); select * from "S"."T", tmp, s.tmp; use db; '
        "select * from {{ ref('x') }} join 'f.csv' using (k)")
    assert [(r.name, r.qualified, r.temporary) for r in found] == [
        ("tmp", ("tmp",), True), ('"S"."T"', ("S", "T"), False), ("tmp", ("tmp",), True),
        ("s.tmp", ("s", "tmp"), False), ("{{ ref('x') }}", ("{{ ref('x') }}",), False),
        ("'f.csv'", ("f.csv",), False)]
    assert {(s.database, s.schema) for s in sqltables.statements("use db; select 1")} == {
        (None, None)}


def test_statements_carry_the_defaults_in_force():
    sql = "select * from t; use Shop; select * from u; use `Other`"
    assert [(s.kind, s.database, s.schema) for s in sqltables.statements(
        sql, dialect="hive", database="App")] == [
        ("select", "app", None), ("use", "app", None), ("select", "shop", None),
        ("use", "shop", None)]
    assert [(s.database, s.schema) for s in sqltables.statements(
        sql.encode(), dialect="snowflake", database="d", schema="s")] == [
        (b"D", b"S"), (b"D", b"S"), (b"SHOP", b"PUBLIC"), (b"SHOP", b"PUBLIC")]
    # The offsets are those of the statements without options.
    assert [s[:3] for s in sqltables.statements(sql, dialect="mysql")] == [
        s[:3] for s in sqltables.statements(sql)]
    # A routine's body is left out, and moves nothing.
    routine = ("create function f() returns void as $$ begin set search_path to x; perform 1;"
               " end $$ language plpgsql; set search_path to App; select 1")
    assert [(s.kind, s.schema) for s in sqltables.statements(
        routine, dialect="postgres", schema="public")] == [
        ("create", "public"), ("set", "public"), ("select", "app")]


CALLS = [sqltables.references, sqltables.statements,
         lambda sql, **options: sqltables.references_many([sql], **options)]


@pytest.mark.parametrize("call", CALLS)
@pytest.mark.parametrize("options, error, message", [
    ({"dialect": "pg"}, ValueError, "the dialects are generic, postgres, redshift"),
    ({"dialect": "postgres", "fold": "Lower case"}, ValueError,
     "the folds are lower, upper, written"),
    ({"dialect": 1}, TypeError, "dialect must be str or None, not int"),
    ({"schema": b"public"}, TypeError, "schema must be str or None, not bytes"),
    ({"database": ["shop"]}, TypeError, "database must be str or None, not list"),
    ({"fold": 0}, TypeError, "fold must be str or None"),
    ({"catalog": "shop"}, TypeError, "incompatible function arguments"),
])
def test_wrong_options_are_told(call, options, error, message):
    with pytest.raises(error, match=message):
        call("select * from t", **options)


def test_options_are_keywords_and_names_ignore_case():
    with pytest.raises(TypeError):
        sqltables.references("select * from t", "postgres")
    assert sqltables.references("select * from T", dialect="PostgreS", fold="UPPER") == \
        sqltables.references("select * from T", dialect="postgres", fold="upper")
    assert set(sqltables.DIALECTS) >= {"generic", "postgres", "tsql", "bigquery", "sqlite"}
    assert sqltables.FOLDS == ("lower", "upper", "written")


@pytest.mark.parametrize("parts, expected", [
    (["a", "b"], "a.b"),
    (["db", "", "t"], "db..t"),
    (["p.d", "t"], '"p.d".t'),
    (["order details"], '"order details"'),
    (["tab\tbed", 'say "hi"'], '"tab\tbed"."say ""hi"""'),
    (("é", "t"), "é.t"),
    ([b"a b", b"\xff"], b'"a b".\xff'),
    ([], ""),
])
def test_qualified_name_joins_as_the_command_line_tool(parts, expected):
    assert sqltables.qualified_name(parts) == expected


@pytest.mark.parametrize("bad", ["a.b", b"a.b", ["a", b"b"], [None], None, 3])
def test_qualified_name_takes_a_list_of_str_or_of_bytes(bad):
    with pytest.raises(TypeError):
        sqltables.qualified_name(bad)


def test_the_install_command_gives_an_importable_module(tmp_path):
    subprocess.run([os.environ["SQLTABLES_CMAKE"], "--install", os.environ["SQLTABLES_BUILD_DIR"],
                    "--component", "python"], check=True, capture_output=True,
                   env={**os.environ, "DESTDIR": str(tmp_path)})
    site = next(tmp_path.rglob("sqltables/__init__.py")).parents[1]
    out = subprocess.run([sys.executable, "-c", "import sqltables; print(sqltables.__file__,"
                          " sqltables.tables('select * from a, b c'))"],
                         env={"PYTHONPATH": str(site)}, capture_output=True, text=True,
                         check=True).stdout
    assert out.startswith(str(site)) and out.endswith("['a', 'b c']\n")


# The extraction's limits count bytes (an alias of 255, a FROM list of
# 30,000); a str comes out as if they fell before a character they cut,
# bytes keep the exact bytes.
CUT_CASES = [("select * from a b " + "x" * 254, "é"),
             ("select * from " + "x" * 29981 + "é" * 9, "é")]


@pytest.mark.parametrize("before, cut", CUT_CASES)
def test_no_character_is_cut_in_half(before, cut):
    assert sqltables.get_tables(before + cut) == sqltables.get_tables(before)
    assert sqltables.tables(before + cut) == sqltables.tables(before)
    exact = sqltables.get_tables((before + cut).encode())
    assert b"\xc3\r\n" in exact


MANY = [SAMPLE.decode(), SAMPLE, bytearray(b"select * from a, b"), "with x as (select 1) select * from x",
        "", "select * from t aaa" + "x" * 300 + "é"]


def test_the_batch_forms_answer_as_the_single_ones():
    texts = MANY * 3000  # more than one chunk
    assert sqltables.tables_many(texts) == [sqltables.tables(t) for t in texts]
    # The same name made once is handed out again as its caller's kind.
    assert sqltables.tables_many([b"select * from t", "select * from t", b"select * from t"]) == [
        [b"t"], ["t"], [b"t"]]
    assert sqltables.references_many(iter(texts)) == [sqltables.references(t) for t in texts]
    assert sqltables.tables_many(t for t in ()) == []
    for one_text in ("select * from t", b"select * from t"):
        with pytest.raises(TypeError, match="iterable of texts"):
            sqltables.tables_many(one_text)
    with pytest.raises(TypeError):
        sqltables.references_many(["select * from t", None])
    with pytest.raises(TypeError):
        sqltables.tables_many(3)


def test_the_batch_form_qualifies_each_text_from_the_caller_s_defaults():
    # A USE moves the defaults of its own text alone, chunk after chunk.
    texts = ["use other; select * from t", b"select * from t", "select * from s.u",
             bytearray(b"create table #x (a int); select * from #x")] * 5000
    options = dict(dialect="tsql", database="Sales", schema="dbo")
    many = sqltables.references_many(texts, **options)
    assert many == [sqltables.references(t, **options) for t in texts]
    assert [[joined(r) for r in refs] for refs in many[:4]] == [
        ["other.dbo.t"], ["sales.dbo.t"], ["sales.s.u"], ["#x*", "#x*"]]
    with pytest.raises(ValueError, match="the dialects are"):
        sqltables.references_many(iter(texts), dialect="t-sql")


def test_a_long_batch_stops_at_ctrl_c():
    script = """
import os, signal, threading, time, sqltables
texts = ("select * from a, (select * from b) x where y in (select z from c)" for _ in range(10**9))
threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT)).start()
start = time.monotonic()
try:
    sqltables.references_many(texts)
except KeyboardInterrupt:
    print(round(time.monotonic() - start, 1))
"""
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         timeout=60)
    assert out.returncode == 0, out.stderr
    assert 0.4 <= float(out.stdout) < 5


def test_a_long_script_stops_at_ctrl_c():
    # Between statements the library lets Python's signal handlers run: the
    # call ends at once rather than when the whole script is read.
    script = """
import os, signal, threading, time, sqltables
sql = "select a, b from t1 join t2 on t1.k = t2.k where x = 1;\\n" * 1_000_000
start = time.monotonic()
sqltables.references(sql)
whole = time.monotonic() - start
threading.Timer(0.05, os.kill, (os.getpid(), signal.SIGINT)).start()
start = time.monotonic()
try:
    sqltables.references(sql)
except KeyboardInterrupt:
    print(whole, time.monotonic() - start)
"""
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         timeout=120)
    assert out.returncode == 0, out.stderr
    whole, interrupted = map(float, out.stdout.split())
    assert interrupted < whole / 2, (whole, interrupted)
