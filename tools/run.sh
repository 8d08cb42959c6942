#!/usr/bin/env bash
# Builds the project and starts the window "SQL Tables".
set -euo pipefail
cd "$(dirname "$0")/.."
# The build shows its progress on standard error, the window its own output.
echo "run.sh: building in build/ (the first time installs packages and takes a few minutes)" >&2
bash tools/build.sh >&2
# Without a display the program says so in one line, names the command-line
# tool and exits with status 1; here that tool is the one just built.
set +e
{
  build/src/app/sqltables "$@" 2>&1 1>&3 3>&- |
    sed -u 's|run: gettables FILE$|run: build/src/cli/gettables examples/sample.sql|' >&2
} 3>&1
exit "${PIPESTATUS[0]}"
