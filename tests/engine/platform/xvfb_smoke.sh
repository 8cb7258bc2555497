#!/usr/bin/env bash
# Smoke test of the real window: starts Xvfb, opens the SDL window of platform_sdl_smoke (a blue
# stage with a red rectangle), reads the screen back with xwd and checks pixels from outside the
# program; then runs the demo for a few frames on the same display, and opens the desktop
# launcher's window to read from outside the least size it lets the window manager give it.
#
# Skips (exit 77) only when Xvfb itself cannot start on this machine; under CI that is a failure.
set -uo pipefail
smoke=$1 probe=$2 demo=${3:-} launcher=${4:-}

. "$(dirname "$0")/../../support/xvfb.sh"
command -v xwd >/dev/null || fail "xwd is not installed (package x11-apps)"
command -v xprop >/dev/null || fail "xprop is not installed (package x11-utils)"

work=$(mktemp -d)
xvfb_pid= smoke_pid= launcher_pid=
cleanup() {
  [ -n "$smoke_pid" ] && kill "$smoke_pid" 2>/dev/null
  [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null && wait "$launcher_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work"
# Under the sanitizers: a system library's leak at exit is not ours.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
echo "Xvfb on $DISPLAY"

# The window stays up while its standard input is open.
coproc SMOKE { exec "$smoke" 2>"$work/smoke.log"; }
smoke_pid=$SMOKE_PID
ready=
read -r -t 15 -u "${SMOKE[0]}" ready || true
case "$ready" in
  ready*) ;;
  *) fail "the smoke window did not come up: $(cat "$work/smoke.log")" ;;
esac
read -r _ wx wy inside <<<"$ready"
echo "window at $wx,$wy; its surface shows $inside"
[ "$inside" = "E01010" ] || fail "the window surface shows $inside inside the rectangle, not E01010"

xwd -root -silent >"$work/screen.xwd" || fail "xwd cannot read the screen"
# Closing its input ends the window.
eval "exec ${SMOKE[1]}>&-"
wait "$smoke_pid"; rc=$?
smoke_pid=
[ "$rc" -eq 0 ] || fail "the smoke window exited with $rc: $(cat "$work/smoke.log")"

# Inside the rectangle (50,40 60x30), the stage beside it, and the desktop outside the window.
mapfile -t px < <("$probe" "$work/screen.xwd" $((wx + 60)) $((wy + 50)) $((wx + 10)) $((wy + 10)) \
  $((wx + 199)) $((wy + 149)) $((wx + 300)) $((wy + 300)))
[ "${#px[@]}" -eq 4 ] || fail "cannot read the screen dump"
echo "screen: rectangle ${px[0]}, stage ${px[1]} and ${px[2]}, outside ${px[3]}"
[ "${px[0]}" = "E01010" ] || fail "the screen shows ${px[0]} inside the rectangle, not E01010"
[ "${px[1]}" = "2040C0" ] || fail "the screen shows ${px[1]} on the stage, not 2040C0"
[ "${px[2]}" = "2040C0" ] || fail "the screen shows ${px[2]} at the stage's corner, not 2040C0"
[ "${px[3]}" != "2040C0" ] || fail "the stage colour reaches beyond the window"

# The demo in a real window for a few frames, with its own screenshot.
if [ -n "$demo" ]; then
  "$demo" --frames 10 --screenshot "$work/demo.png" >"$work/demo.log" 2>&1 ||
    fail "the demo failed in a window: $(cat "$work/demo.log")"
  [ -s "$work/demo.png" ] || fail "the demo wrote no screenshot"
  echo "demo ran 10 frames in a window"
fi

# The desktop launcher's window tells the window manager it may not be made smaller than the
# game's 900 x 600. SDL sets that hint once the window is up: read it when it is there.
if [ -n "$launcher" ]; then
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$launcher" --mute \
    >"$work/launcher.log" 2>&1 &
  launcher_pid=$!
  hints=
  for _ in $(seq 600); do
    hints=$(xprop -name Varnok WM_NORMAL_HINTS 2>/dev/null | grep 'minimum size') && break
    kill -0 "$launcher_pid" 2>/dev/null ||
      fail "the launcher ended before its window came up: $(cat "$work/launcher.log")"
    sleep 0.1
  done
  # SDL turns the terminate signal into the window's close.
  kill "$launcher_pid"
  wait "$launcher_pid" 2>/dev/null
  launcher_pid=
  echo "launcher window:${hints:- no minimum size}"
  case "$hints" in
    *"minimum size: 900 by 600") ;;
    *) fail "the launcher's window does not hold at least 900 x 600:${hints:- no minimum size}" ;;
  esac
fi
echo "PASS"
