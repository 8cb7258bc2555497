#!/usr/bin/env bash
# ./run's port check: a port held by a real varnok-server (on ephemeral loopback ports) is named,
# with its holder, and the check fails; free ports pass. ./run --help answers at once, before any
# install or build, and so does a refusal of an option beside --web (the page takes none).
#   port_check.sh VARNOK_SERVER SOURCE_DIR
set -uo pipefail
server=$1 top=$2
dir=$(mktemp -d)
srv=
cleanup() {
  [ -n "$srv" ] && kill "$srv" 2>/dev/null && wait "$srv" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $1" >&2; exit 1; }

help=$(cd "$dir" && timeout 10 "$top/run" --help) || fail "./run --help did not end with status 0"
grep -q -- "--demo" <<<"$help" || fail "./run --help does not list --demo"
[ ! -e "$dir/build" ] || fail "./run --help built something"
for extra in "--size 1200x780" --demo --tls; do
  # shellcheck disable=SC2086 # the option and its value are two words
  out=$(timeout 10 "$top/run" --web $extra 2>&1 </dev/null)
  status=$?
  [ $status = 2 ] || fail "./run --web $extra: status $status, not 2: $out"
  [ "$(wc -l <<<"$out")" = 1 ] && grep -qF -- "${extra%% *}" <<<"$out" ||
    fail "./run --web $extra: not one line naming ${extra%% *}: $out"
done

mkfifo "$dir/log"
"$server" --http 127.0.0.1:0 --chat 127.0.0.1:0 --db "$dir/v.db" --hash-cost test 2>"$dir/log" &
srv=$!
exec 3<"$dir/log"
read -r -t 60 line <&3 || fail "the server did not start"
cat <&3 >/dev/null &
port=$(sed -nE 's|.*game API on http://[^:]+:([0-9]+)/.*|\1|p' <<<"$line")
[ -n "$port" ] || fail "no port in: $line"

out=$(bash "$top/scripts/run-ports.sh" "$port:game API" 2>&1)
status=$?
[ $status -eq 1 ] || fail "a taken port gave status $status"
grep -q "port $port (game API) on 127.0.0.1 is taken by varnok-server (pid $srv)" <<<"$out" ||
  fail "the message does not name the port and its holder: $out"

kill "$srv" && wait "$srv" 2>/dev/null
srv=
bash "$top/scripts/run-ports.sh" "$port:game API" || fail "a free port was reported taken"

# Only the address ./run binds counts: a port held on 127.0.0.5 is no obstacle, while one held on
# the wildcard address is. Each server takes a port the system picks (a port given back a moment
# ago may already be another test's, on another loopback address).
for listen in 127.0.0.5 0.0.0.0; do
  mkfifo "$dir/log-$listen"
  "$server" --http "$listen:0" --chat "$listen:0" --db "$dir/v.db" --hash-cost test \
    2>"$dir/log-$listen" &
  srv=$!
  exec 4<"$dir/log-$listen"
  read -r -t 60 line <&4 || fail "the server did not start on $listen"
  cat <&4 >/dev/null &
  exec 4<&-
  port=$(sed -nE 's|.*game API on http://[^:]+:([0-9]+)/.*|\1|p' <<<"$line")
  [ -n "$port" ] || fail "the server on $listen did not start: $line"
  out=$(bash "$top/scripts/run-ports.sh" "$port:game API" 2>&1)
  status=$?
  kill "$srv" && wait "$srv" 2>/dev/null
  srv=
  if [ $listen = 127.0.0.5 ]; then
    [ $status -eq 0 ] || fail "a port held on 127.0.0.5 was reported taken: $out"
  else
    [ $status -eq 1 ] || fail "a port held on 0.0.0.0 was not reported taken"
  fi
done
echo "ok: the taken port is named with its holder"
