#!/usr/bin/env bash
# The browser check of the page's sound through Web Audio (scripts/web/check-sound.mjs): Debian's
# Chromium opens the page that varnok-server serves at /play/; a click starts the audio, the login
# music sounds, the volume keys and the mute act on the mixer's gain, a sound the browser cannot
# decode is a clear trace, and the mute is still on after a reload. Run after the web build
# (cmake --preset web && cmake --build --preset web) and a desktop build of varnok-server:
#
#   scripts/web/check-sound.sh [SERVER]     # default: build/release/server/varnok-server
#
# playwright-core is installed from npm into build/web-tools the first time. Prints "N passed,
# N failed"; non-zero when any row failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=${1:-$root/build/release/server/varnok-server}
page=$root/build/web/web
tools=$root/build/web-tools
[[ -x $server ]] || { echo "check-sound: no varnok-server at $server" >&2; exit 2; }
[[ -f $page/varnok.js && -f $page/varnok.wasm ]] ||
    { echo "check-sound: no web build in $page (cmake --preset web && cmake --build --preset web)" >&2; exit 2; }
command -v chromium >/dev/null || { echo "check-sound: no chromium (apt-get install chromium)" >&2; exit 2; }
if [[ ! -d $tools/node_modules/playwright-core ]]; then
    npm install --prefix "$tools" --no-audit --no-fund playwright-core >/dev/null
fi
exec node "$root/scripts/web/check-sound.mjs" "$server" "$page" "$root/assets" "$tools"
