#!/usr/bin/env bash
# Checks the options ./run hands to the program it starts, before anything is installed or built,
# the way the program itself will check them: a typo costs no build and no server start.
#   run-options.sh varnok|varnok-demo [options of the program]
# Exits 0 when the program will take them; prints what is wrong and exits 2 when not.
set -uo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,5s/^# \{0,1\}//p' "$0"
  exit 0
fi
program=${1:?which program}
shift
fail() {
  echo "run: $program: $1 (see ./run --help)" >&2
  exit 2
}
# Flags, and options with their value's pattern and what the value must be.
declare -A flags values meaning
if [ "$program" = varnok ]; then
  flags=([--headless]=1 [--mute]=1 [--verbose]=1)
  values=([--base]='.+' [--ca]='.+' [--frames]='[0-9]+' [--screenshot]='.+'
    [--size]='[0-9]+x[0-9]+')
else
  flags=([--headless]=1 [--mute]=1 [--panel]=1)
  values=([--assets]='.+' [--frames]='[0-9]+' [--screenshot]='.+' [--picture]='.+'
    [--size]='[0-9]+x[0-9]+')
fi
meaning=([--base]="a folder or URL" [--ca]="a PEM file" [--frames]="a number" [--screenshot]="a file name"
  [--size]="WxH, e.g. 1000x650" [--assets]="a folder" [--picture]="a URL")
headless=0 frames=0 screenshot=0
while [ $# -gt 0 ]; do
  a=$1
  shift
  if [ -n "${flags[$a]:-}" ]; then
    [ "$a" = --headless ] && headless=1
    continue
  fi
  [ -n "${values[$a]:-}" ] || fail "unknown option $a"
  # A value never starts with "--": "--size --mute" lacks the size.
  if [ $# -eq 0 ] || [[ $1 == --* ]]; then
    fail "$a needs a value: ${meaning[$a]}"
  fi
  v=$1
  shift
  [[ $v =~ ^${values[$a]}$ ]] || fail "$a needs ${meaning[$a]}, not '$v'"
  case $a in
    --frames)
      frames=1
      if [ "$program" = varnok ]; then max=100000; else max=1000000; fi
      [ ${#v} -le 7 ] && [ "$v" -ge 1 ] && [ "$v" -le $max ] ||
        fail "--frames needs a number from 1 to $max, not '$v'"
      ;;
    --screenshot) screenshot=1 ;;
    --ca) [ -f "$v" ] && [ -r "$v" ] || fail "--ca $v is not a readable file" ;;
    --size)
      # The game's window is never smaller than the game (900 x 600); the demo's may be.
      w=${v%x*} h=${v#*x}
      if [ "$program" = varnok ]; then minw=900 minh=600; else minw=100 minh=100; fi
      [ ${#w} -le 5 ] && [ ${#h} -le 5 ] && [ "$w" -ge $minw ] && [ "$h" -ge $minh ] &&
        [ "$w" -le 8192 ] && [ "$h" -le 8192 ] ||
        fail "--size needs WxH from ${minw}x$minh to 8192x8192, not '$v'"
      ;;
  esac
done
if [ "$program" = varnok ] && [ $headless = 0 ]; then
  [ $frames = 0 ] || fail "--frames needs --headless"
  [ $screenshot = 0 ] || fail "--screenshot needs --headless"
fi
exit 0
