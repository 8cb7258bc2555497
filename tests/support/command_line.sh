#!/usr/bin/env bash
# Runs a program with each case's arguments and checks its exit status and output.
#   command_line.sh PROGRAM 'STATUS|REGEX|ARGS' ...
# ARGS are split on spaces; REGEX (grep -E) must match the combined stdout and stderr.
set -uo pipefail
program=$1; shift
failed=0
for case in "$@"; do
  IFS='|' read -r want regex args <<<"$case"
  read -r -a argv <<<"$args"
  out=$("$program" "${argv[@]}" 2>&1 </dev/null)
  got=$?
  if [ "$got" != "$want" ] || ! grep -qzE -- "$regex" <<<"$out"; then
    echo "FAIL: $(basename "$program") $args: status $got (wanted $want), output:" >&2
    printf '%s\n' "$out" | head -20 >&2
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "ok: $(basename "$program"), $# cases"
exit $failed
