"""Assembles the npm package: the API as written (ES module) and its
CommonJS form made from it, both emscripten loaders, and the WebAssembly as
base64 text in a module of each form, so that nothing is fetched at load.

    package.py JS_FOLDER BUILD_FOLDER PACKAGE_FOLDER
"""
import base64
import re
import shutil
import sys
from pathlib import Path

js, build, out = map(Path, sys.argv[1:4])
out.mkdir(parents=True, exist_ok=True)
# Each loader goes with the WebAssembly it was linked with.
for wasm, module in (("core.wasm", "export default"), ("core_cjs.wasm", "module.exports =")):
    text = base64.b64encode((build / wasm).read_bytes()).decode("ascii")
    suffix = "mjs" if wasm == "core.wasm" else "cjs"
    (out / f"core_wasm.{suffix}").write_text(f'{module} "{text}";\n')
shutil.copyfile(build / "core.mjs", out / "core.mjs")
shutil.copyfile(build / "core_cjs.js", out / "core.cjs")
for name in ("sqltables.d.ts", "README.md"):
    shutil.copyfile(js / name, out / name)

api = (js / "sqltables.mjs").read_text()
shutil.copyfile(js / "sqltables.mjs", out / "sqltables.mjs")
exported = re.findall(r"^export function (\w+)", api, re.M)
cjs = api.replace("import createSqlTables from './core.mjs';",
                  "const createSqlTables = require('./core.cjs');")
cjs = cjs.replace("import wasmBase64 from './core_wasm.mjs';",
                  "const wasmBase64 = require('./core_wasm.cjs');")
cjs = re.sub(r"^export function ", "function ", cjs, flags=re.M)
assert "import " not in cjs and "export " not in cjs, "the API holds a form the CommonJS copy misses"
cjs = "'use strict';\n" + cjs + f"\nmodule.exports = {{ {', '.join(exported)} }};\n"
(out / "sqltables.cjs").write_text(cjs)
