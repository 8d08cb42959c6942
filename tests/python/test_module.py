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
        "clause")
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
    texts = MANY * 1500  # more than one chunk
    assert sqltables.tables_many(texts) == [sqltables.tables(t) for t in texts]
    assert sqltables.references_many(iter(texts)) == [sqltables.references(t) for t in texts]
    assert sqltables.tables_many(t for t in ()) == []
    for one_text in ("select * from t", b"select * from t"):
        with pytest.raises(TypeError, match="iterable of texts"):
            sqltables.tables_many(one_text)
    with pytest.raises(TypeError):
        sqltables.references_many(["select * from t", None])
    with pytest.raises(TypeError):
        sqltables.tables_many(3)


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
