"""sqltables.dask and examples/query_log_usage.py on a real Dask cluster of
two worker processes on this machine."""
import csv
import os
import re
import subprocess
import sys
from pathlib import Path

import dask.bag as db
import dask.dataframe as dd
import pandas as pd
import pytest
from dask.distributed import Client, LocalCluster, get_task_stream

import sqltables
from sqltables.dask import references, table_usage

ROOT = Path(__file__).resolve().parents[2]
EXAMPLE = ROOT / "examples" / "query_log_usage.py"

LOG = [
    "select * from orders o join customers c on o.cid = c.id",
    "insert into report.daily select * from orders where id in (select id from returns)",
    b"select * from orders",
    "select * from orders; update customers set x = 1 from orders",
    None,
    "with o as (select * from orders) select * from o, o as p",
    # A ";" inside a string is no end of a statement.
    "select 'a;b' from returns r where r.note = ';'",
]
# Per copy of LOG: statements that read or write each table.
EXPECTED = {("orders", "read"): 6, ("customers", "read"): 1, ("returns", "read"): 2,
            ("report.daily", "write"): 1, ("customers", "write"): 1}
POSTGRES = {"dialect": "postgres", "schema": "public"}
EXPECTED_QUALIFIED = {("public." + table if "." not in table else table, role): n
                      for (table, role), n in EXPECTED.items()}


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        yield client


def usage_dict(frame, first_column="table"):
    assert list(frame.columns) == [first_column, "role", "statements"]
    return {(t, r): n for t, r, n in frame.itertuples(index=False)}


def test_table_usage_of_a_bag_uses_both_workers(client):
    bag = db.from_sequence(LOG * 40, npartitions=8)
    with get_task_stream(client) as tasks:
        usage = table_usage(bag).compute()
    assert usage_dict(usage) == {key: 40 * n for key, n in EXPECTED.items()}
    assert usage["statements"].is_monotonic_decreasing
    assert len({task["worker"] for task in tasks.data}) == 2


def test_references_and_a_dataframe_column(client):
    frame = dd.from_pandas(pd.DataFrame({"query": LOG * 3}), npartitions=3)
    assert usage_dict(table_usage(frame["query"]).compute()) == {
        key: 3 * n for key, n in EXPECTED.items()}
    found = references(db.from_sequence(LOG, npartitions=3)).compute()
    assert found == [ref for text in LOG if text is not None
                     for ref in sqltables.references(text)]
    options = {"dialect": "tsql", "database": "Shop", "schema": "dbo"}
    found = references(frame["query"], **options).compute()
    assert found == [ref for text in LOG * 3 if text is not None
                     for ref in sqltables.references(text, **options)]
    assert found[0].qualified == ("shop", "dbo", "orders")

def test_wrong_arguments_are_told(client):
    frame = dd.from_pandas(pd.DataFrame({"query": LOG}), npartitions=1)
    bag = db.from_sequence(LOG, npartitions=2)
    for texts in (LOG, frame):
        with pytest.raises(TypeError, match="texts must be"):
            table_usage(texts)
    with pytest.raises(TypeError, match="kinds must be"):
        table_usage(bag, kinds=1)
    for kinds in (["tables"], ()):
        with pytest.raises(ValueError, match="the kinds are"):
            table_usage(bag, kinds=kinds)
    # A lone kind counts as itself, not as its letters.
    assert usage_dict(table_usage(bag, kinds="table").compute()) == EXPECTED
    # The naming options are checked at the call, not on the workers.
    for call in (table_usage, references):
        with pytest.raises(ValueError, match="the dialects are generic, postgres"):
            call(bag, dialect="postgresql")
        with pytest.raises(ValueError, match="the folds are lower, upper, written"):
            call(bag, fold="none")
        with pytest.raises(TypeError, match="schema must be str or None"):
            call(bag, schema=b"public")
    with pytest.raises(TypeError):
        references(bag, "postgres")


def test_other_kinds_count_by_their_written_name_among_qualified_ones(client):
    bag = db.from_sequence(["with c as (select 1) select * from c, Orders o, o.items"])
    assert usage_dict(table_usage(bag, kinds=("table", "cte", "path"), dialect="snowflake")
                      .compute(), "qualified") == {
        ("ORDERS", "read"): 1, ("c", "read"): 1, ("o.items", "read"): 1}


PLAIN_NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)*")


def respelled(text):
    """`text` with each plain table name written another way that
    PostgreSQL reads as the same table when the schema is public: in upper
    case, quoted in lower case, or with the schema before it (a longer
    name in mixed case), in turn."""
    tables = [ref for ref in sqltables.references(text)
              if ref.kind == "table" and PLAIN_NAME.fullmatch(ref.name)]
    for i, ref in reversed(list(enumerate(tables))):
        spellings = (ref.name.upper(), ".".join(f'"{p.lower()}"' for p in ref.parts),
                     "Public." + ref.name if len(ref.parts) == 1 else ref.name.swapcase())
        text = text[:ref.offset] + spellings[i % 3] + text[ref.offset + ref.length:]
    return text


def test_a_respelled_log_counts_as_written_by_qualified_name(client, tmp_path):
    corpus = [path.read_text() for path in sorted((ROOT / "bench" / "corpus").glob("*.sql"))]
    log = [respelled(text) for text in corpus]
    assert sum(text.count('"') for text in log) > sum(text.count('"') for text in corpus) + 500
    as_written = db.from_sequence(corpus, npartitions=4)
    spelled_apart = db.from_sequence(log, npartitions=4)
    expected = usage_dict(table_usage(as_written, **POSTGRES).compute(), "qualified")
    assert usage_dict(table_usage(spelled_apart, **POSTGRES).compute(), "qualified") == expected
    # By the names as written the spellings count apart, as they always did.
    written = usage_dict(table_usage(as_written).compute())
    apart = usage_dict(table_usage(spelled_apart).compute())
    assert len(apart) > len(written) >= len(expected)
    # The example, on the log as NUL-ended records.
    (tmp_path / "log.nul").write_bytes(b"".join(t.encode() + b"\0" for t in log))
    assert run_example(str(tmp_path / "log.nul"), "--dialect", "postgres", "--schema", "public",
                       "--top", "10000", "--scheduler", client.scheduler.address,
                       header="qualified") == expected


def test_bytearray_rows_count_with_the_others(client):
    rows = [bytearray(t.encode()) if isinstance(t, str) else t for t in LOG]
    assert usage_dict(table_usage(db.from_sequence(rows, npartitions=2)).compute()) == EXPECTED


def split_statements(text):
    return [text[s.offset:s.offset + s.length] for s in sqltables.statements(text)]


def test_statements_part_a_script_as_the_library_does():
    script = ("select 'a;b' from t; create function f() returns int as $$ begin"
              " insert into x values (1); end $$ language plpgsql;; drop table y")
    assert [(s.kind, script[s.offset:s.offset + s.length][:12])
            for s in sqltables.statements(script)] == [
        ("select", "select 'a;b'"), ("create", "create funct"), ("drop", "drop table y")]
    # Offsets count characters for str and bytes for bytes.
    assert [s.offset for s in sqltables.statements("select 'é'; select 2")] == [0, 12]
    assert [s.offset for s in sqltables.statements("select 'é'; select 2".encode())] == [0, 13]


def run_example(*args, header="table"):
    out = subprocess.run([sys.executable, EXAMPLE, *args], capture_output=True, text=True,
                         env=os.environ, timeout=300)
    assert out.returncode == 0, out.stderr
    lines = out.stdout.splitlines()
    assert lines[0].split() == [header, "role", "statements"]
    return {tuple(line.split()[:2]): int(line.split()[2]) for line in lines[1:]}


def test_the_example_on_every_log_format(client, tmp_path):
    texts = [t.decode() if isinstance(t, bytes) else t for t in LOG if t is not None]
    (tmp_path / "log.nul").write_bytes(b"".join(t.encode() + b"\0" for t in texts))
    # A script: the update's own FROM stays with it, and so does the
    # quoted ";". Read in blocks of 16 characters, every statement goes on
    # over a block's end.
    (tmp_path / "log.sql").write_text(";\n".join(texts))
    sys.path.insert(0, str(EXAMPLE.parent))
    import query_log_usage
    assert list(query_log_usage.script_statements(tmp_path / "log.sql", block=16)) == [
        s for t in texts for s in [x.strip() for x in split_statements(t)]]
    with open(tmp_path / "log.csv", "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["user", "query"])
        writer.writerows(("u", t) for t in texts)
    logs = [str(tmp_path / name) for name in ("log.nul", "log.sql", "log.csv")]
    expected = {key: 3 * n for key, n in EXPECTED.items()}
    assert run_example(*logs, "--scheduler", client.scheduler.address) == expected
    top = run_example(logs[0], "--workers", "2", "--top", "1")
    assert top == {("orders", "read"): 6}
    assert run_example(*logs, "--dialect", "postgres", "--schema", "public", "--scheduler",
                       client.scheduler.address, header="qualified") == {
        key: 3 * n for key, n in EXPECTED_QUALIFIED.items()}
