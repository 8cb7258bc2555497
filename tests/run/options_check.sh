#!/usr/bin/env bash
# ./run checks the options of the program it starts before building anything; its verdict on each
# case of the table is the program's own (refused with status 2, or taken), and a refusal is one
# line. The programs run without a display, so a taken set of options ends at once either way.
#   options_check.sh SOURCE_DIR VARNOK VARNOK_DEMO
set -uo pipefail
top=$1 varnok=$2 demo=$3
failed=0
check() { # PROGRAM-NAME BINARY ARGS...
  local name=$1 bin=$2
  shift 2
  local ours theirs ours_out theirs_out
  ours_out=$(bash "$top/scripts/run-options.sh" "$name" "$@" 2>&1)
  ours=$?
  theirs_out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 "$bin" "$@" 2>&1 </dev/null)
  theirs=$?
  [ "$theirs" = 2 ] || theirs=taken
  [ "$ours" = 2 ] || ours=taken
  if [ "$ours" != "$theirs" ]; then
    echo "FAIL: $name $*: ./run says $ours, the program says $theirs: $ours_out | $theirs_out" >&2
    failed=1
  elif [ "$ours" = 2 ] && { [ "$(wc -l <<<"$ours_out")" != 1 ] || [ "$(wc -l <<<"$theirs_out")" != 1 ]; }; then
    echo "FAIL: $name $*: a refusal of more than one line: $ours_out | $theirs_out" >&2
    failed=1
  fi
}
nobase=(--base /nonexistent-varnok-base)
while IFS= read -r line; do
  [ -n "$line" ] || continue
  read -r -a argv <<<"$line"
  check varnok "$varnok" "${nobase[@]}" "${argv[@]}"
done <<'CASES'
--mute
--size 1200x780
--size 1200x780 --mute
--size
--size --mute
--size 1200
--size 50x50
--size 899x600
--size 900x599
--size 900x600
--size 1200x780x3
--size 9000x9000
--size 8192x8192
--verbose
--verbose --mute --size 1200x780
--frames 3
--headless --frames 3
--headless --frames 0
--headless --frames x
--screenshot a.png
--headless --screenshot
--bogus
--headless
--base
--ca
--ca --mute
--ca /nonexistent-varnok-ca.pem
--ca /etc/hostname
CASES
while IFS= read -r line; do
  [ -n "$line" ] || continue
  read -r -a argv <<<"$line"
  check varnok-demo "$demo" "${argv[@]}"
done <<'CASES'
--headless --frames 1
--headless --frames 1 --size 1200x780
--headless --frames 1 --size
--size 99x99
--frames x
--panel --mute --headless --frames 1
--bogus
--assets
CASES
# ./run itself refuses before it installs or builds: no cmake is ever called.
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
printf '#!/bin/sh\ntouch "%s/called"\nexit 1\n' "$fake" >"$fake/cmake"
chmod +x "$fake/cmake"
out=$(PATH="$fake:$PATH" timeout 20 "$top/run" --size 2>&1)
status=$?
if [ $status != 2 ] || [ -e "$fake/called" ] || [ "$(wc -l <<<"$out")" != 1 ]; then
  echo "FAIL: ./run --size: status $status, cmake called: $([ -e "$fake/called" ] && echo yes || echo no), output: $out" >&2
  failed=1
fi
[ $failed = 0 ] && echo "ok: ./run and the programs agree on every case"
exit $failed
