"""Table references and table usage of many SQL texts, worked out on a Dask
cluster partition by partition.

    import dask.bag as db
    from sqltables.dask import table_usage

    texts = db.from_sequence(queries, npartitions=8)   # or a DataFrame column
    print(table_usage(texts).compute())                # table, role, statements

Each text is a script of one or more statements; texts that are not str,
bytes or bytearray (None, NaN in a DataFrame column) are passed over.
"""
from collections import Counter
from functools import partial

import dask.bag as db
import dask.dataframe as dd
import pandas as pd

import sqltables

USAGE_COLUMNS = ["table", "role", "statements"]
KINDS = frozenset({"table", "cte", "function", "variable", "path", "location"})


def _as_bag(texts):
    if isinstance(texts, db.Bag):
        return texts
    # A Dask DataFrame column (Series) turns into a bag of its values; a
    # whole DataFrame would give rows, not texts.
    if isinstance(texts, dd.Series):
        return texts.to_bag()
    if isinstance(texts, dd.DataFrame):
        raise TypeError("texts must be one column of the DataFrame, such as "
                        "frame['query'], not the whole DataFrame")
    raise TypeError(f"texts must be a Dask Bag or Series, not {type(texts).__name__}")


def _as_kinds(kinds):
    # A lone kind is taken as one, not as the letters of its name.
    if isinstance(kinds, str):
        kinds = (kinds,)
    try:
        kinds = frozenset(kinds)
    except TypeError:
        raise TypeError(f"kinds must be a kind or an iterable of kinds, not "
                        f"{type(kinds).__name__}") from None
    unknown = kinds - KINDS
    if unknown:
        raise ValueError(f"unknown kinds {sorted(map(str, unknown))}; "
                         f"the kinds are {sorted(KINDS)}")
    if not kinds:
        raise ValueError(f"kinds is empty; the kinds are {sorted(KINDS)}")
    return kinds


def _is_sql(text):
    return isinstance(text, (str, bytes, bytearray))


def _partition_references(texts):
    found = []
    for text in texts:
        if _is_sql(text):
            found.extend(sqltables.references(text))
    return found


def references(texts):
    """A bag of every sqltables.Reference of the texts, in their order."""
    return _as_bag(texts).map_partitions(_partition_references)


def _as_str(name):
    # Names from bytes and from str count together.
    return name.decode("utf-8", "replace") if isinstance(name, (bytes, bytearray)) else name


def _partition_usage(texts, kinds):
    # Statements, not occurrences: a table read twice by one statement
    # counts once for it.
    usage = Counter()
    for text in texts:
        if not _is_sql(text):
            continue
        seen = {(_as_str(ref.name), ref.role, ref.statement)
                for ref in sqltables.references(text) if ref.kind in kinds}
        usage.update((name, role) for name, role, _ in seen)
    return usage


def _merge_usage(counters):
    total = Counter()
    for counter in counters:
        total.update(counter)
    return total


def _usage_frame(usage):
    rows = [(name, role, count) for (name, role), count in usage.items()]
    frame = pd.DataFrame(rows, columns=USAGE_COLUMNS)
    frame = frame.sort_values(["statements", "table", "role"], ascending=[False, True, True])
    return frame.reset_index(drop=True)


def table_usage(texts, kinds=("table",)):
    """A lazy pandas DataFrame (call .compute()) with one row per table and
    role: the number of statements that reference the table in that role,
    most used first. `kinds` are the reference kinds counted: one kind, or
    an iterable of them, among KINDS."""
    kinds = _as_kinds(kinds)
    usage = _as_bag(texts).reduction(
        partial(_partition_usage, kinds=kinds), _merge_usage,
        name="sqltables-table-usage")
    return usage.apply(_usage_frame)
