# The native part of sqltables: what each call takes and gives. Text in
# gives text out; bytes (or a bytearray) in give bytes out.
from typing import Iterable, List, Optional, Sequence, Tuple, Union, overload

from . import Reference, Statement

Bytes = Union[bytes, bytearray]
Text = Union[str, bytes, bytearray]

# The names that dialect= and fold= take ("generic", "postgres", ...;
# "lower", "upper", "written").
DIALECTS: Tuple[str, ...]
FOLDS: Tuple[str, ...]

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
def references(sql: Text, *, dialect: Optional[str] = None, database: Optional[str] = None,
               schema: Optional[str] = None, fold: Optional[str] = None) -> List[Reference]:
    """Every table reference of an SQL script, in order of appearance; each
    table's `qualified` is its parts folded as `dialect` folds them (None:
    generic, as written), the levels it leaves out filled from `database`
    and `schema`, the defaults when the script begins, which its USE and SET
    statements move; `fold` folds every part whatever the dialect. An
    unknown dialect or fold is a ValueError."""
def statements(sql: Text, *, dialect: Optional[str] = None, database: Optional[str] = None,
               schema: Optional[str] = None, fold: Optional[str] = None) -> List[Statement]:
    """The statements of an SQL script, in order, nested ones left out, each
    with the defaults in force as it begins (None with no option given)."""
def references_many(texts: Iterable[Text], *, dialect: Optional[str] = None,
                    database: Optional[str] = None, schema: Optional[str] = None,
                    fold: Optional[str] = None) -> List[List[Reference]]:
    """[references(sql, ...) for sql in texts], with the GIL released once
    for many texts rather than once a text."""
@overload
def qualified_name(parts: Sequence[str]) -> str:
    """The parts of a qualified name joined by dots as gettables --all
    prints them: a part holding a dot, a blank or a double quote between
    double quotes, its double quotes doubled."""
@overload
def qualified_name(parts: Sequence[Bytes]) -> bytes: ...
def _pass_form() -> str: ...
