#!/usr/bin/env bash
# Builds the Debian packages (tools/package.sh), installs them with dpkg into
# a throwaway root, checks what they install (gettables on the sample
# statement, the manual pages, the completion, the menu entry, the library
# through tools/consumer-test.sh, the Python module, the SQLite extension
# in the sqlite3 shell, the PostgreSQL extension in a server of its own),
# then purges them and checks that nothing is left behind. The machine's own root is not touched. With --no-build it
# checks the packages already in build/packages/.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-build ] || bash tools/package.sh
packages=(build/packages/*.deb)

echo "== the packages' dependencies resolve (apt-get --simulate)"
apt-get install --simulate -o Debug::NoLocking=1 "${packages[@]/#/./}" >/dev/null

root=$(mktemp -d /tmp/sqltables-root.XXXXXX)
pg=$(mktemp -d /tmp/sqltables-pg.XXXXXX)
trap 'rm -rf "$root" "$root.log" "$pg"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# Only the packages' own files go into the root; what they depend on is the
# machine's.
dpkg() {
  command dpkg --root="$root" --force-depends --log=/dev/null "$@" >"$root.log" 2>&1 ||
    { cat "$root.log" >&2; return 1; }
}
echo "== install into $root"
# python3-sqltables byte-compiles its module when installed (dh_python3's
# maintainer scripts), which needs a whole system around it: here its files
# are unpacked beside the others, which dpkg installs and purges.
installed=()
for package in "${packages[@]}"; do
  case $package in
    */python3-sqltables_*) python_package=$package ;;
    *) installed+=("$package") ;;
  esac
done
dpkg --install "${installed[@]}"
mkdir -p "$root/python" && dpkg-deb -x "$python_package" "$root/python"
failures=0
fail() { echo "package-test: $*" >&2; failures=$((failures + 1)); }

echo "== gettables on the sample statement"
expected=$'"T1.alfa"\nt2.beta A\nT3\nT4\nT5\nT6 B\nT7 C\nT8 D\nT9 Z\nT10\n\'c:\\db\\a.dbf\' T11\n//{R E KK}=T3\n//P F=T4'
got=$("$root/usr/bin/gettables" "$root/usr/share/doc/gettables/examples/sample.sql")
[ "$got" = "$expected" ] || fail "gettables gave on the sample statement: $got"
"$root/usr/bin/gettables" --version

echo "== manual pages"
for page in "$root"/usr/share/man/man1/{gettables,sqltables}.1.gz; do
  [ -f "$page" ] || { fail "no manual page $page"; continue; }
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1; mandoc -T lint -W warning "$page" 2>&1) ||
    true
  [ -z "$warnings" ] || fail "$page: $warnings"
done
MANPATH=$root/usr/share/man MANWIDTH=80 man gettables 2>/dev/null | grep -q -- '--all' ||
  fail "man gettables does not show the page"

echo "== bash completion"
completion=$root/usr/share/bash-completion/completions/gettables
complete_line() {  # the completions of the words given, the last one unfinished
  bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _gettables; [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}"' - "$completion" "$@" | sort | tr '\n' ' '
}
[ "$(complete_line gettables --r)" = "--raw --repeat " ] ||
  fail "completion of --r: $(complete_line gettables --r)"
[ -z "$(complete_line gettables --repeat '')" ] || fail "completion after --repeat offers words"
[ "$(complete_line gettables "$root/usr/share/doc/gettables/examples/sa")" = \
  "$root/usr/share/doc/gettables/examples/sample.sql " ] || fail "completion of a file name"

echo "== menu entry and icon"
entry=$root/usr/share/applications/sqltables.desktop
desktop-file-validate "$entry" || fail "desktop entry"
# The entry's command starts the window and keeps it open (off screen).
command=$root/usr/bin/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$command" 2>/dev/null || status=$?
[ "$status" -eq 124 ] || fail "the desktop entry's command $command ended with status $status"
for icon in scalable/apps/sqltables.svg 48x48/apps/sqltables.png 256x256/apps/sqltables.png; do
  [ -f "$root/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done

echo "== the library, from outside the tree"
bash tools/consumer-test.sh "$root" || fail "consumer test"

echo "== the Python module"
site=$root/python/usr/lib/python3/dist-packages
out=$(PYTHONPATH=$site python3 -c \
  'import sqltables; print(sqltables.__file__, sqltables.__version__, sqltables.tables("select * from a, b c"))')
[ "$out" = "$site/sqltables/__init__.py $("$root/usr/bin/gettables" --version | awk '{print $2}') ['a', 'b c']" ] ||
  fail "the Python module gave: $out"
rm -rf "$root/python"

echo "== the SQLite extension, in the sqlite3 shell"
module=$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/sqlite3/sqltables
out=$(sqlite3 :memory: ".load $module" \
  "select replace(gettables('select * from a, b c'), char(13, 10), '|')" \
  "select role || ' ' || name from sql_references('update t set x = 1')")
[ "$out" = $'a|b c|\nwrite t' ] || fail "the SQLite extension gave: $out"

echo "== the PostgreSQL extension, in a server of its own"
# A copy of the server's folders with the package's files in them: the
# server finds its libraries and extensions relative to its programs.
chmod 755 "$pg"
mkdir -p "$pg/usr/lib/postgresql/15" "$pg/usr/share/postgresql"
cp -a /usr/lib/postgresql/15/bin /usr/lib/postgresql/15/lib "$pg/usr/lib/postgresql/15/"
cp -a /usr/share/postgresql/15 "$pg/usr/share/postgresql/"
cp "$root/usr/lib/postgresql/15/lib/sqltables.so" "$pg/usr/lib/postgresql/15/lib/"
cp "$root"/usr/share/postgresql/15/extension/sqltables* "$pg/usr/share/postgresql/15/extension/"
out=$(PYTHONPATH=tests/postgres python3 - "$pg/usr/lib/postgresql/15/bin" <<'PY'
import sys
from pg_server import running_server
with running_server(sys.argv[1]) as server:
    # Made at 1.0 and updated, as a database that had the first release.
    server.psql("create extension sqltables version '1.0'")
    server.psql("alter extension sqltables update")
    print(server.psql("select array_to_string(gettables('select * from a, b c'), '|'),"
                      " (select name from sql_references('drop table t')),"
                      " (select array_to_string(qualified, '.') from"
                      "  sql_references('select * from T', 'postgres', null, 'public')),"
                      " (select extversion from pg_extension where extname = 'sqltables')")[0])
PY
) || fail "the PostgreSQL extension's server did not run"
[ "$out" = "['a|b c', 't', 'public.t', '1.1']" ] ||
  fail "the PostgreSQL extension gave: $out"

echo "== purge"
dpkg --purge gettables sqltables libsqltables-dev libsqltables1 \
  postgresql-15-sqltables libsqlite3-mod-sqltables
left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" \
  -not -path "$root/var/lib/dpkg" -not -path "$root/var/lib/dpkg/*")
[ -z "$left" ] || fail "left behind after purge: $left"

if [ "$failures" -gt 0 ]; then
  echo "package-test: $failures failed" >&2
  exit 1
fi
echo "package-test: the packages build, install, work and purge cleanly"
