"""docs/statements.md: every row of its tables is an example and the
references the library gives for it, in order, each as "role kind name"."""
import re
from pathlib import Path

import pytest

import sqltables

DOC = Path(__file__).resolve().parents[2] / "docs" / "statements.md"
ROW = re.compile(r"^\| (?P<statement>[^|]+) \| `(?P<example>[^`]+)` \| (?P<refs>[^|]+) \|$")


def rows():
    found = [m.groupdict() for m in map(ROW.match, DOC.read_text().splitlines()) if m]
    assert len(found) > 40
    return found


@pytest.mark.parametrize("row", rows(), ids=lambda row: row["statement"].strip())
def test_each_row(row):
    expected = [] if row["refs"].strip() == "—" else [r.strip() for r in row["refs"].split(";")]
    got = [f"{r.role} {r.kind} {r.name}" for r in sqltables.references(row["example"])]
    assert got == expected
