#!/usr/bin/env bash
# Times GetTables against real SQL parsers on the corpus, each in a process
# of its own, and prints a table for the README; draws docs/peers.png.
# Peers: the PostgreSQL parser in C (libpg_query), sqlglot (Python) and
# node-sql-parser (JavaScript, from npm, installed into build/peers).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/deps.sh
need=()
for p in libpg-query-dev python3-matplotlib python3-sqlglot; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSQLTABLES_BUILD_BENCH=ON >/dev/null
cmake --build build --target peer_timer -j "$(nproc)" >/dev/null
out=build/peers
mkdir -p "$out"
build/bench/peer_timer gettables bench/corpus >"$out/gettables.tsv"
build/bench/peer_timer pg_query bench/corpus >"$out/pg_query.tsv"
# GetTables in each form of its passes that this processor runs.
forms=()
for form in portable avx2 avx512bw avx512; do
  if build/bench/peer_timer "gettables:$form" bench/corpus >"$out/gettables-$form.tsv" 2>/dev/null; then
    forms+=("$form")
  fi
done
/usr/bin/python3 bench/peers/sqlglot_timer.py bench/corpus >"$out/sqlglot.tsv"
if command -v npm >/dev/null && npm install --silent --prefix "$out" node-sql-parser@5 >/dev/null 2>&1; then
  NODE_PATH="$out/node_modules" node bench/peers/node_sql_parser_timer.js bench/corpus >"$out/node-sql-parser.tsv"
  node_peer=("node-sql-parser $(node -p "require('$PWD/$out/node_modules/node-sql-parser/package.json').version")"="$out/node-sql-parser.tsv")
else
  echo "npm or the npm registry is not at hand: node-sql-parser left out" >&2
  node_peer=()
fi

machine="$(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores, $(date +%F)"
/usr/bin/python3 bench/peers/compare.py docs/peers.png "$machine" \
  GetTables="$out/gettables.tsv" \
  "PostgreSQL parser (libpg_query)"="$out/pg_query.tsv" \
  "sqlglot $(/usr/bin/python3 -c 'import sqlglot; print(sqlglot.__version__)')"="$out/sqlglot.tsv" \
  "${node_peer[@]}"

# The PostgreSQL parser against each form, from the same run.
total() { awk -F'\t' '$1 == "total" { print $2 }' "$1"; }
pg=$(total "$out/pg_query.tsv")
echo
echo "| GetTables form | whole corpus | PostgreSQL parser / GetTables |"
echo "| --- | --- | --- |"
for form in "${forms[@]}"; do
  t=$(total "$out/gettables-$form.tsv")
  awk -v f="$form" -v t="$t" -v pg="$pg" \
    'BEGIN { printf "| %s | %.3f ms | %.1f x |\n", f, t / 1e6, pg / t }'
done
