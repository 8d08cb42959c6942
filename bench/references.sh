#!/usr/bin/env bash
# Measures the table references: side by side with the PostgreSQL parser
# (libpg_query) in one run, on the corpus and on the truth cases of
# ../shared/truth (when present); the Google Benchmark figures (among them
# the time per byte of 64 KB and 64 MB scripts read from memory); and
# gettables --all --json as a whole process on a 64 MB script (time, peak
# memory).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
dpkg-query -W -f='${Status}' libpg-query-dev 2>/dev/null | grep -q "ok installed" ||
  apt-get install -y -qq --no-install-recommends libpg-query-dev >/dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSQLTABLES_BUILD_BENCH=ON >/dev/null
cmake --build build --target peer_timer references_bench gettables -j "$(nproc)" >/dev/null
out=build/references-bench
rm -rf "$out" && mkdir -p "$out/truth"

echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores, $(date +%F)"
truth=../shared/truth/cases.jsonl
sets=(bench/corpus)
if [ -f "$truth" ]; then
  python3 - "$truth" "$out/truth" <<'PY'
import json, sys
for i, line in enumerate(open(sys.argv[1], encoding="utf-8")):
    with open(f"{sys.argv[2]}/{i:04d}.sql", "w", encoding="utf-8") as f:
        f.write(json.loads(line)["sql"])
PY
  sets+=("$out/truth")
fi
# Each engine runs in its own process, by turns, ROUNDS times (5 unless
# set): the figures are the medians of the rounds' totals, so that a slow
# spell of the machine falls on both engines alike.
rounds=${ROUNDS:-5}
echo "| statements | references + JSON, total | libpg_query, total | libpg_query refused | ratio |"
echo "| --- | --- | --- | --- | --- |"
for set in "${sets[@]}"; do
  for round in $(seq "$rounds"); do
    build/bench/peer_timer references "$set" >"$out/refs-$round.tsv"
    build/bench/peer_timer pg_query "$set" >"$out/pg-$round.tsv"
  done
  python3 - "$set" "$rounds" "$out" <<'PY'
import statistics, sys
def read(path):
    rows = [l.rstrip("\n").split("\t") for l in open(path)]
    total = float([r for r in rows if r[0] == "total"][0][1])
    refused = sum(1 for r in rows if r[0] != "total" and r[2] == "0")
    return total, refused, len(rows) - 1
rounds, out = int(sys.argv[2]), sys.argv[3]
refs = [read(f"{out}/refs-{i}.tsv") for i in range(1, rounds + 1)]
pg = [read(f"{out}/pg-{i}.tsv") for i in range(1, rounds + 1)]
r = statistics.median(t for t, _, _ in refs)
p = statistics.median(t for t, _, _ in pg)
print(f"| {sys.argv[1]} ({refs[0][2]}) | {r/1e6:.3f} ms | {p/1e6:.3f} ms | {pg[0][1]} | {p/r:.1f} x |")
PY
done

echo
build/bench/references_bench --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "median|Benchmark"

echo
python3 - "$out" <<'PY'
import os, sys
corpus = sorted(f for f in os.listdir("bench/corpus") if f.endswith(".sql"))
piece = b"".join(open(os.path.join("bench/corpus", f), "rb").read() + b";\n" for f in corpus)
for name, size in (("64m", 64 << 20),):
    with open(os.path.join(sys.argv[1], name + ".sql"), "wb") as out:
        data = piece * (size // len(piece) + 1)
        out.write(data[:size])
PY
for name in 64m; do
  file=$out/$name.sql
  runs=3
  best=""
  for _ in $(seq 1 "$runs"); do
    t=$( { /usr/bin/time -f "%e %M" build/src/cli/gettables --all --json "$file" >/dev/null; } 2>&1 )
    best=$(python3 -c "a='$best'; b='$t'; print(b if not a or float(b.split()[0]) < float(a.split()[0]) else a)")
  done
  read -r seconds peak_kb <<<"$best"
  bytes=$(stat -c %s "$file")
  echo "gettables --all --json on $name ($bytes bytes): best of $runs ${seconds}s, peak $peak_kb KB ($(python3 -c "print(f'{$peak_kb*1024/$bytes:.2f}')") x the script)"
done
