#!/usr/bin/env python3
"""Peak memory of a PostgreSQL backend running sql_references on scripts
of one shape each (parentheses left open, balanced ones, a FROM list, a
log of short statements), at
the sizes given in MB (default 1 8 64): the backend's VmHWM, read from
/proc by the same session, against the script's size. Starts a server of
its own (tests/postgres/pg_server.py) with the extension as installed
(cmake --install build --component postgres).
Usage: bench/postgres_memory.py [SIZES_MB...]"""
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "postgres"))
from pg_server import running_server  # noqa: E402

BINDIR = os.environ.get("SQLTABLES_PG_BINDIR", "/usr/lib/postgresql/15/bin")
SHAPES = {
    "open": "repeat('(', {n})",
    "balanced": "repeat(repeat('(', 500) || repeat(')', 500), {n} / 1000)",
    "from-list": "'select * from ' || repeat('t,', {n} / 2)",
    "statements": "repeat(E'select * from t;\\n', {n} / 17)",
}


def main():
    sizes = [int(s) for s in sys.argv[1:]] or [1, 8, 64]
    print("| shape | script | backend peak |")
    print("| --- | ---: | ---: |")
    with running_server(BINDIR) as server:
        server.psql("create extension sqltables")
        for shape, script in SHAPES.items():
            for mb in sizes:
                n = mb << 20
                # A backend of its own for each: its peak is this query's.
                rows = server.psql(
                    f"select count(*) from sql_references({script.format(n=n)});"
                    " select value from regexp_split_to_table(pg_read_file("
                    "'/proc/' || pg_backend_pid() || '/status'), '\\n') as value"
                    " where value like 'VmHWM%'")
                peak_kb = int(rows[-1][0].split()[1])
                print(f"| {shape} | {mb} MB | {peak_kb / 1024:.0f} MB"
                      f" ({peak_kb * 1024 / n:.1f} x) |")


if __name__ == "__main__":
    main()
