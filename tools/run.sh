#!/usr/bin/env bash
# Builds the project and starts the window "SQL Tables".
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "sqltables: no display (DISPLAY is not set); for the command-line tool run: build/src/cli/gettables examples/sample.sql" >&2
  exit 1
fi
exec build/src/app/sqltables "$@"
