"""Throughput of the Python module on threads: the corpus statements
through the one-text calls and the batch calls (tables_many,
references_many) on 1 and 4 threads, and texts of growing size through the
one-text calls, which release the GIL only from a size on. Every figure is
statements (or MB) a second over all threads, the best of ROUNDS rounds.

    PYTHONPATH=build/src/python python3 bench/python/threads.py
"""
import argparse
import os
import platform
import threading
import time
from pathlib import Path

import sqltables

CORPUS = Path(__file__).resolve().parents[1] / "corpus"


def best_rate(work, threads, units, rounds):
    """The best over `rounds` of units a second, `threads` threads each
    doing `work()` once."""
    best = 0.0
    for _ in range(rounds):
        pool = [threading.Thread(target=work) for _ in range(threads)]
        start = time.perf_counter()
        for thread in pool:
            thread.start()
        for thread in pool:
            thread.join()
        best = max(best, threads * units / (time.perf_counter() - start))
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--passes", type=int, default=40, help="corpus passes per thread")
    args = parser.parse_args()
    statements = [p.read_text(encoding="utf-8").replace("\n", "\r\n")
                  for p in sorted(CORPUS.glob("*.sql"))]
    print(f"machine: {platform.processor() or platform.machine()}, {os.cpu_count()} processors;"
          f" {len(statements)} statements, {args.passes} passes per thread")
    units = args.passes * len(statements)
    print("| call | 1 thread | 4 threads | 4 / 1 |")
    print("| --- | ---: | ---: | ---: |")
    calls = {
        "tables(sql)": lambda: [sqltables.tables(s) for _ in range(args.passes)
                                for s in statements],
        "tables_many(texts)": lambda: [sqltables.tables_many(statements)
                                       for _ in range(args.passes)],
        "references(sql)": lambda: [sqltables.references(s) for _ in range(args.passes)
                                    for s in statements],
        "references_many(texts)": lambda: [sqltables.references_many(statements)
                                           for _ in range(args.passes)],
    }
    for name, work in calls.items():
        one = best_rate(work, 1, units, args.rounds)
        four = best_rate(work, 4, units, args.rounds)
        print(f"| {name} | {one:,.0f}/s | {four:,.0f}/s | {four / one:.2f} |")

    script = "".join(s + ";\r\n" for s in statements)
    while len(script) < 1 << 20:
        script += script
    print("\n| one text of | call | 1 thread | 4 threads | 4 / 1 |")
    print("| ---: | --- | ---: | ---: | ---: |")
    for size in (8 << 10, 32 << 10, 64 << 10, 256 << 10):
        text = script[:size]
        repeats = max(1, (16 << 20) // size)
        for name, call in (("tables", sqltables.tables), ("references", sqltables.references)):
            mb = repeats * size / 1e6
            work = lambda: [call(text) for _ in range(repeats)]
            one = best_rate(work, 1, mb, args.rounds)
            four = best_rate(work, 4, mb, args.rounds)
            print(f"| {size >> 10} KB | {name} | {one:,.0f} MB/s | {four:,.0f} MB/s |"
                  f" {four / one:.2f} |")


if __name__ == "__main__":
    main()
