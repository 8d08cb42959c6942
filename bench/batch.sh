#!/usr/bin/env bash
# Times `gettables --raw -0` on 200,000 statements: the corpus repeated, one
# NUL-ended record each, with one thread and with JOBS threads (default 2),
# ROUNDS times each (default 5), alternating; checks that the outputs are
# byte-identical and prints the best time of each. Run after a build
# (tools/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-2}
rounds=${2:-5}
file=$(mktemp /tmp/gettables-batch.XXXXXX)
trap 'rm -f "$file" "$file".out*' EXIT
python3 - "$file" <<'PY'
import glob, sys
statements = [open(p, "rb").read() for p in sorted(glob.glob("bench/corpus/*.sql"))]
with open(sys.argv[1], "wb") as out:
    for i in range(200_000):
        out.write(statements[i % len(statements)] + b"\0")
PY
echo "$(stat -c %s "$file") bytes, 200000 statements, $(nproc) processors"
best() { sort -n | head -n 1; }
for round in $(seq "$rounds"); do
  for j in 1 "$jobs"; do
    /usr/bin/time -a -o "$file.time$j" -f "%e %M" \
      build/src/cli/gettables --raw -0 -j "$j" "$file" >"$file.out$j"
  done
  cmp -s "$file.out1" "$file.out$jobs" || { echo "outputs differ" >&2; exit 1; }
done
one=$(cut -d' ' -f1 "$file.time1" | best)
many=$(cut -d' ' -f1 "$file.time$jobs" | best)
echo "-j 1: best of $rounds $one s, peak $(cut -d' ' -f2 "$file.time1" | sort -n | tail -n 1) KB"
echo "-j $jobs: best of $rounds $many s, peak $(cut -d' ' -f2 "$file.time$jobs" | sort -n | tail -n 1) KB"
awk -v a="$one" -v b="$many" 'BEGIN { printf "throughput -j '"$jobs"' / -j 1: %.2f x; outputs identical\n", a / b }'
