#!/usr/bin/env bash
# Starts a whole local world from a build folder: varnok-server (game API, pictures, the client's
# resources under /client/ and the chat relay, its database under XDG data), then the desktop
# client against it (or, with --demo, the engine demo). When the client's window closes, or on
# Ctrl-C, the server is stopped and waited for, so no process stays behind.
#   run-main.sh BUILD [--demo] [options of the program]
set -uo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ] || [ $# -eq 0 ]; then
  sed -n '2,6s/^# \{0,1\}//p' "$0"
  [ $# -eq 0 ] && exit 2
  exit 0
fi
build=$1; shift
top=$(cd "$(dirname "$0")/.." && pwd)
demo=0
args=()
for a in "$@"; do
  if [ "$a" = "--demo" ]; then demo=1; else args+=("$a"); fi
done
# The client's setting.xml and ChatModel name these two ports.
bash "$top/scripts/run-ports.sh" 8080:"game API and pictures" 8081:"chat relay" || exit 1

data=${XDG_DATA_HOME:-$HOME/.local/share}/varnok-server
mkdir -p "$data"
work=$(mktemp -d)
server= client=
# Asks a process to end and waits for it; one still there after 5 s is killed.
end() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
stop() {
  [ -n "$client" ] && end "$client"
  [ -n "$server" ] && end "$server"
  server= client=
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkfifo "$work/server.log"
"$build/server/varnok-server" --http 127.0.0.1:8080 --chat 127.0.0.1:8081 --db "$data/varnok.db" \
  --pics "$top/server/pics" --client "$top/assets" --tables "$top/assets" 2>"$work/server.log" &
server=$!
exec 3<"$work/server.log"
# The server names its addresses once it listens; it says why when it cannot.
if ! read -r -t 60 first <&3 || [[ $first != *"game API on"* ]]; then
  echo "run: varnok-server did not start: ${first:-no answer within 60 s}" >&2
  cat <&3 >&2 &
  wait "$server" 2>/dev/null
  server=
  exit 1
fi
echo "$first" >&2
cat <&3 >&2 &
exec 3<&-

if [ "$demo" = 1 ]; then
  "$build/tools/demo/varnok-demo" "${args[@]}" &
else
  "$build/src/varnok" --base "$top/assets" "${args[@]}" &
fi
client=$!
wait "$client"
status=$?
client=
echo "run: the game has ended; stopping varnok-server" >&2
exit $status
