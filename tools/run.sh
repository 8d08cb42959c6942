#!/usr/bin/env bash
# Builds the project and lists the tables of the sample statement, or of
# the statement on standard input when one is piped in.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh >&2
if [ -t 0 ]; then
  exec build/src/cli/gettables examples/sample.sql
fi
exec build/src/cli/gettables "$@"
