"""docs/statements.md: every row of its tables is an example and the
references the library gives for it, in order, each as "role kind name"."""
import re
from pathlib import Path

import pytest

import sqltables

DOC = Path(__file__).resolve().parents[2] / "docs" / "statements.md"
# | Statement | `example` (or ``example`` when it holds a backtick) | references |
ROW = re.compile(r"^\| (?P<statement>[^|]+) \| (?:``(?P<quoted>.+?)``|`(?P<plain>[^`]+)`)"
                 r" \| (?P<refs>[^|]+) \|$")


def rows():
    lines = [line for line in DOC.read_text().splitlines()
             if line.startswith("| ") and not line.startswith(("| Statement", "| ---"))]
    found = []
    for line in lines:
        match = ROW.match(line)
        assert match, f"a row this test cannot read: {line}"
        row = match.groupdict()
        row["example"] = row["quoted"] or row["plain"]
        found.append(row)
    assert len(found) > 40
    return found


@pytest.mark.parametrize("row", rows(), ids=lambda row: row["statement"].strip())
def test_each_row(row):
    expected = [] if row["refs"].strip() == "—" else [r.strip() for r in row["refs"].split(";")]
    got = [f"{r.role} {r.kind} {r.name}" for r in sqltables.references(row["example"])]
    assert got == expected
