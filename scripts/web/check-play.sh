#!/usr/bin/env bash
# The browser check of the game's flows: Debian's Chromium opens the page that a real
# varnok-server serves at /play/ and plays it as a person does, with the mouse and the keyboard:
# registers a player in the page's registration panel, logs in, reaches the ground with the
# other characters of the site, walks, opens the character panel and fights a monster
# (scripts/web/check-play.mjs). Run after the web build (cmake --preset web && cmake --build
# --preset web) and a desktop build of varnok-server:
#
#   scripts/web/check-play.sh [SERVER]     # default: build/release/server/varnok-server
#
# playwright-core comes from npm into build/web-tools (scripts/web/tools.sh). A screenshot of
# each stop goes to build/web/check/*.png. Prints "N passed, N failed"; fails unless all passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=${1:-$root/build/release/server/varnok-server}
page=$root/build/web/web
[[ -x $server ]] || { echo "check-play: no varnok-server at $server" >&2; exit 2; }
[[ -f $page/varnok.js && -f $page/varnok.wasm ]] ||
    { echo "check-play: no web build in $page (cmake --preset web && cmake --build --preset web)" >&2; exit 2; }
tools=$(bash "$root/scripts/web/tools.sh")
exec node "$root/scripts/web/check-play.mjs" "$server" "$page" "$root/assets" "$root/server/pics" \
    "$root/build/web/check" "$tools"
