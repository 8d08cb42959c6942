# The native part of sqltables: what each call takes and gives. Text in
# gives text out; bytes (or a bytearray) in give bytes out.
from typing import Iterable, List, Union, overload

from . import Reference, Statement

Bytes = Union[bytes, bytearray]
Text = Union[str, bytes, bytearray]

@overload
def get_tables(sql: str) -> str:
    """The table list of a select statement, each line ended by CR LF."""
@overload
def get_tables(sql: Bytes) -> bytes: ...
@overload
def tables(sql: str) -> List[str]:
    """The lines of get_tables(sql), without their line ends."""
@overload
def tables(sql: Bytes) -> List[bytes]: ...
def tables_many(texts: Iterable[Text]) -> List[Union[List[str], List[bytes]]]:
    """[tables(sql) for sql in texts], with the GIL released once for many
    texts rather than once a text."""
def references(sql: Text) -> List[Reference]:
    """Every table reference of an SQL script, in order of appearance."""
def statements(sql: Text) -> List[Statement]:
    """The statements of an SQL script, in order, nested ones left out."""
def references_many(texts: Iterable[Text]) -> List[List[Reference]]:
    """[references(sql) for sql in texts], with the GIL released once for
    many texts rather than once a text."""
def _pass_form() -> str: ...
