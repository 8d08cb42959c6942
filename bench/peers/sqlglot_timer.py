"""Times sqlglot (Debian's python3-sqlglot) on every statement of a corpus:
parse into a tree, collect the table names. Same output as peer_timer."""
import statistics
import sys
import time
from pathlib import Path

import sqlglot
from sqlglot import exp


def run(text):
    try:
        tree = sqlglot.parse_one(text)
    except Exception:  # a statement it cannot parse
        return False, ""
    return True, ";".join(t.name for t in tree.find_all(exp.Table))


def median_ns(text, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter_ns()
        run(text)
        times.append(time.perf_counter_ns() - start)
    return statistics.median(times)


def main():
    corpus = sorted(Path(sys.argv[1]).glob("*.sql"))
    texts = [(p.name, p.read_bytes().decode("latin-1").replace("\n", "\r\n"))
             for p in corpus]
    for name, text in texts:
        ok, names = run(text)
        print(f"{name}\t{median_ns(text, 5):.0f}\t{int(ok)}\t{names}")
    passes = []
    for _ in range(3):
        start = time.perf_counter_ns()
        for _, text in texts:
            run(text)
        passes.append(time.perf_counter_ns() - start)
    print(f"total\t{statistics.median(passes):.0f}")


if __name__ == "__main__":
    main()
