#!/usr/bin/env bash
# Compares this tree with an earlier revision (BASE, default HEAD~1) for a
# change that should alter nothing but speed, or not even that:
#   1. the outputs of both builds' gettables, byte for byte, in every mode,
#      on the corpus, the fuzzers' seeds and kept cases, and any further
#      folders given (the truth statements, a fuzzing run's corpus);
#   2. both builds' Google Benchmarks by turns in one run, ROUNDS rounds
#      (default 5), each figure the median of its rounds.
# Usage: bench/compare-builds.sh [BASE [DIR...]]. Run after a build of
# this tree (tools/build.sh); BASE is built in a temporary worktree.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-HEAD~1}
shift || true
rounds=${ROUNDS:-5}
work=$(mktemp -d /tmp/sqltables-compare.XXXXXX)
cleanup() {
  git worktree remove --force "$work/base" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

git worktree add --detach --quiet "$work/base" "$base"
echo "base: $(git -C "$work/base" log -1 --format='%h %s' | cut -c1-72)"
echo "this: $(git log -1 --format='%h' HEAD)$(git diff --quiet HEAD || echo ' + uncommitted changes')"
cmake -S "$work/base" -B "$work/base/build" -DCMAKE_BUILD_TYPE=Release \
  -DSQLTABLES_BUILD_APP=OFF -DBUILD_TESTING=OFF -DSQLTABLES_BUILD_PYTHON=OFF \
  -DSQLTABLES_BUILD_SQLITE=OFF -DSQLTABLES_BUILD_POSTGRES=OFF -DSQLTABLES_BUILD_WASM=OFF \
  -Wno-dev >/dev/null
cmake --build "$work/base/build" -j "$(nproc)" \
  --target gettables get_tables_bench references_bench >/dev/null
cmake --build build -j "$(nproc)" \
  --target gettables get_tables_bench references_bench >/dev/null
old=$work/base/build
new=build

# 1. Outputs. One process a mode and a few hundred files, headers included,
# so that every file's output and its place in the stream are compared.
find bench/corpus fuzz/seeds fuzz/regressions fuzz/regressions-references \
  "$@" -type f | LC_ALL=C sort >"$work/files"
echo "outputs of $(wc -l <"$work/files") files:"
status=0
for mode in "" "--raw" "--json" "--all" "--all --json"; do
  for side in old new; do
    bin=$old/src/cli/gettables
    [ "$side" = new ] && bin=$new/src/cli/gettables
    # shellcheck disable=SC2086
    xargs -d '\n' -n 500 "$bin" $mode <"$work/files" \
      >"$work/$side.out" 2>"$work/$side.err" || echo "exit $?" >>"$work/$side.err"
  done
  if cmp -s "$work/old.out" "$work/new.out" && cmp -s "$work/old.err" "$work/new.err"; then
    echo "  gettables ${mode:-(default)}: the same $(wc -c <"$work/new.out") bytes"
  else
    echo "  gettables ${mode:-(default)}: DIFFERENT"
    status=1
  fi
done

# 2. Benchmarks, by turns.
echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) processors"
for bench in get_tables_bench references_bench; do
  for round in $(seq "$rounds"); do
    for side in old new; do
      dir=$old
      [ "$side" = new ] && dir=$new
      "$dir/bench/$bench" --benchmark_format=json \
        --benchmark_out="$work/$bench-$side-$round.json" >/dev/null 2>&1
    done
  done
done
python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
for bench in ("get_tables_bench", "references_bench"):
    times = {"old": {}, "new": {}}
    for side in times:
        for r in range(1, rounds + 1):
            with open(f"{work}/{bench}-{side}-{r}.json") as f:
                for b in json.load(f)["benchmarks"]:
                    times[side].setdefault(b["name"], []).append(
                        (b["real_time"], b["time_unit"]))
    print(f"\n| {bench} | base | this | this / base |")
    print("| --- | ---: | ---: | ---: |")
    for name, old in times["old"].items():
        new = times["new"].get(name)
        if not new:
            continue
        o = statistics.median(t for t, _ in old)
        n = statistics.median(t for t, _ in new)
        unit = old[0][1]
        print(f"| {name} | {o:.4g} {unit} | {n:.4g} {unit} | {n / o:.3f} |")
PY
exit $status
