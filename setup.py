"""The native part of the Python module, built by the project's CMake
build (the target sqltables_python) and put in the wheel with the
version CMake gives it. Configured by pyproject.toml; run it through
`python3 -m build --no-isolation`."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(sqltables VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """Configures a build of the module alone and copies what it makes."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build),
                        "-DCMAKE_BUILD_TYPE=Release", f"-DPython3_EXECUTABLE={sys.executable}",
                        "-DSQLTABLES_BUILD_APP=OFF", "-DSQLTABLES_BUILD_BENCH=OFF",
                        "-DBUILD_TESTING=OFF", "-DSQLTABLES_BUILD_SQLITE=OFF",
                        "-DSQLTABLES_BUILD_POSTGRES=OFF", "-DSQLTABLES_BUILD_WASM=OFF"],
                       check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "sqltables_python",
                        "-j", str(os.cpu_count() or 1)], check=True)
        made = build / "src" / "python" / "sqltables"
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(next(made.glob("_native*.so")), target)
        shutil.copy2(made / "_version.py", target.parent / "_version.py")


setup(version=project_version(), ext_modules=[CMakeExtension("sqltables._native")],
      cmdclass={"build_ext": CMakeBuild})
