#!/usr/bin/env bash
# The load trial of the whole game: a Release varnok-server on ephemeral loopback ports with a
# fresh database (the real password hashing), then varnok-bot's players - the game client's own
# code - for a while, then the database checks against what the bots saw.
#   bench/play/load.sh [BUILD] [BOTS] [SECONDS]      (build/rel, 200, 60)
# All bots come from one address, so the server allows that many connections per address (a
# deployment's players come from many). SERVER_CPUS and BOTS_CPUS (taskset lists, e.g. 0,1 and
# 2,3) pin the server and the bots apart. Prints the bots' call times by endpoint, their summary,
# the server's view and the checks; the status is 1 when a bot met an unhandled error, a call
# failed or a check failed.
set -uo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,10s/^# \{0,1\}//p' "$0"
  exit 0
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build/rel}
bots=${2:-200}
seconds=${3:-60}
dir=$(mktemp -d)
srv=
cleanup() {
  [ -n "$srv" ] && kill "$srv" 2>/dev/null && wait "$srv" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
mkfifo "$dir/log"
# taskset execs its command, so $! stays the server's own process id.
srvpin=() botpin=()
[ -n "${SERVER_CPUS:-}" ] && srvpin=(taskset -c "$SERVER_CPUS")
[ -n "${BOTS_CPUS:-}" ] && botpin=(taskset -c "$BOTS_CPUS")
"${srvpin[@]}" "$build/server/varnok-server" --http 127.0.0.1:0 --chat 127.0.0.1:0 --db "$dir/varnok.db" \
  --pics "$top/server/pics" --client "$top/assets" --chat-per-address "$bots" \
  --http-per-address "$bots" 2>"$dir/log" >/dev/null &
srv=$!
exec 3<"$dir/log"
read -r -t 60 line <&3 || { echo "load: the server did not start" >&2; exit 1; }
cat <&3 >"$dir/server.err" &
http=$(sed -nE 's|.*game API on (http://[^/]+)/.*|\1|p' <<<"$line")
chat=$(sed -nE 's|.*chat on ([^,]+),.*|\1|p' <<<"$line")
echo "load: $bots bots for $seconds s against $http (chat $chat), $(nproc) cores"
cpu0=$(awk '{print $14 + $15}' "/proc/$srv/stat")
TIMEFORMAT='%U %S'
{ time "${botpin[@]}" "$build/tools/bot/varnok-bot" --bots "$bots" --seconds "$seconds" \
  --server "$http" --chat "$chat" --pics http://127.0.0.1:8080/pics/ --record "$dir/record.json" \
  >"$dir/bots.out" 2>&1; } 2>"$dir/bots.time"
status=$?
cpu1=$(awk '{print $14 + $15}' "/proc/$srv/stat")
rss=$(awk '/VmHWM/ {print $2}' "/proc/$srv/status")
grep -E '^varnok-bot: ' "$dir/bots.out"
echo "load: what the game told the bots most often:"
sed -nE 's/^bot [0-9]+ [^:]+: the game says //p' "$dir/bots.out" | sort | uniq -c | sort -rn | head -5
echo "load: the bots' failures:"
sed -nE 's/^bot [0-9]+ [^:]+: ((FAILED|UNHANDLED).*)/\1/p' "$dir/bots.out" | sort | uniq -c | sort -rn | head -10
echo "load: what the server logged (besides its start):"
sed -E 's/[0-9]+ (s|KB)/N \1/' "$dir/server.err" | sort | uniq -c | sort -rn | head -10
echo "load: the server used $(((cpu1 - cpu0) / $(getconf CLK_TCK))) s of CPU; peak resident memory" \
  "$((rss / 1024)) MB; the bots used $(awk '{printf "%.0f", $1 + $2}' "$dir/bots.time") s of CPU"
summary=$(tail -1 "$dir/bots.out")
python3 "$top/bench/play/check_db.py" "$dir/varnok.db" "$dir/record.json" 10 2 || status=1
grep -q " 0 failed," <<<"$summary" || status=1
grep -q " 0 failed, 0 unhandled" <<<"$summary" || status=1
exit $status
