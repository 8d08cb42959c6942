#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer), replays the kept regression cases, then fuzzes
# each target for SECONDS (default 60) from the seeds: get_tables_fuzzer
# (the FROM list), references_fuzzer (table references) and
# references_metamorphic_fuzzer (changes that change no table). A finding is
# written to fuzz/findings/ and fails the run: keep it in fuzz/regressions/
# (or fuzz/regressions-references/) once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash tools/deps.sh
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DSQLTABLES_BUILD_FUZZ=ON \
  -DSQLTABLES_SANITIZE=address,undefined -DSQLTABLES_BUILD_APP=OFF \
  -DSQLTABLES_BUILD_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz --target get_tables_fuzzer references_fuzzer \
  references_metamorphic_fuzzer -j "$(nproc)"
mkdir -p fuzz/findings

# fuzz TARGET REGRESSIONS DICTIONARY
fuzz() {
  local fuzzer=build-fuzz/fuzz/$1 corpus=fuzz/corpus-run/$1
  if compgen -G "$2/*" >/dev/null; then
    "$fuzzer" "$2"/* 2>&1 | tail -n 2
  fi
  mkdir -p "$corpus"
  cp -n fuzz/seeds/* bench/corpus/*.sql "$corpus"/ 2>/dev/null || true
  "$fuzzer" "$corpus" -dict="$3" -max_len=4096 -max_total_time="$seconds" \
    -artifact_prefix=fuzz/findings/ -print_final_stats=1 2>&1 | tail -n 12
}

fuzz get_tables_fuzzer fuzz/regressions fuzz/sql.dict
fuzz references_fuzzer fuzz/regressions-references fuzz/references.dict
fuzz references_metamorphic_fuzzer fuzz/regressions-metamorphic fuzz/references.dict
