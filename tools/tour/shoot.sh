#!/usr/bin/env bash
# Screenshots of the game's screens in the real window: starts a varnok-server on free loopback
# ports with a temporary database, a resource folder whose setting.xml points at it, Xvfb at
# 1200 x 780 (room for the resized window), and varnok-tour, and writes docs/screens/NAME.png
# from the X server at each of the tour's stops, cut to the window's size at that stop.
#
#   tools/tour/shoot.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,7s/^# \{0,1\}//p' "$0"
  exit 0
fi
build=${1:?build folder, e.g. build/rel}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${2:-$root/docs/screens}
mkdir -p "$out"
work=$(mktemp -d)
server_pid= xvfb_pid= tour_pid=
cleanup() {
  [ -n "$tour_pid" ] && kill "$tour_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
http=$(free_port) chat=$(free_port)
pics="http://127.0.0.1:$http/pics/"
"$root/$build/server/varnok-server" --http "127.0.0.1:$http" --chat "127.0.0.1:$chat" \
  --db "$work/db/varnok.db" --pics "$root/server/pics" --img-prefix "$pics" --hash-cost test \
  >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do curl -s "http://127.0.0.1:$http/pics/index.json" >/dev/null && break; sleep 0.1; done

# The resources, with the settings of this server (the chat port is the relay's).
mkdir -p "$work/assets"
for f in "$root"/assets/*; do [ "$(basename "$f")" = setting.xml ] || ln -s "$f" "$work/assets/"; done
cat >"$work/assets/setting.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<setting>
  <serverHeader>http://127.0.0.1:$http/index.php?/</serverHeader>
  <serverFooter></serverFooter>
  <loginBg>img/loginbg.jpg</loginBg>
  <chatServer>127.0.0.1</chatServer>
  <imgSecurity>$pics</imgSecurity>
</setting>
XML

md5() { printf '%s' "$1" | md5sum | cut -d' ' -f1; }
curl -s -X POST -H 'Content-Type: text/xml' "http://127.0.0.1:$http/index.php?/user/register" \
  -d "{\"name\":\"云游四方\",\"password\":\"$(md5 tourist)\",\"img\":\"${pics}players/hero06.png\",\"info\":\"走遍每一个角落。\"}" >/dev/null
# Other players, so that the ranking has rows; they go to the forest, the town stays as it was.
n=1
for who in 暗影刺客 晨星 冒险者甲 冒险者乙 冒险者丙; do
  api="http://127.0.0.1:$http/index.php?"
  jar="$work/cookies.$n"
  curl -s -c "$jar" -X POST -H 'Content-Type: text/xml' "$api/user/register" \
    -d "{\"name\":\"$who\",\"password\":\"$(md5 secret)\",\"img\":\"${pics}players/hero0$n.png\",\"info\":\"\"}" >/dev/null
  curl -s -b "$jar" -c "$jar" -X POST -H 'Content-Type: text/xml' "$api/user/login" \
    -d "{\"name\":\"$who\",\"password\":\"$(md5 secret)\"}" >/dev/null
  curl -s -b "$jar" -X POST -H 'Content-Type: text/xml' "$api/user/moveSite" -d '{"site":"1,0"}' >/dev/null
  n=$((n + 1))
done

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1200x780x24 -nolisten tcp -noreset 3>"$work/displayfd" 2>"$work/xvfb.log" &
xvfb_pid=$!
read -r -t 10 display <"$work/displayfd"
export DISPLAY=":$display"
unset SDL_VIDEODRIVER
export XDG_DATA_HOME="$work/home"

coproc TOUR { exec "$root/$build/tools/tour/varnok-tour" --base "$work/assets/" --user 云游四方 \
  --password tourist --chat-port "$chat" 2>"$work/tour.log"; }
tour_pid=$TOUR_PID
read_status=0
while read -r -t 60 -u "${TOUR[0]}" word name size || { read_status=$?; false; }; do
  [ "$word" = shot ] || continue
  xwd -root -silent >"$work/shot.xwd"
  # The window stands at the screen's top-left corner; the picture is cut to its size.
  python3 "$root/tools/tour/xwd2png.py" "$work/shot.xwd" "$out/$name.png" ${size:+"${size%x*}" "${size#*x}"}
  echo "$out/$name.png"
  echo go >&"${TOUR[1]}"
done
# A read that timed out: the tour stood still; its end of output: it is leaving (its exit may take
# a moment on a loaded machine), given ten seconds.
if [ "$read_status" -gt 128 ]; then
  echo "the tour stood still for 60 s after the last picture:"; tail -20 "$work/tour.log"; exit 1
fi
for _ in $(seq 100); do kill -0 "$tour_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$tour_pid" 2>/dev/null; then
  echo "the tour ended its output but not its process within 10 s:"; tail -20 "$work/tour.log"; exit 1
fi
wait "$tour_pid" || { echo "the tour failed:"; tail -20 "$work/tour.log"; exit 1; }
tour_pid=
