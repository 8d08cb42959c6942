#!/usr/bin/env bash
# Times `gettables --raw -0` on 200,000 statements: the corpus repeated, one
# NUL-ended record each. Run after a build (tools/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
file=$(mktemp /tmp/gettables-batch.XXXXXX)
trap 'rm -f "$file"' EXIT
python3 - "$file" <<'PY'
import glob, sys
statements = [open(p, "rb").read() for p in sorted(glob.glob("bench/corpus/*.sql"))]
with open(sys.argv[1], "wb") as out:
    for i in range(200_000):
        out.write(statements[i % len(statements)] + b"\0")
PY
echo "$(stat -c %s "$file") bytes, 200000 statements"
/usr/bin/time -f "%e s, peak %M KB" build/src/cli/gettables --raw -0 "$file" >/dev/null
