#!/usr/bin/env bash
# The npm package against the JavaScript SQL parsers from npm (pinned by
# bench/js/package-lock.json, installed into build/bench-js), side by side
# in one Node.js process on the corpus; run after tools/web.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p build/bench-js
cp bench/js/package.json bench/js/package-lock.json build/bench-js/
npm ci --prefix build/bench-js --no-audit --no-fund --loglevel=error
node bench/js/compare.mjs build/wasm/src/wasm/npm build/bench-js
