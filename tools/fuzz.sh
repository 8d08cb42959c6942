#!/usr/bin/env bash
# Builds the libFuzzer target with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer), replays the kept regression cases, then fuzzes
# for SECONDS (default 60) from the seeds. A finding is written to
# fuzz/findings/ and fails the run: keep it in fuzz/regressions/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash tools/deps.sh
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DSQLTABLES_BUILD_FUZZ=ON \
  -DSQLTABLES_SANITIZE=address,undefined -DSQLTABLES_BUILD_APP=OFF \
  -DSQLTABLES_BUILD_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz --target get_tables_fuzzer -j "$(nproc)"
fuzzer=build-fuzz/fuzz/get_tables_fuzzer

"$fuzzer" fuzz/regressions/* 2>&1 | tail -n 2

corpus=fuzz/corpus-run
mkdir -p "$corpus" fuzz/findings
cp -n fuzz/seeds/* bench/corpus/*.sql "$corpus"/ 2>/dev/null || true
"$fuzzer" "$corpus" -dict=fuzz/sql.dict -max_len=4096 -max_total_time="$seconds" \
  -artifact_prefix=fuzz/findings/ -print_final_stats=1 2>&1 | tail -n 12
