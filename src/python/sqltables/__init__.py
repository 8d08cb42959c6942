"""The tables that SQL text reads, found from the text alone.

get_tables(sql) gives the table list of a select statement as one text, each
line ended by CR LF; tables(sql) gives its lines. Any str or bytes is
accepted and answered: bytes in give bytes out.
"""
from ._native import get_tables, tables

__all__ = ["get_tables", "tables"]
