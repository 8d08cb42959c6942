"""The Python module against sqlglot (Debian's python3-sqlglot) on the
corpus, side by side in one process: sqltables.tables(), and, where the
module has it, sqltables.references(), against sqlglot's parse into a tree
and its list of tables. Each statement is read with CR LF line ends."""
import argparse
import platform
import statistics
import time
from pathlib import Path

import sqlglot
from sqlglot import exp

import sqltables


def sqlglot_tables(text):
    try:
        return [t.name for t in sqlglot.parse_one(text).find_all(exp.Table)]
    except Exception:  # a statement it cannot parse
        return None


def whole_corpus_ns(function, texts, passes):
    times = []
    for _ in range(passes):
        start = time.perf_counter_ns()
        for text in texts:
            function(text)
        times.append(time.perf_counter_ns() - start)
    return statistics.median(times)


def per_statement_ns(function, text, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter_ns()
        function(text)
        times.append(time.perf_counter_ns() - start)
    return statistics.median(times)


def processor():
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return platform.processor()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("corpus", nargs="?", default=Path(__file__).parents[1] / "corpus")
    parser.add_argument("--passes", type=int, default=5)
    args = parser.parse_args()
    texts = [p.read_bytes().decode("latin-1").replace("\n", "\r\n")
             for p in sorted(Path(args.corpus).glob("*.sql"))]
    engines = [("sqltables.tables", sqltables.tables)]
    if hasattr(sqltables, "references"):
        engines.append(("sqltables.references", sqltables.references))
    engines.append((f"sqlglot {sqlglot.__version__}", sqlglot_tables))

    refused = sum(1 for t in texts if sqlglot_tables(t) is None)
    path = sqltables._native._pass_form()
    print(f"{len(texts)} statements; {processor()}, {path} path of the library; "
          f"Python {platform.python_version()}; sqlglot refuses {refused}\n")
    print("| engine | whole corpus | median per statement | vs sqlglot (whole corpus) |")
    print("| --- | --- | --- | --- |")
    rows = []
    for name, function in engines:
        total = whole_corpus_ns(function, texts, args.passes)
        median = statistics.median(per_statement_ns(function, t, 5) for t in texts)
        rows.append((name, total, median))
    base = rows[-1][1]
    for name, total, median in rows:
        print(f"| {name} | {total / 1e6:.2f} ms | {median / 1e3:.2f} µs | {base / total:.0f} x |")


if __name__ == "__main__":
    main()
