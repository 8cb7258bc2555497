#!/usr/bin/env bash
# The browser check: Debian's Chromium opens the page that varnok-server serves at /play/, waits
# for the login panel, logs a registered player in through the panel's fields (clicked, typed) and
# waits for the ground (scripts/web/check-login.mjs). Run after the web build
# (cmake --preset web && cmake --build --preset web) and a desktop build of varnok-server:
#
#   scripts/web/check-login.sh [SERVER]     # default: build/release/server/varnok-server
#
# playwright-core is installed from npm into build/web-tools the first time. The screenshots go
# to build/web/check/login.png and ground.png. Prints "N passed, N failed".
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=${1:-$root/build/release/server/varnok-server}
page=$root/build/web/web
tools=$root/build/web-tools
[[ -x $server ]] || { echo "check-login: no varnok-server at $server" >&2; exit 2; }
[[ -f $page/varnok.js && -f $page/varnok.wasm ]] ||
    { echo "check-login: no web build in $page (cmake --preset web && cmake --build --preset web)" >&2; exit 2; }
command -v chromium >/dev/null || { echo "check-login: no chromium (apt-get install chromium)" >&2; exit 2; }
if [[ ! -d $tools/node_modules/playwright-core ]]; then
    npm install --prefix "$tools" --no-audit --no-fund playwright-core >/dev/null
fi
exec node "$root/scripts/web/check-login.mjs" "$server" "$page" "$root/assets" "$root/build/web/check" "$tools"
