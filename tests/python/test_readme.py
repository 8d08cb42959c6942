"""The README's Python examples, each saved to a file and run as a user
would run it: what they print is what their comments say."""
import re
import subprocess
import sys
from pathlib import Path

import pytest

README = Path(__file__).resolve().parents[2] / "README.md"


def python_examples():
    """The README's python blocks; a block without its own import goes on
    from the one before, as the README reads."""
    blocks = re.findall(r"^```python\n(.*?)^```", README.read_text(), re.M | re.S)
    examples = []
    for block in blocks:
        if examples and "import " not in block:
            examples[-1] += block
        else:
            examples.append(block)
    return examples


def expected_output(example):
    """The comment lines after the last line that prints."""
    lines = example.splitlines()
    last_print = max(i for i, line in enumerate(lines) if "print(" in line)
    expected = []
    for line in lines[last_print + 1:]:
        comment = re.match(r"\s*# ?(.*)", line)
        if not comment:
            break
        expected.append(comment.group(1).split())
    return expected


@pytest.mark.parametrize("example", [e for e in python_examples() if "print(" in e])
def test_example_runs_as_a_file(example, tmp_path):
    script = tmp_path / "example.py"
    script.write_text(example)
    out = subprocess.run([sys.executable, script], capture_output=True, text=True,
                         cwd=tmp_path, timeout=300)
    assert out.returncode == 0, out.stderr
    printed = [line.split() for line in out.stdout.splitlines()]
    assert printed == expected_output(example)
