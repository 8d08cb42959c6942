"""Throughput of the Python module on threads: the corpus statements
through the one-text calls and the batch calls (tables_many,
references_many: the corpus a call, and 20 passes of it a call) on 1 and 4
threads, and texts of growing size through the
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
BATCH = 20  # corpus passes in one batch call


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
    parser.add_argument("--passes", type=int, default=40,
                        help=f"corpus passes per thread, a multiple of {BATCH}")
    args = parser.parse_args()
    statements = [p.read_text(encoding="utf-8").replace("\n", "\r\n")
                  for p in sorted(CORPUS.glob("*.sql"))]
    print(f"machine: {platform.processor() or platform.machine()}, {os.cpu_count()} processors;"
          f" {len(statements)} statements, {args.passes} passes per thread")
    # A batch as a log would be handed over: the corpus many times, some
    # thousands of texts and megabytes a call.
    batch = statements * BATCH
    units = args.passes * len(statements)
    print("| call | 1 thread | 4 threads | 4 / 1 |")
    print("| --- | ---: | ---: | ---: |")
    # Each call's answer is dropped as the next call begins, as a reader of
    # a log does, rather than all held to the end.
    def repeat(call, times):
        def work():
            for _ in range(times):
                call()
        return work

    calls = {
        "tables(sql)": repeat(lambda: [sqltables.tables(s) for s in statements], args.passes),
        "tables_many(texts), the corpus a call": repeat(
            lambda: sqltables.tables_many(statements), args.passes),
        f"tables_many(texts), {BATCH} passes a call": repeat(
            lambda: sqltables.tables_many(batch), args.passes // BATCH),
        "references(sql)": repeat(
            lambda: [sqltables.references(s) for s in statements], args.passes),
        "references_many(texts), the corpus a call": repeat(
            lambda: sqltables.references_many(statements), args.passes),
        f"references_many(texts), {BATCH} passes a call": repeat(
            lambda: sqltables.references_many(batch), args.passes // BATCH),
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
            work = repeat(lambda: call(text), repeats)
            one = best_rate(work, 1, mb, args.rounds)
            four = best_rate(work, 4, mb, args.rounds)
            print(f"| {size >> 10} KB | {name} | {one:,.0f} MB/s | {four:,.0f} MB/s |"
                  f" {four / one:.2f} |")


if __name__ == "__main__":
    main()
