#!/usr/bin/env bash
# Starts a whole local world from a build folder: varnok-server (game API, pictures, the client's
# resources under /client/ and the chat relay, its database under XDG data), then the desktop
# client against it (or, with --demo, the engine demo). When the client's window closes, or on
# Ctrl-C, the server is stopped and waited for, so no process stays behind. With --tls the world
# speaks TLS, with a throw-away certificate made in the run's temporary folder. With --web the
# server also serves the browser build (build/web/web) at /play/ and the chat over WebSocket on
# 127.0.0.1:8082 (the page's chatWs), and no client is started: the address to open is printed,
# and Ctrl-C stops the server.
#   run-main.sh BUILD [--demo] [--tls] [--web] [options of the program]
set -uo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ] || [ $# -eq 0 ]; then
  sed -n '2,11s/^# \{0,1\}//p' "$0"
  [ $# -eq 0 ] && exit 2
  exit 0
fi
build=$1; shift
top=$(cd "$(dirname "$0")/.." && pwd)
demo=0 tls=0 web=0
args=()
for a in "$@"; do
  case $a in
    --demo) demo=1 ;;
    --tls) tls=1 ;;
    --web) web=1 ;;
    *) args+=("$a") ;;
  esac
done
# The client's setting.xml and ChatModel name these ports (the browser's chat, chatWs, 8082).
ports=(8080:"game API and pictures" 8081:"chat relay")
[ "$web" = 1 ] && ports+=(8082:"the browser's chat (WebSocket)")
bash "$top/scripts/run-ports.sh" "${ports[@]}" || exit 1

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

# The game reads its resources from assets/, or over TLS from a folder beside it whose
# setting.xml says https and chatTls (every other file linked to the one in assets/).
client_base=$top/assets
server_tls=()
client_tls=()
if [ "$tls" = 1 ]; then
  command -v openssl >/dev/null || { echo "run: --tls needs openssl (scripts/deps.sh installs it)" >&2; exit 1; }
  # A throw-away authority, and a certificate it signs for 127.0.0.1 and localhost; nothing of
  # it outlives the run.
  pki=$work/tls
  mkdir -p "$pki"
  if ! {
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
      -subj "/CN=Varnok local world authority" -keyout "$pki/ca.key" -out "$pki/ca.pem" &&
      openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1 \
        -keyout "$pki/server.key" -out "$pki/server.csr" &&
      printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$pki/server.ext" &&
      openssl x509 -req -in "$pki/server.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" \
        -CAcreateserial -days 2 -extfile "$pki/server.ext" -out "$pki/server.pem"
  } >"$pki/openssl.log" 2>&1; then
    echo "run: openssl could not make the throw-away certificate:" >&2
    cat "$pki/openssl.log" >&2
    exit 1
  fi
  chmod 600 "$pki/ca.key" "$pki/server.key"
  server_tls=(--tls-cert "$pki/server.pem" --tls-key "$pki/server.key"
    --img-prefix https://127.0.0.1:8080/pics/)
  client_tls=(--ca "$pki/ca.pem")
  client_base=$work/client
  mkdir -p "$client_base"
  for f in "$top/assets"/*; do
    [ "$(basename "$f")" = setting.xml ] || ln -s "$f" "$client_base/"
  done
  sed -e 's|http://127.0.0.1:8080/|https://127.0.0.1:8080/|g' \
    -e 's|<chatTls>false</chatTls>|<chatTls>true</chatTls>|' \
    "$top/assets/setting.xml" >"$client_base/setting.xml"
  grep -q '<chatTls>true</chatTls>' "$client_base/setting.xml" ||
    { echo "run: assets/setting.xml has no <chatTls> to turn on" >&2; exit 1; }
fi

# The browser's page, beside the client's resources (/play/ next to /client/).
server_page=()
if [ "$web" = 1 ]; then
  page=$top/build/web/web
  [ -f "$page/varnok.js" ] && [ -f "$page/varnok.wasm" ] ||
    { echo "run: no browser build in $page (./run --web builds it)" >&2; exit 1; }
  # The page's chat is a WebSocket to the relay (setting.xml's chatWs, ws://127.0.0.1:8082/).
  server_page=(--page "$page" --chat-ws 127.0.0.1:8082)
fi

mkfifo "$work/server.log"
"$build/server/varnok-server" --http 127.0.0.1:8080 --chat 127.0.0.1:8081 --db "$data/varnok.db" \
  --pics "$top/server/pics" --client "$top/assets" --tables "$top/assets" "${server_tls[@]}" \
  "${server_page[@]}" 2>"$work/server.log" &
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

if [ "$web" = 1 ]; then
  # The page calls the API at setting.xml's address, 127.0.0.1:8080: opened under another name
  # (localhost) its calls would be another origin's.
  echo "run: the game in a browser: open http://127.0.0.1:8080/play/ (Ctrl-C stops the server)"
  wait "$server"
  status=$?
  server=
  echo "run: varnok-server has ended" >&2
  exit $status
fi
if [ "$demo" = 1 ]; then
  "$build/tools/demo/varnok-demo" "${args[@]}" &
else
  "$build/src/varnok" --base "$client_base" "${client_tls[@]}" "${args[@]}" &
fi
client=$!
wait "$client"
status=$?
client=
echo "run: the game has ended; stopping varnok-server" >&2
exit $status
