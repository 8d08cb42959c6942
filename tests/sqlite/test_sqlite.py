"""The loadable extension in the hosts people use it from: Python's sqlite3
module and the sqlite3 shell."""
import os
import sqlite3
import subprocess

import pytest

EXTENSION = os.environ["SQLTABLES_SQLITE_EXTENSION"]  # without its .so

LOG = [("select * from orders o join customers c on o.cid = c.id",),
       ("select count(*) from orders",),
       ("select * from (select * from items) i, orders",),
       (None,), ("not sql at all",)]


@pytest.fixture
def db(tmp_path):
    connection = sqlite3.connect(tmp_path / "log.db")
    connection.enable_load_extension(True)
    connection.load_extension(EXTENSION)
    connection.execute("create table log(query text)")
    connection.executemany("insert into log values (?)", LOG)
    connection.commit()
    yield connection
    connection.close()


def test_gettables_in_python(db):
    rows = db.execute("select gettables(query) from log order by rowid").fetchall()
    assert rows == [("orders o\r\ncustomers c\r\n",), ("orders\r\n",), ("items i\r\norders\r\n",),
                    (None,), ("",)]
    assert db.execute("select gettables(?)", (b"select * from \xfe t",)).fetchone() == (
        b"\xfe t\r\n",)


def test_text_has_no_character_cut_in_half(db):
    # The alias of more than 255 bytes is cut before its last character,
    # which a blob keeps half of.
    before = "select * from a b " + "x" * 254
    text, blob = db.execute("select gettables(?), gettables(?)",
                            (before + "é", (before + "é").encode())).fetchone()
    assert text == db.execute("select gettables(?)", (before,)).fetchone()[0]
    assert blob.endswith(b"\xc3\r\n")


def test_the_shell_loads_it(db, tmp_path):
    out = subprocess.run(
        ["sqlite3", tmp_path / "log.db", f".load {EXTENSION}",
         "select replace(gettables(query), char(13, 10), ' ') from log where rowid = 1"],
        capture_output=True, text=True, check=True).stdout
    assert out == "orders o customers c \n"


def test_references_grouped_over_a_log(db):
    rows = db.execute("select name, role, count(*) from log, sql_references(log.query)"
                      " group by name, role order by name").fetchall()
    assert rows == [("customers", "read", 1), ("items", "read", 1), ("orders", "read", 3)]
    # A blob's names come back as blobs, its offsets in its bytes.
    assert db.execute("select name, \"offset\" from sql_references(?)",
                      (b"select * from \xfe\xfe t",)).fetchall() == [(b"\xfe\xfe", 14)]


def test_the_shell_groups_a_log(db, tmp_path):
    out = subprocess.run(
        ["sqlite3", tmp_path / "log.db", f".load {EXTENSION}",
         "select name, count(*) from log, sql_references(log.query) group by name order by name"],
        capture_output=True, text=True, check=True).stdout
    assert out == "customers|1\nitems|1\norders|3\n"


def test_qualified_names_with_options_from_python(db):
    # None is an option not given; a blob's qualified name is JSON text, as
    # its parts are.
    sql = "select qualified, temporary from sql_references(?, ?, ?, ?, ?) where kind = 'table'"
    script = "create temp table t as select * from Orders; select * from t"
    assert db.execute(sql, (script, "postgres", None, "Shop", None)).fetchall() == [
        ('["pg_temp","t"]', 1), ('["shop","orders"]', 0), ('["pg_temp","t"]', 1)]
    assert db.execute(sql, (script.encode(), None, None, None, "upper")).fetchall() == [
        ('["T"]', 1), ('["ORDERS"]', 0), ('["T"]', 1)]
    with pytest.raises(sqlite3.OperationalError, match="unknown dialect 'pg'; known: generic,"):
        db.execute(sql, (script, "pg", None, None, None)).fetchall()
