# Sourced by the tests of the real window: skip and fail, and an Xvfb of the test's own.
#   . tests/support/xvfb.sh; start_xvfb WORK_DIR     (sets xvfb_pid and DISPLAY)
# A test skips (exit 77) only when Xvfb itself cannot start on this machine; under CI that is a
# failure.
skip() {
  if [ "${CI:-}" = "true" ]; then echo "FAIL: $*" >&2; exit 1; fi
  echo "SKIP: $*" >&2
  exit 77
}
fail() { echo "FAIL: $*" >&2; exit 1; }

# Xvfb picks a free display itself and writes its number once it accepts clients. -noreset: by
# default it starts over when its last client leaves, and a program that connects in that moment
# finds no display (a second program after the first, now and then on a busy machine).
start_xvfb() { # WORK_DIR
  command -v Xvfb >/dev/null || skip "Xvfb is not installed (package xvfb)"
  mkfifo "$1/displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$1/displayfd" 2>"$1/xvfb.log" &
  xvfb_pid=$!
  local display=
  read -r -t 10 display <"$1/displayfd" || true
  [ -n "$display" ] || skip "Xvfb cannot start: $(tail -n 3 "$1/xvfb.log" | tr '\n' ' ')"
  export DISPLAY=":$display"
  unset SDL_VIDEODRIVER
}
