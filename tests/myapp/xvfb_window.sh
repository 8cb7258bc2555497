#!/usr/bin/env bash
# The desktop launcher's real window under Xvfb, run by launcher-window-probe (varnok's own
# command line, window and boot, reporting what the game shows), in one of two checks:
#
#   xvfb_window.sh resize PROBE ASSETS XWD_PROBE
#     Opens the window at 900 x 600, waits for the login panel, then has the X server make the
#     window 700 x 450 (xdotool windowsize: XResizeWindow, as a window manager that ignores the
#     size hint does; there is none here). The game must still be laid out for 900 x 600, its
#     login panel where it was, cut at the right and bottom: the window is 700 x 450, and the
#     screen shows at the panel's points what the window surface holds.
#
#   xvfb_window.sh sound-note PROBE ASSETS
#     Boots to the login panel (its music played) on a machine without a sound device
#     (SDL_AUDIODRIVER names none): the note "no audio device in use" is printed only with
#     --verbose.
#
# Skips (exit 77) only when Xvfb itself cannot start on this machine; under CI that is a failure.
set -uo pipefail
mode=$1 program=$2 assets=$3 xwd_probe=${4:-}

. "$(dirname "$0")/../support/xvfb.sh"
command -v xwd >/dev/null || fail "xwd is not installed (package x11-apps)"
command -v xdotool >/dev/null || fail "xdotool is not installed (package xdotool)"

work=$(mktemp -d)
xvfb_pid= probe_pid=
cleanup() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work"
# The player's local storage stays in the test's folder.
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
# Under the sanitizers: a system library's leak at exit is not ours.
supp=$(cd "$(dirname "$0")/../engine/platform" && pwd)/lsan.supp
export LSAN_OPTIONS="suppressions=$supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Starts the probe with the given options; its standard output is ${PROBE[0]}, its standard error
# $work/probe.log. Waits for the login panel.
window=
start_probe() {
  coproc PROBE { exec "$program" --base "$assets" "$@" 2>"$work/probe.log"; }
  probe_pid=$PROBE_PID
  local line=
  read -r -t 60 -u "${PROBE[0]}" line || true
  case "$line" in
    ready*) window=${line#ready } ;;
    *) fail "the login panel did not come up: $line $(grep -v '^\[debug\]' "$work/probe.log" | tail -n 5)" ;;
  esac
}
# Closes the window through its standard input and checks that the run ended well.
stop_probe() {
  eval "exec ${PROBE[1]}>&-"
  wait "$probe_pid"
  local rc=$?
  probe_pid=
  [ "$rc" -eq 0 ] || fail "the probe exited with $rc: $(tail -n 5 "$work/probe.log")"
}

case $mode in
resize)
  export VARNOK_AUDIO=null
  start_probe --size 900x600
  xdotool windowsize "$window" 700 450 || fail "xdotool cannot resize the window"
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  [ "$geometry" = 700x450 ] || fail "the X server holds the window at $geometry, not 700x450"
  layout=
  while read -r -t 20 -u "${PROBE[0]}" line; do
    case "$line" in
      "layout window=700x450 "*) layout=$line; break ;;
    esac
  done
  [ -n "$layout" ] || fail "the game never saw the window at 700 x 450: $(tail -n 5 "$work/probe.log")"
  echo "$layout"
  [ "$layout" = "layout window=700x450 stage=900x600 login=450,272" ] ||
    fail "the game is not laid out for 900 x 600 in the 700 x 450 window: $layout"
  read -r -t 5 -u "${PROBE[0]}" p1 x1 y1 c1 || true
  read -r -t 5 -u "${PROBE[0]}" p2 x2 y2 c2 || true
  [ "$p1 $p2" = "pixel pixel" ] || fail "no pixels after the layout line"
  read -r ox oy < <(xdotool getwindowgeometry "$window" |
    sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
  xwd -root -silent >"$work/screen.xwd" || fail "xwd cannot read the screen"
  mapfile -t px < <("$xwd_probe" "$work/screen.xwd" $((ox + x1)) $((oy + y1)) $((ox + x2)) $((oy + y2)))
  echo "window at $ox,$oy; surface $c1 $c2, screen ${px[*]}"
  [ "${px[0]:-}" = "$c1" ] && [ "${px[1]:-}" = "$c2" ] ||
    fail "the screen shows ${px[*]} at the login panel, the window surface $c1 $c2"
  stop_probe
  ;;
sound-note)
  export SDL_AUDIODRIVER=varnok-no-such-driver
  unset VARNOK_AUDIO
  for verbose in "" --verbose; do
    start_probe $verbose
    stop_probe
    if [ -n "$verbose" ]; then
      grep -q "no audio device in use" "$work/probe.log" ||
        fail "--verbose does not say there is no sound device: $(grep -v '^\[debug\]' "$work/probe.log" | tail -n 5)"
    else
      ! grep -q "no audio device in use" "$work/probe.log" ||
        fail "without --verbose it says: $(grep 'audio device' "$work/probe.log")"
    fi
  done
  echo "the note on the missing sound device comes with --verbose only"
  ;;
*) fail "unknown check $mode" ;;
esac
echo "PASS"
