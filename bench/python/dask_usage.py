"""Table usage of N statements (the corpus over and over, default
1,000,000) with sqltables.dask on a local cluster of worker processes:
wall time; for each worker, the time its tasks ran and the processor time
it was given, which show how many cores the run kept busy (on a machine
shared with other work, the second falls short of the first). The statements are made on the workers, partition
by partition, so that the client ships only the corpus."""
import argparse
import itertools
import resource
import time
from pathlib import Path

import dask
import dask.bag as db
from dask.distributed import Client, LocalCluster, get_task_stream

from sqltables.dask import table_usage


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def partition_texts(bounds, corpus):
    start, stop = bounds
    return list(itertools.islice(itertools.cycle(corpus), start % len(corpus),
                                 start % len(corpus) + stop - start))


def make_texts(part, corpus):
    return [text for bounds in part for text in partition_texts(bounds, corpus)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--statements", type=int, default=1_000_000)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--partitions", type=int, default=32)
    parser.add_argument("--corpus", default=Path(__file__).parents[1] / "corpus")
    args = parser.parse_args()
    corpus = [p.read_bytes().decode("latin-1").replace("\n", "\r\n")
              for p in sorted(Path(args.corpus).glob("*.sql"))]
    step = -(-args.statements // args.partitions)
    bounds = [(s, min(s + step, args.statements)) for s in range(0, args.statements, step)]

    with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                      host="127.0.0.1", dashboard_address=None) as cluster, \
            Client(cluster) as client:
        texts = db.from_sequence(bounds, npartitions=len(bounds)).map_partitions(
            make_texts, dask.delayed(corpus, traverse=False))
        before = client.run(cpu_seconds)
        with get_task_stream(client) as stream:
            start = time.perf_counter()
            usage = table_usage(texts).compute()
            wall = time.perf_counter() - start
        after = client.run(cpu_seconds)

    busy = {w: after[w] - before[w] for w in after}
    tasks = dict.fromkeys(busy, 0.0)
    for task in stream.data:
        for step in task["startstops"]:
            if step["action"] == "compute":
                tasks[task["worker"]] += step["stop"] - step["start"]
    size = sum(len(t.encode("latin-1")) for t in corpus) * args.statements / len(corpus)
    print(f"{args.statements:,} statements ({size / 1e6:,.0f} MB), {len(bounds)} partitions, "
          f"{args.workers} worker processes: {wall:.1f} s wall, "
          f"{args.statements / wall:,.0f} statements/s")
    for worker, seconds in sorted(busy.items()):
        print(f"  worker {worker}: tasks ran {tasks[worker]:.1f} s, "
              f"{seconds:.1f} s of processor time")
    print(f"workers busy at once: {sum(tasks.values()) / wall:.2f}; "
          f"cores' worth of processor time: {sum(busy.values()) / wall:.2f}")
    print(usage.head(5).to_string(index=False))


if __name__ == "__main__":
    main()
