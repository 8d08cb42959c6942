#!/usr/bin/env bash
# Peak memory of gettables against the size of its input, whole process
# (GNU time's maximum resident set): for --all and --all --json on scripts
# of one shape each (parentheses left open, balanced ones, a long FROM
# list, a chain of CTEs left open, a long dotted name, a log of short
# statements) at 1, 8 and 64 MB;
# and for --all --json -0 on many tiny records at -j 1 and -j 8. A run that
# would pass LIMIT_GB (default 8) of address space ends with "Cannot
# allocate memory" and is shown as more than the limit.
# Usage: bench/memory.sh [SIZES_MB...], after a build (tools/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$PWD/build/src/cli/gettables
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 8 64)
limit_kb=$(( ${LIMIT_GB:-8} * 1024 * 1024 ))
work=$(mktemp -d /tmp/sqltables-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) processors; $("$tool" --version)"
# Peak resident KB of one run, or "over" when it ran out of the limit.
peak() {
  if (ulimit -v "$limit_kb"; /usr/bin/time -o "$work/peak" -f "%M" "$tool" "$@" \
        >/dev/null 2>"$work/err"); then
    cat "$work/peak"
  else
    echo over
  fi
}
ratio() {
  if [ "$1" = over ]; then
    echo "> ${LIMIT_GB:-8} GB"
  else
    python3 -c "print(f'{$1 / 1024:.0f} MB ({$1 * 1024 / $2:.1f} x)')"
  fi
}

echo
echo "| shape | script | --all | --all --json |"
echo "| --- | ---: | ---: | ---: |"
for shape in open balanced from-list cte-chain dotted statements; do
  for mb in "${sizes[@]}"; do
    python3 - "$shape" "$mb" "$work/script.sql" <<'PY'
import sys
shape, size, path = sys.argv[1], int(sys.argv[2]) << 20, sys.argv[3]
unit = {"open": b"(", "balanced": b"(" * 500 + b")" * 500, "from-list": b"t,",
        "statements": b"select * from t;\n",
        "cte-chain": b"with a as (", "dotted": b"a."}[shape]
head = {"from-list": b"select * from ", "dotted": b"select * from "}.get(shape, b"")
body = unit * ((size - len(head)) // len(unit) + 1)
open(path, "wb").write((head + body)[:size])
PY
    bytes=$(stat -c %s "$work/script.sql")
    all=$(peak --all "$work/script.sql")
    json=$(peak --all --json "$work/script.sql")
    echo "| $shape | $mb MB | $(ratio "$all" "$bytes") | $(ratio "$json" "$bytes") |"
  done
done

echo
echo "| --all --json -0, records of one byte | -j 1 | -j 8 |"
echo "| --- | ---: | ---: |"
for count in 1000000 10000000; do
  python3 -c "import sys; sys.stdout.buffer.write(b'x\\0' * $count)" >"$work/records"
  one=$(peak --all --json -0 -j 1 "$work/records")
  eight=$(peak --all --json -0 -j 8 "$work/records")
  cmp <("$tool" --all --json -0 -j 1 "$work/records") \
      <("$tool" --all --json -0 -j 8 "$work/records") >/dev/null ||
    echo "the outputs of -j 1 and -j 8 differ" >&2
  echo "| $count | $((one / 1024)) MB | $((eight / 1024)) MB |"
done
