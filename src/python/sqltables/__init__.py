"""The tables that SQL text reads and writes, found from the text alone.

get_tables(sql) gives the table list of a select statement as one text, each
line ended by CR LF; tables(sql) gives its lines; references(sql) gives every
table reference of a script of any statements, as Reference tuples. Any str
or bytes is accepted and answered: bytes in give bytes out. statements(sql)
gives the statements of a script as Statement tuples, nested ones (a routine's
body) left out: where a log of scripts may be cut. tables_many(texts)
and references_many(texts) answer many texts in one call, which releases the
GIL once for many of them: the form for threads and large logs.

references, references_many and statements take the keyword options
dialect, database, schema and fold, which give each table its qualified name:
one key per table, however its name is written (see help(references)).
qualified_name(parts) joins a qualified name's parts as gettables --all
prints them; DIALECTS and FOLDS are the names the options take.
"""
from typing import List, NamedTuple, Optional, Tuple, Union


class Reference(NamedTuple):
    """One occurrence of a table name in an SQL script."""

    statement: int  # index of the statement in the script, from 0
    role: str  # "read", "write" or "ddl"
    kind: str  # "table", "cte", "function", "variable", "path", "location"
    name: Union[str, bytes]  # as written, quotes kept, blanks around dots removed
    parts: List[Union[str, bytes]]  # the parts, quotes removed
    alias: Optional[Union[str, bytes]]
    offset: int  # where the name stands: bytes for bytes, characters for str
    length: int
    depth: int  # 0 at the statement's own query, +1 in each nested query
    clause: str  # "from", "join", "where", ... of the statement's own level
    # A table's parts folded and filled from the defaults as the dialect
    # does; None for kinds other than "table".
    # A table's qualified parts, a key as it stands; None for other kinds.
    qualified: Optional[Tuple[Union[str, bytes], ...]] = None
    temporary: bool = False  # a temporary table (qualified in its place)


class Statement(NamedTuple):
    """One statement of an SQL script, as the library parts the script."""

    offset: int  # where it begins: bytes for bytes, characters for str
    length: int  # up to its end, the ";" or delimiter after it left out
    kind: str  # its first keyword after any WITH clause, lower case ("select"), or ""
    # The defaults in force as it begins, the caller's or as the script
    # moved them; None when absent.
    database: Optional[Union[str, bytes]] = None
    schema: Optional[Union[str, bytes]] = None


from ._native import (  # noqa: E402
    DIALECTS, FOLDS, get_tables, qualified_name, references, references_many, statements,
    tables, tables_many)
from ._version import __version__  # noqa: E402

__all__ = ["DIALECTS", "FOLDS", "Reference", "Statement", "__version__", "get_tables",
           "qualified_name", "references", "references_many", "statements", "tables",
           "tables_many"]
