#!/usr/bin/env bash
# Runs gettables on one generated statement of SIZE_MB megabytes (default
# 256), in text and raw mode and for its table references (--all), and
# checks that it succeeds with a peak resident memory of at most six times
# the statement's size.
set -euo pipefail
cd "$(dirname "$0")/.."
size_mb=${1:-256}
tool=${GETTABLES:-build/src/cli/gettables}
file=$(mktemp /tmp/gettables-big.XXXXXX)
result=$(mktemp /tmp/gettables-big-out.XXXXXX)
trap 'rm -f "$file" "$result"' EXIT

python3 - "$file" "$size_mb" <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2]) << 20
piece = b"f(a,  b), 'x ( y' ,  \"q  r\"\r\n  , (c + d) as e,   "
with open(path, "wb") as out:
    out.write(b"select ")
    written = 7
    chunk = piece * (1 << 16)
    while written + len(chunk) < size - 64:
        out.write(chunk)
        written += len(chunk)
    out.write(b"x from t1, (select * from t2, t3) s where z")
PY

bytes=$(stat -c %s "$file")
status=0
for mode in "" --raw --all; do
  out=$( { /usr/bin/time -f "%e %M" "$tool" $mode "$file" >"$result"; } 2>&1 )
  read -r seconds peak_kb <<<"$out"
  ratio=$(python3 -c "print(f'{$peak_kb * 1024 / $bytes:.2f}')")
  echo "gettables ${mode:-(text)} on $size_mb MB: ${seconds}s, peak ${peak_kb} KB (${ratio} x the statement), result: $(tr '\r\n' '  ' <"$result")"
  python3 -c "import sys; sys.exit(0 if $peak_kb * 1024 <= 6 * $bytes else 1)" || {
    echo "peak memory above six times the statement" >&2; status=1; }
done
exit $status
