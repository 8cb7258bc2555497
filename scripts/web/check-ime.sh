#!/usr/bin/env bash
# The browser check of typing: Debian's Chromium opens the page that varnok-server serves at
# /play/ and types 玩家一 into the login panel through the input method, then plain keys
# (scripts/web/check-ime.mjs). Run after the web build
# (cmake --preset web && cmake --build --preset web) and a desktop build of varnok-server:
#
#   scripts/web/check-ime.sh [SERVER]     # default: build/release/server/varnok-server
#
# playwright-core is installed from npm into build/web-tools the first time. The screenshots go
# to build/web/check/composing.png and typed.png. Prints "N passed, N failed".
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | grep -v '^[^#]*pipefail'
  exit 0
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
server=${1:-$root/build/release/server/varnok-server}
page=$root/build/web/web
tools=$root/build/web-tools
[[ -x $server ]] || { echo "check-ime: no varnok-server at $server" >&2; exit 2; }
[[ -f $page/varnok.js && -f $page/varnok.wasm ]] ||
    { echo "check-ime: no web build in $page (cmake --preset web && cmake --build --preset web)" >&2; exit 2; }
command -v chromium >/dev/null || { echo "check-ime: no chromium (apt-get install chromium)" >&2; exit 2; }
if [[ ! -d $tools/node_modules/playwright-core ]]; then
    npm install --prefix "$tools" --no-audit --no-fund playwright-core >/dev/null
fi
exec node "$root/scripts/web/check-ime.mjs" "$server" "$page" "$root/assets" "$root/build/web/check" "$tools"
