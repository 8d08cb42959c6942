#!/usr/bin/env bash
# The cost of qualified names, whole process: gettables --all --json on a
# log of the corpus (every statement a NUL-ended record, the corpus 400
# times over), without options and with a dialect and defaults, by turns,
# ROUNDS rounds (default 5); the figures are the medians. Also --all (the
# distinct names) without and with qualified names.
# Usage: bench/qualified.sh, after a build (tools/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-5}
tool=build/src/cli/gettables
work=$(mktemp -d /tmp/sqltables-qualified.XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 - "$work/log" <<'PY'
import pathlib, sys
corpus = [p.read_bytes().replace(b"\0", b" ") for p in sorted(pathlib.Path("bench/corpus").glob("*.sql"))]
pathlib.Path(sys.argv[1]).write_bytes(b"".join(s + b"\0" for s in corpus) * 400)
PY
options="--dialect snowflake --database shop --schema raw"
echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) processors; $("$tool" --version)"
echo "log: $(stat -c %s "$work/log") bytes, $(tr -cd '\0' <"$work/log" | wc -c) records; $rounds rounds by turns, -j 1"
echo
echo "| mode | without options | $options | with / without |"
echo "| --- | ---: | ---: | ---: |"
for mode in "--all --json" "--all"; do
  python3 - "$tool" "$work/log" "$rounds" "$mode" "$options" <<'PY'
import statistics, subprocess, sys, time
tool, log, rounds, mode, options = sys.argv[1:]
def run(extra):
    start = time.perf_counter()
    subprocess.run([tool, "-0", "-j", "1", *mode.split(), *extra, log],
                   stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start
times = {"plain": [], "qualified": []}
for _ in range(int(rounds)):
    times["plain"].append(run([]))
    times["qualified"].append(run(options.split()))
plain = statistics.median(times["plain"])
qualified = statistics.median(times["qualified"])
print(f"| {mode} | {plain * 1000:.1f} ms | {qualified * 1000:.1f} ms | {qualified / plain:.3f} |")
PY
done
