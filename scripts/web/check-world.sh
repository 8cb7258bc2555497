#!/usr/bin/env bash
# One world, two clients: a real varnok-server (its chat relay over TCP and over WebSocket)
# behind a real HAProxy (server/deploy/haproxy.cfg, PROXY protocol to the relay), a desktop
# client (tools/peer: varnok-peer, the whole client on the headless backend, driven line by line)
# and a browser client (the web build in Debian's Chromium through playwright-core). Each sees the
# other on the ground, they chat both ways, the browser's player challenges the desktop's, and the
# relay counts the two by their own addresses (scripts/web/check-world.mjs). Run after the web
# build (cmake --preset web && cmake --build --preset web) and a desktop build of varnok-server
# and varnok-peer (the same build folder):
#
#   scripts/web/check-world.sh [SERVER]     # default: build/release/server/varnok-server
#
# varnok-peer is taken from the same build folder as SERVER (BUILD/tools/peer/varnok-peer).
# playwright-core is installed from npm into build/web-tools the first time. The screenshots go
# to build/web/check/world-*.png. Prints "N passed, N failed".
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=$(realpath -m "${1:-$root/build/release/server/varnok-server}")
peer=$(dirname "$(dirname "$server")")/tools/peer/varnok-peer
page=$root/build/web/web
tools=$root/build/web-tools
[[ -x $server ]] || { echo "check-world: no varnok-server at $server" >&2; exit 2; }
[[ -x $peer ]] || { echo "check-world: no varnok-peer at $peer (build the target varnok-peer)" >&2; exit 2; }
[[ -f $page/varnok.js && -f $page/varnok.wasm ]] ||
    { echo "check-world: no web build in $page (cmake --preset web && cmake --build --preset web)" >&2; exit 2; }
command -v chromium >/dev/null || { echo "check-world: no chromium (apt-get install chromium)" >&2; exit 2; }
haproxy=$(command -v haproxy || true)
[[ -n $haproxy ]] || { echo "check-world: no haproxy (apt-get install haproxy)" >&2; exit 2; }
if [[ ! -d $tools/node_modules/playwright-core ]]; then
    npm install --prefix "$tools" --no-audit --no-fund playwright-core >/dev/null
fi
exec node "$root/scripts/web/check-world.mjs" "$server" "$peer" "$haproxy" "$page" "$root" \
    "$root/build/web/check" "$tools"
