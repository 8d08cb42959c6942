#!/usr/bin/env python3
"""Prints the most used tables of query logs, worked out on a Dask cluster.

A log holds one statement per record: records ended by NUL bytes, or one
column of a CSV file; or it is a script, its statements parted where the
library parts them (a ';' inside a string or a routine's body stays in its
statement). Without --scheduler the
script starts a cluster of worker processes on this machine; with it, the
work goes to that cluster, whose workers must have the sqltables module and
reach the logs under the same paths.

    python3 examples/query_log_usage.py logs/*.sql
    python3 examples/query_log_usage.py log.csv --column query --top 20
    python3 examples/query_log_usage.py /shared/logs/*.log --scheduler tcp://10.0.0.5:8786
    python3 examples/query_log_usage.py pg.log --dialect postgres --schema public

With --dialect, --database, --schema or --fold, tables count by their
qualified name (Orders, "orders" and public.orders are one table under
PostgreSQL with the schema public), in the column "qualified". Each
statement is a text of its own, so the defaults given are in force at every
one: a USE or SET in a script moves nothing for the statements after it.
"""
import argparse
import os
import sys

import dask.bag as db
import dask.dataframe as dd
from dask.distributed import Client, LocalCluster

import sqltables
from sqltables.dask import table_usage

# The size a script is read in: a statement longer than that is read whole.
SCRIPT_BLOCK = 1 << 24


def log_format(path, chosen):
    """The format of one log: as chosen, or from its name and first bytes."""
    if chosen != "auto":
        return chosen
    if path.lower().endswith(".csv"):
        return "csv"
    with open(path, "rb") as log:
        return "nul" if b"\0" in log.read(1 << 16) else "script"


def strip_record(record):
    return record.rstrip("\0").strip()


def script_statements(path, block=SCRIPT_BLOCK):
    """The statements of a script file, parted by the library, read a block
    at a time: the last statement of a block may go on in the next one, so
    it is read again with it."""
    carry = ""
    # A byte that is not UTF-8 becomes U+FFFD rather than stop the run.
    with open(path, encoding="utf-8", errors="replace", newline="") as log:
        while True:
            read = log.read(block)
            text = carry + read
            found = sqltables.statements(text)
            if read and found:
                carry = text[found[-1].offset:]
                found = found[:-1]
            elif read:
                carry = text
            for statement in found:
                yield text[statement.offset:statement.offset + statement.length]
            if not read:
                return


def read_scripts(paths):
    return list(statement for path in paths for statement in script_statements(path))


def read_logs(paths, chosen, column, blocksize):
    """One Dask collection of statement texts per format met."""
    by_format = {}
    for path in paths:
        by_format.setdefault(log_format(path, chosen), []).append(path)
    collections = []
    for kind, files in by_format.items():
        if kind == "csv":
            frame = dd.read_csv(files, usecols=[column], dtype={column: "object"},
                                blocksize=blocksize)
            collections.append(frame[column].to_bag())
        elif kind == "nul":
            # A byte that is not UTF-8 becomes U+FFFD rather than stop the run.
            records = db.read_text(files, linedelimiter="\0", blocksize=blocksize,
                                   errors="replace")
            collections.append(records.map(strip_record).filter(bool))
        else:
            # A script is parted from its start: a task a file.
            scripts = db.from_sequence(files, npartitions=len(files))
            collections.append(scripts.map_partitions(read_scripts))
    return db.concat(collections) if len(collections) > 1 else collections[0]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("logs", nargs="+", metavar="LOG")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a Dask scheduler, e.g. tcp://host:8786 (default: a local cluster)")
    parser.add_argument("--format", choices=["auto", "nul", "script", "csv"], default="auto",
                        help="nul: records ended by NUL bytes; script: statements ended"
                             " by ';' as the library parts them; csv: a column of a CSV"
                             " file (default: from the name and first bytes)")
    parser.add_argument("--column", default="query", help="the CSV column of the statements")
    parser.add_argument("--top", type=int, default=20, help="how many tables to print")
    parser.add_argument("--workers", type=int, default=os.cpu_count(),
                        help="worker processes of the local cluster")
    parser.add_argument("--blocksize", default="16MB",
                        help="bytes of a NUL or CSV log per partition")
    naming = parser.add_argument_group(
        "qualified names", "any of these counts tables by qualified name")
    naming.add_argument("--dialect", choices=sqltables.DIALECTS,
                        help="fold and qualify names as this dialect does")
    naming.add_argument("--database", metavar="NAME",
                        help="the database (catalog, project) in force when a statement begins")
    naming.add_argument("--schema", metavar="NAME",
                        help="the schema (dataset) in force when a statement begins")
    naming.add_argument("--fold", choices=sqltables.FOLDS,
                        help="fold every part of a name so, quoted or not, whatever the dialect")
    args = parser.parse_args(argv)

    if args.scheduler:
        client, cluster = Client(args.scheduler), None
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None)
        client = Client(cluster)
    try:
        texts = read_logs(args.logs, args.format, args.column, args.blocksize)
        usage = table_usage(texts, dialect=args.dialect, database=args.database,
                            schema=args.schema, fold=args.fold).compute()
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    print(usage.head(args.top).to_string(index=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
