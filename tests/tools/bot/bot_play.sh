#!/usr/bin/env bash
# Two bots play a few seconds against the real varnok-server (ephemeral loopback ports, a
# temporary database): the run must end with status 0, no failed call, nothing unhandled, and
# the bots must have really played (logged in, called, chatted).
#   bot_play.sh VARNOK_SERVER VARNOK_BOT
set -uo pipefail
server=$1 bot=$2
dir=$(mktemp -d)
srv=
cleanup() {
  [ -n "$srv" ] && kill "$srv" 2>/dev/null && wait "$srv" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/log"
"$server" --http 127.0.0.1:0 --chat 127.0.0.1:0 --db "$dir/varnok.db" --hash-cost test \
  2>"$dir/log" >/dev/null &
srv=$!
exec 3<"$dir/log"
line=
# The server names its ports on its first line once it listens.
read -r -t 60 line <&3 || { echo "FAIL: the server did not start" >&2; exit 1; }
cat <&3 >/dev/null &
http=$(sed -nE 's|.*game API on (http://[^/]+)/.*|\1|p' <<<"$line")
chat=$(sed -nE 's|.*chat on ([^,]+),.*|\1|p' <<<"$line")
[ -n "$http" ] && [ -n "$chat" ] || { echo "FAIL: no ports in: $line" >&2; exit 1; }
out=$("$bot" --bots 2 --seconds 3 --think 200 --server "$http" --chat "$chat" \
  --pics http://127.0.0.1:8080/pics/ 2>&1)
status=$?
printf '%s\n' "$out" | tail -30
last=$(printf '%s\n' "$out" | tail -1)
fail() { echo "FAIL: $1" >&2; exit 1; }
[ $status -eq 0 ] || fail "varnok-bot ended with status $status"
grep -q "summary: 2 bots (0 lost)" <<<"$last" || fail "the summary is not the last line"
grep -q " 0 failed," <<<"$last" || fail "failed calls"
grep -q " 0 unhandled;" <<<"$last" || fail "unhandled errors"
grep -q "received 0 failed" <<<"$last" || fail "the chat connection failed"
[ "$(grep -c 'logged in at site' <<<"$out")" = 2 ] || fail "not both bots logged in"
grep -Eq 'chat [1-9][0-9]* sent' <<<"$last" || fail "no chat line sent"
grep -q 'varnok-bot: map/get ' <<<"$out" || fail "no site looked at"
echo "ok: two bots played"
