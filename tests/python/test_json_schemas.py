"""Every JSON line the tests write validates against docs/schemas/v1:
the lines of the command-line tool's own tests, and gettables --json and
--all --json over the corpus, the truth statements and odd inputs, with
and without a dialect and defaults."""
import json
import os
import pathlib
import subprocess

import jsonschema
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCHEMAS = ROOT / "docs" / "schemas" / "v1"
GETTABLES = os.environ["SQLTABLES_GETTABLES"]


def validator(name):
    schema = json.loads((SCHEMAS / name).read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


TABLES = validator("tables.schema.json")
REFERENCES = validator("references.schema.json")


def check_lines(output):
    lines = output.decode("utf-8").splitlines()
    assert lines, "no JSON line to check"
    for line in lines:
        value = json.loads(line)
        schema = REFERENCES if "references" in value else TABLES
        errors = sorted(schema.iter_errors(value), key=str)
        assert not errors, f"{errors[0].message} at {list(errors[0].path)} in {line[:300]}"
    return len(lines)


def records():
    """The corpus, the truth statements and odd inputs, NUL-separated."""
    parts = [p.read_bytes() for p in sorted((ROOT / "bench" / "corpus").glob("*.sql"))]
    truth = ROOT.parent / "shared" / "truth" / "cases.jsonl"
    if truth.exists():
        parts += [json.loads(line)["sql"].encode() for line in truth.read_text().splitlines()
                  if line.strip()]
    parts += [b"", b"\xff\xfe(((\"'", b"select * from \"a\xff\" x",
              b"create temp table t as select 1; select * from t; drop table t",
              b"use db; set search_path to \"S\"; select * from {{ ref('x') }}, 'f.csv'",
              b"select * from identifier($v), @stage, unnest(a), t.items"]
    return b"\0".join(p.replace(b"\0", b" ") for p in parts)


@pytest.mark.parametrize("args", [
    ["--json"],
    ["--all", "--json"],
    ["--all", "--json", "--dialect", "postgres", "--schema", "public"],
    ["--all", "--json", "--dialect", "snowflake", "--database", "shop", "--schema", "raw"],
    ["--all", "--json", "--dialect", "tsql", "--database", "sales", "--fold", "written"],
])
def test_gettables_lines_validate(args):
    run = subprocess.run([GETTABLES, "-0", *args], input=records(), capture_output=True,
                         check=True)
    assert check_lines(run.stdout) > 150


def test_the_tools_own_tests_write_valid_lines(tmp_path):
    log = tmp_path / "lines.jsonl"
    env = dict(os.environ, SQLTABLES_JSON_LOG=str(log))
    subprocess.run([os.environ["SQLTABLES_CLI_TESTS"], "--gtest_brief=1"], env=env,
                   check=True, capture_output=True)
    assert check_lines(log.read_bytes()) > 10


def test_schemas_refuse_what_is_not_a_line():
    good = json.loads(subprocess.run([GETTABLES, "--all", "--json"], input=b"select * from t",
                                     capture_output=True, check=True).stdout)
    REFERENCES.validate(good)
    for broken in ({**good, "extra": 1},
                   {**good, "references": [{**good["references"][0], "qualified": None}]},
                   {**good, "statements": [{**good["statements"][0], "schema": 3}]}):
        with pytest.raises(jsonschema.ValidationError):
            REFERENCES.validate(broken)
