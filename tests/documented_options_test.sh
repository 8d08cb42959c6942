#!/usr/bin/env bash
# Every option that `gettables --help` lists is in its manual page and in its
# bash completion; the manual pages render without a warning and name the
# version that the tool reports.
# Usage: documented_options_test.sh GETTABLES DATA_DIR
set -euo pipefail
tool=$1 data=$2
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

version=$("$tool" --version | awk '{ print $NF }')
for page in "$data"/man/*.1; do
  warnings=$(groff -man -ww -z "$page" 2>&1) || true
  [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
  grep -q "^\.TH .* \"SQL Tables $version\"" "$page" ||
    fail "$page does not name version $version in its .TH line"
done

manual=$(groff -man -Tascii -P-cbou "$data/man/gettables.1" 2>/dev/null)
completed=" $(sed -n "/compgen -W '/,/'/p" "$data/completion/gettables" |
  sed "s/.*compgen -W '//; s/'.*//" | tr -s ' \n' '  ') "
options=$("$tool" --help | sed -n '/^Options:/,/^$/p' |
  grep -oE '^  -[^ ]+( [A-Z]+)?' | awk '{ print $1 }' | tr ',' '\n')
[ -n "$options" ] || fail "no options found in gettables --help"

checked=0
for option in $options; do
  grep -qE -- "(^|[^-a-z])$option([^-a-z]|\$)" <<<"$manual" ||
    fail "gettables.1 does not describe $option"
  [[ $completed == *" $option "* ]] || fail "the completion does not offer $option"
  checked=$((checked + 1))
done
echo "$checked options checked against the manual page and the completion"
[ "$failures" -eq 0 ]
