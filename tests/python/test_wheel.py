"""The module as Python users install it: a wheel built offline from the
source tree, installed into a fresh virtual environment with pip,
importable there with its version and type information, and removed
again without a trace."""
import importlib.util
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]

pytestmark = pytest.mark.skipif(importlib.util.find_spec("build") is None,
                                reason="needs python3-build")


def source_copy(into):
    """The tracked files of the tree (all of it outside git), without its builds."""
    if (ROOT / ".git").exists():
        files = subprocess.run(["git", "-C", ROOT, "ls-files", "-co", "--exclude-standard"],
                               capture_output=True, text=True, check=True).stdout.split("\n")
        for name in filter(None, files):
            if (ROOT / name).is_file():
                (into / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(ROOT / name, into / name)
    else:
        shutil.copytree(ROOT, into, dirs_exist_ok=True,
                        ignore=shutil.ignore_patterns("build*", ".git"))


def test_a_wheel_installs_into_a_fresh_venv_and_uninstalls(tmp_path):
    source, dist, venv = tmp_path / "src", tmp_path / "dist", tmp_path / "venv"
    source_copy(source)
    subprocess.run([sys.executable, "-m", "build", "--no-isolation", "--outdir", dist],
                   cwd=source, check=True, capture_output=True)
    wheels = list(dist.glob("sqltables-*.whl"))
    assert len(wheels) == 1 and list(dist.glob("sqltables-*.tar.gz"))
    subprocess.run([sys.executable, "-m", "venv", venv], check=True)
    python = venv / "bin" / "python"
    subprocess.run([python, "-m", "pip", "install", "--no-index", wheels[0]], check=True,
                   capture_output=True)
    check = ("import importlib.metadata as m, pathlib, sqltables;"
             "assert m.version('sqltables') == sqltables.__version__, sqltables.__version__;"
             "assert pathlib.Path(sqltables.__file__).with_name('py.typed').exists();"
             "assert pathlib.Path(sqltables.__file__).with_name('_native.pyi').exists();"
             "print(sqltables.__file__, sqltables.tables('select * from a, b c'))")
    out = subprocess.run([python, "-c", check], capture_output=True, text=True,
                         cwd=tmp_path, env={"PATH": os.environ["PATH"]})
    assert out.returncode == 0, out.stderr
    assert str(venv) in out.stdout and out.stdout.endswith("['a', 'b c']\n")
    subprocess.run([python, "-m", "pip", "uninstall", "-y", "sqltables"], check=True,
                   capture_output=True)
    site = next(venv.glob("lib/python3*/site-packages"))
    assert not [p for p in site.iterdir() if p.name.startswith("sqltables")]
