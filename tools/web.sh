#!/usr/bin/env bash
# Builds the WebAssembly module, the npm package and the web page: the page
# into build/web/ (its entry build/web/index.html, a site to serve as it is)
# and the package into build/npm/sqltables-<version>.tgz (npm pack).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
echo "web.sh: building the WebAssembly module with emscripten in build/wasm" >&2
NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/wasm -DCMAKE_BUILD_TYPE=Release >/dev/null
NODE_PATH=/usr/share/nodejs cmake --build build/wasm -j "$(nproc)"
rm -rf build/web build/npm
cp -r build/wasm/src/wasm/web build/web
mkdir -p build/npm
(cd build/npm && npm pack --silent ../wasm/src/wasm/npm >/dev/null)
echo "The page: build/web/index.html (serve the folder, e.g. python3 -m http.server -d build/web)"
echo "The package: $(ls build/npm/sqltables-*.tgz)"
