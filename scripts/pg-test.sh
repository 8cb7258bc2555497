#!/usr/bin/env bash
# A throw-away PostgreSQL for the tests and the benchmarks: a cluster in DIR that listens only on a
# Unix socket in DIR, without fsync (nothing in it needs to survive a crash), with trust logins for
# the role "varnok".
#   scripts/pg-test.sh start DIR   creates and starts it, prints its URL
#   scripts/pg-test.sh restart DIR stops it (ending every session) and starts it again
#   scripts/pg-test.sh pause DIR   stops it (ending every session), keeping DIR
#   scripts/pg-test.sh resume DIR  starts a paused one again
#   scripts/pg-test.sh stop DIR    stops it and removes DIR
# PG_TEST_OPTS: more server options for start (e.g. "-c shared_preload_libraries=pg_stat_statements").
# initdb refuses to run as root, so under root the cluster belongs to the system user varnok-test,
# created here once.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
cmd=${1:?start, restart or stop}
dir=${2:?the cluster folder}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "pg-test: PostgreSQL is not installed (scripts/deps.sh --test)" >&2; exit 1; }
as=()
if [ "$(id -u)" -eq 0 ]; then
  id -u varnok-test >/dev/null 2>&1 ||
    useradd --system --no-create-home --shell /usr/sbin/nologin varnok-test
  as=(runuser -u varnok-test --)
fi
case "$cmd" in
start)
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  [ ${#as[@]} -eq 0 ] || chown varnok-test "$dir"
  "${as[@]}" "$bin/initdb" -D "$dir/data" -U varnok --auth=trust -E UTF8 --locale=C.UTF-8 -N \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-k $dir -c listen_addresses='' -p 5432 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300 ${PG_TEST_OPTS:-}" \
    start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  echo "postgresql:///postgres?host=$dir&port=5432&user=varnok"
  ;;
restart)
  # pg_ctl starts it with the options it was started with (postmaster.opts).
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 60 restart >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
  ;;
pause)
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
  ;;
resume)
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "$(sed -n 's/^[^ ]* //p' "$dir/data/postmaster.opts" | sed 's/"-D" "[^"]*" *//')" start >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  fi
  rm -rf "$dir"
  ;;
*)
  echo "pg-test: start, restart, pause, resume or stop, not $cmd" >&2
  exit 2
  ;;
esac
