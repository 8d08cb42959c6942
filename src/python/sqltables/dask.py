"""Table references and table usage of many SQL texts, worked out on a Dask
cluster partition by partition.

    import dask.bag as db
    from sqltables.dask import table_usage

    texts = db.from_sequence(queries, npartitions=8)   # or a DataFrame column
    print(table_usage(texts).compute())                # table, role, statements
    print(table_usage(texts, dialect="postgres", schema="public").compute())
                                                       # qualified, role, statements

Each text is a script of one or more statements; texts that are not str,
bytes or bytearray (None, NaN in a DataFrame column) are passed over. The
options dialect, database, schema and fold are those of
sqltables.references: given any, tables count by their qualified name.
"""
from collections import Counter
from functools import partial

import dask.bag as db
import dask.dataframe as dd
import pandas as pd

import sqltables

USAGE_COLUMNS = ["table", "role", "statements"]
# With a dialect or defaults given, the first column holds qualified names.
QUALIFIED_USAGE_COLUMNS = ["qualified", "role", "statements"]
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


def _naming_options(dialect, database, schema, fold):
    """The options as sqltables.references takes them, checked here rather
    than on the workers; {} when none is given."""
    options = {"dialect": dialect, "database": database, "schema": schema, "fold": fold}
    # The module's own checks, on an empty text: the same errors, now.
    sqltables.references("", **options)
    return options if any(value is not None for value in options.values()) else {}


def _is_sql(text):
    return isinstance(text, (str, bytes, bytearray))


def _partition_references(texts, options):
    found = []
    for text in texts:
        if _is_sql(text):
            found.extend(sqltables.references(text, **options))
    return found


def references(texts, *, dialect=None, database=None, schema=None, fold=None):
    """A bag of every sqltables.Reference of the texts, in their order,
    their qualified names under the options of sqltables.references."""
    options = _naming_options(dialect, database, schema, fold)
    return _as_bag(texts).map_partitions(partial(_partition_references, options=options))


def _as_str(name):
    # Names from bytes and from str count together.
    return name.decode("utf-8", "replace") if isinstance(name, (bytes, bytearray)) else name


def _qualified_key(ref):
    # A reference of another kind than "table" has no qualified name: it
    # counts by the name as written.
    if ref.qualified is None:
        return _as_str(ref.name)
    return _as_str(sqltables.qualified_name(ref.qualified))


def _partition_usage(texts, kinds, options):
    # Statements, not occurrences: a table read twice by one statement
    # counts once for it.
    usage = Counter()
    for text in texts:
        if not _is_sql(text):
            continue
        found = sqltables.references(text, **options)
        if options:
            seen = {(_qualified_key(ref), ref.role, ref.statement)
                    for ref in found if ref.kind in kinds}
        else:
            seen = {(_as_str(ref.name), ref.role, ref.statement)
                    for ref in found if ref.kind in kinds}
        usage.update((name, role) for name, role, _ in seen)
    return usage


def _merge_usage(counters):
    total = Counter()
    for counter in counters:
        total.update(counter)
    return total


def _usage_frame(usage, columns):
    rows = [(name, role, count) for (name, role), count in usage.items()]
    frame = pd.DataFrame(rows, columns=columns)
    frame = frame.sort_values([columns[2], columns[0], columns[1]],
                              ascending=[False, True, True])
    return frame.reset_index(drop=True)


def table_usage(texts, kinds=("table",), *, dialect=None, database=None, schema=None,
                fold=None):
    """A lazy pandas DataFrame (call .compute()) with one row per table and
    role: the number of statements that reference the table in that role,
    most used first. `kinds` are the reference kinds counted: one kind, or
    an iterable of them, among KINDS.

    With none of dialect, database, schema and fold (the options of
    sqltables.references), tables count by their names as written, in the
    column "table". Given any of them, they count by qualified name, in the
    column "qualified": one key however the name is written (Orders,
    "orders" and public.orders under dialect="postgres", schema="public"),
    its parts joined as sqltables.qualified_name joins them."""
    kinds = _as_kinds(kinds)
    options = _naming_options(dialect, database, schema, fold)
    columns = QUALIFIED_USAGE_COLUMNS if options else USAGE_COLUMNS
    usage = _as_bag(texts).reduction(
        partial(_partition_usage, kinds=kinds, options=options), _merge_usage,
        name="sqltables-table-usage")
    return usage.apply(partial(_usage_frame, columns=columns))
